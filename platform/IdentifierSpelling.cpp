/*
 * Gives lower-case names from query results their mixed-case spelling back. spelledIdentifier
 * searches the statement text first, then the shared map filled by registerIdentifierSpellings,
 * and otherwise returns the name unchanged. The map is keyed by the lower-case name, and its mutex
 * is held for reading and writing.
 */
#include "platform/IdentifierSpelling.h"

#include <QHash>
#include <QMutex>

namespace qz {

namespace {

struct Spellings {
    QMutex lock;
    QHash<QString, QString> byFolded;
};

Spellings &spellings()
{
    static Spellings s;
    return s;
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// A word of the statement that is the name apart from letter case.
QString spellingIn(const QString &statement, const QString &folded)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype at = statement.indexOf(folded, from, Qt::CaseInsensitive);
        if (at < 0)
            return QString();
        const qsizetype end = at + folded.size();
        const bool startsWord = at == 0 || !isNamePart(statement.at(at - 1));
        const bool endsWord = end >= statement.size() || !isNamePart(statement.at(end));
        if (startsWord && endsWord)
            return statement.mid(at, folded.size());
        // A hit inside a longer word does not count: searching "code" in "UserCode, Code" passes
        // over the first hit and returns "Code".
        from = at + 1;
    }
}

} // namespace

void registerIdentifierSpellings(const QStringList &names)
{
    Spellings &s = spellings();
    QMutexLocker guard(&s.lock);
    // The first spelling registered for a name stays; after "UserCode", a later "USERCODE" is
    // ignored.
    for (const QString &n : names)
        if (!n.isEmpty() && !s.byFolded.contains(n.toLower()))
            s.byFolded.insert(n.toLower(), n);
}

QString spelledIdentifier(const QString &name, const QString &statement)
{
    if (name != name.toLower())
        return name;
    if (!statement.isEmpty()) {
        const QString inText = spellingIn(statement, name);
        if (!inText.isEmpty())
            return inText;
    }
    Spellings &s = spellings();
    QMutexLocker guard(&s.lock);
    return s.byFolded.value(name, name);
}

} // namespace qz
