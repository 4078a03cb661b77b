// A stand-in for the query and report library: it writes what a window
// asked for (form, report and condition values, one per line) to the file
// named by QZ_RECORDED_QUERY, so a window test can read the call back.

#include <QFile>
#include <QString>
#include <QStringList>

extern "C" __attribute__((visibility("default"))) bool
ExectueQueryWithCondition(const QString &, const QString &, const QString &, const QString &formName,
                          const QString &reportName, const QString &, const QStringList *values)
{
    QFile out(QString::fromLocal8Bit(qgetenv("QZ_RECORDED_QUERY")));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QStringList lines{formName, reportName};
    if (values)
        lines << *values;
    out.write(lines.join(QLatin1Char('\n')).toUtf8());
    return true;
}
