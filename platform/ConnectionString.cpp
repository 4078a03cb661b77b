/*
 * Turns connection parameters into one line of "key=value" pairs and reads such a line back.
 * Writing escapes the text values and joins the parts; reading splits the line with pairs(), which
 * undoes the escapes, then matches the keys without regard to case. The two directions must agree
 * on the escape rule and the key names, or a written line no longer reads back.
 */
#include "platform/ConnectionString.h"

#include <QStringList>

namespace qz {

namespace {

QString escaped(QString v)
{
    // Backslashes are doubled before semicolons are escaped. In the other order the backslash
    // added for ";" would itself be doubled, and "a;b" would split at the semicolon when read.
    v.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    v.replace(QLatin1Char(';'), QStringLiteral("\\;"));
    return v;
}

// Splits "k=v;k=v" honouring backslash escapes in the values.
QList<QPair<QString, QString>> pairs(const QString &text)
{
    QList<QPair<QString, QString>> out;
    QString key, value;
    bool inValue = false;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // The escaped character is taken as it is, so "a\;b" gives "a;b". A backslash that ends
        // the text has nothing to escape and stays a plain character.
        if (c == QLatin1Char('\\') && inValue && i + 1 < text.size()) {
            value += text.at(++i);
        } else if (c == QLatin1Char(';')) {
            if (!key.trimmed().isEmpty())
                out.append({key.trimmed(), value});
            key.clear();
            value.clear();
            inValue = false;
        } else if (c == QLatin1Char('=') && !inValue) {
            // The first "=" ends the key; later ones belong to the value, so "Password=a=b" gives
            // "a=b".
            inValue = true;
        } else {
            (inValue ? value : key) += c;
        }
    }
    // The last pair has no ";" after it, so it is stored here.
    if (!key.trimmed().isEmpty())
        out.append({key.trimmed(), value});
    return out;
}

} // namespace

QString connectionString(const ConnectionParams &params)
{
    QStringList parts;
    parts << QStringLiteral("Engine=") + (params.engine == Engine::SQLite ? QStringLiteral("SQLite")
                                                                            : QStringLiteral("PostgreSQL"));
    if (!params.host.isEmpty())
        parts << QStringLiteral("Host=") + escaped(params.host);
    // Port 0 means unset and is left out; reading then keeps the default of ConnectionParams.
    if (params.port)
        parts << QStringLiteral("Port=") + QString::number(params.port);
    if (!params.user.isEmpty())
        parts << QStringLiteral("User=") + escaped(params.user);
    if (!params.password.isEmpty())
        parts << QStringLiteral("Password=") + escaped(params.password);
    parts << QStringLiteral("Database=") + escaped(params.database);
    return parts.join(QLatin1Char(';'));
}

ConnectionParams parseConnectionString(const QString &text)
{
    ConnectionParams p;
    bool hasEngine = false;
    for (const auto &[key, value] : pairs(text)) {
        const QString k = key.toLower();
        if (k == QLatin1String("engine")) {
            hasEngine = true;
            if (value.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) == 0)
                p.engine = Engine::SQLite;
            else if (value.compare(QLatin1String("PostgreSQL"), Qt::CaseInsensitive) == 0)
                p.engine = Engine::PostgreSQL;
            else
                hasEngine = false;
        } else if (k == QLatin1String("host")) {
            p.host = value;
        } else if (k == QLatin1String("port")) {
            p.port = value.toInt();
        } else if (k == QLatin1String("user")) {
            p.user = value;
        } else if (k == QLatin1String("password")) {
            p.password = value;
        } else if (k == QLatin1String("database")) {
            p.database = value;
        }
    }
    if (!hasEngine || p.database.isEmpty())
        throw DbError(DbError::Kind::Connection, QStringLiteral("连接串不完整: 缺少数据库类型或数据库名"));
    return p;
}

} // namespace qz
