/*
 * Turns the output of the mdbtools programs into table names and SourceTable values for an
 * upgrade. Each call to MdbFileSource starts a process through runMdbTool and collects its whole
 * output in memory; for a table, parseMdbExport then takes the text apart record by record with
 * nextRecord. The failures detected along the way are thrown as DbError by fail.
 */
#include "app/admin/MdbExport.h"

#include "platform/Database.h"

#include <QProcess>
#include <QStandardPaths>

namespace qz {

namespace {

[[noreturn]] void fail(const QString &text)
{
    throw DbError(DbError::Kind::Usage, text);
}

// One CSV record from `pos`; NULL for an empty field without quotes.
bool nextRecord(const QString &text, qsizetype &pos, QVariantList &fields)
{
    // Returns false only when pos is already at the end. Otherwise fields has at least one entry
    // and pos stands after the record's line break.
    fields.clear();
    const qsizetype n = text.size();
    if (pos >= n)
        return false;
    QString field;
    bool quoted = false;
    // Remembers that the field had quotes after they are closed. The record 1,,"" therefore gives
    // the text 1, a NULL and an empty text.
    bool wasQuoted = false;
    while (true) {
        if (pos >= n) {
            if (quoted)
                fail(QStringLiteral("mdb-export 的输出不完整"));
            fields << (wasQuoted || !field.isEmpty() ? QVariant(field) : QVariant());
            return true;
        }
        const QChar c = text[pos++];
        if (quoted) {
            if (c == QLatin1Char('"')) {
                // Two quotes inside a quoted field stand for one, so "5"" pipe" reads as 5" pipe;
                // a single quote ends the quoted part.
                if (pos < n && text[pos] == QLatin1Char('"')) {
                    field += c;
                    ++pos;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"') && field.isEmpty() && !wasQuoted) {
            // A quote opens a field only at its start; in a"b it is kept as an ordinary character.
            quoted = wasQuoted = true;
        } else if (c == QLatin1Char(',')) {
            fields << (wasQuoted || !field.isEmpty() ? QVariant(field) : QVariant());
            field.clear();
            wasQuoted = false;
        } else if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            // CR LF counts as one break, or the LF would start an empty record.
            if (c == QLatin1Char('\r') && pos < n && text[pos] == QLatin1Char('\n'))
                ++pos;
            fields << (wasQuoted || !field.isEmpty() ? QVariant(field) : QVariant());
            return true;
        } else {
            field += c;
        }
    }
}

QByteArray runMdbTool(const QString &tool, const QStringList &args)
{
    const QString path = QStandardPaths::findExecutable(tool);
    if (path.isEmpty())
        fail(QStringLiteral("找不到 %1：请先安装 mdbtools").arg(tool));
    QProcess proc;
    // The arguments go as a list without a shell, so a file name with spaces arrives whole.
    proc.start(path, args);
    if (!proc.waitForStarted())
        fail(QStringLiteral("%1: %2").arg(tool, proc.errorString()));
    // A tool that reads its input sees the end at once and does not wait for it.
    proc.closeWriteChannel();
    // Read as it comes, so a large table does not fill the pipe.
    QByteArray out;
    while (!proc.waitForFinished(100))
        out += proc.readAllStandardOutput();
    // Collects what arrived between the last read and the end of the process.
    out += proc.readAllStandardOutput();
    if (proc.exitStatus() != QProcess::NormalExit || proc.exitCode() != 0)
        fail(QStringLiteral("%1: %2").arg(tool, QString::fromLocal8Bit(proc.readAllStandardError()).trimmed()));
    return out;
}

} // namespace

SourceTable parseMdbExport(const QByteArray &output)
{
    const QString text = QString::fromUtf8(output);
    SourceTable table;
    qsizetype pos = 0;
    QVariantList fields;
    // Empty output gives a table without columns, for which DataUpgrade::copy inserts nothing.
    if (!nextRecord(text, pos, fields))
        return table;
    for (const QVariant &f : fields)
        table.columns << f.toString();
    while (nextRecord(text, pos, fields)) {
        if (fields.size() == 1 && fields.first().isNull() && pos >= text.size())
            break; // the line break at the end
        if (fields.size() > table.columns.size())
            fail(QStringLiteral("mdb-export 的输出多出列"));
        // Short rows are filled with NULL, so a column's index is valid in each row; the sort in
        // DataUpgrade::copy relies on that.
        while (fields.size() < table.columns.size())
            fields << QVariant();
        table.rows << fields;
    }
    return table;
}

QStringList MdbFileSource::tables()
{
    // The option -1 makes mdb-tables print one name per line.
    const QString text = QString::fromUtf8(runMdbTool(QStringLiteral("mdb-tables"), {QStringLiteral("-1"), m_file}));
    QStringList out;
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            out << line.trimmed();
    return out;
}

SourceTable MdbFileSource::read(const QString &table)
{
    return parseMdbExport(runMdbTool(QStringLiteral("mdb-export"),
                                     {QStringLiteral("--date-format=%Y-%m-%d"),
                                      QStringLiteral("--datetime-format=%Y-%m-%d %H:%M:%S"),
                                      QStringLiteral("--bin=strip"), m_file, table}));
}

} // namespace qz
