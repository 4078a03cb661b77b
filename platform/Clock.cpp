#include "platform/Clock.h"

#include <QMutex>
#include <QMutexLocker>

namespace qz {

namespace {

// Guarded: a test may set the clock while a worker thread reads it.
QMutex &clockMutex()
{
    static QMutex m;
    return m;
}

QDateTime &fixedNow()
{
    static QDateTime fixed; // invalid: the computer's clock
    return fixed;
}

} // namespace

QDateTime Clock::now()
{
    {
        QMutexLocker lock(&clockMutex());
        if (fixedNow().isValid())
            return fixedNow();
    }
    return QDateTime::currentDateTime();
}

void Clock::set(const QDateTime &fixed)
{
    QMutexLocker lock(&clockMutex());
    fixedNow() = fixed;
}

void Clock::reset()
{
    set(QDateTime());
}

bool Clock::isSet()
{
    QMutexLocker lock(&clockMutex());
    return fixedNow().isValid();
}

} // namespace qz
