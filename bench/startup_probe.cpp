// Preloaded (LD_PRELOAD) into a program that bench_startup times: when the
// window titled QZ_PROBE_TITLE (any window when it is empty) has painted
// for the first time (its paint event handled, text and all), the probe
// prints the moment on the steady clock and ends the program there and
// then; another window painted first (a splash aside) ends it too, saying
// so. The program itself is run unchanged.

#include <QApplication>
#include <QMetaObject>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <chrono>
#include <cstdlib>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString title) : m_title(std::move(title)) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *w = static_cast<QWidget *>(object);
            if (!w->isWindow() || w->windowType() == Qt::SplashScreen)
                return false;
            if (m_title.isEmpty() || w->windowTitle() == m_title) {
                // After the paint event, once the window is on the screen.
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        const auto at = std::chrono::steady_clock::now().time_since_epoch();
                        std::printf("window painted %lld\n",
                                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at).count()));
                        std::fflush(nullptr);
                        std::_Exit(0);
                    },
                    Qt::QueuedConnection);
                return false;
            }
            // Another window first (a message that the program cannot go
            // on): it would wait for an answer nobody gives.
            std::fprintf(stdout, "another window painted first: %s\n", qPrintable(w->windowTitle()));
            std::fflush(nullptr);
            std::_Exit(3);
        }
        return false;
    }

private:
    QString m_title;
};

void installProbe()
{
    if (!qEnvironmentVariableIsSet("QZ_PROBE_TITLE"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint(qEnvironmentVariable("QZ_PROBE_TITLE")));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
