/*
 * Splits SQL text into driver text with question marks and a list of parameters, and keeps the
 * values to bind to them. parseSqlParameters yields distinct names plus one index per placeholder;
 * rebuild turns these into TParameter objects, and boundValues follows the indexes to give the
 * driver its values. TSQLStrings holds the text as lines and calls OnChange, where an owner can
 * parse again.
 */
#include "platform/AdoParameters.h"

namespace qz {

// ------------------------------------------------------------- parameters

TParameter *TParameters::FindParam(const QString &name) const
{
    // Parameters written as ? have empty names and are reached by index only, so an empty name
    // finds nothing.
    for (const auto &p : m_params)
        if (!p->Name().isEmpty() && p->Name().compare(name, Qt::CaseInsensitive) == 0)
            return p.get();
    return nullptr;
}

TParameter &TParameters::ParamByName(const QString &name) const
{
    TParameter *p = FindParam(name);
    if (!p)
        throw EDatabaseError(QStringLiteral("Parameter '%1' not found").arg(name));
    return *p;
}

QVariantList TParameters::boundValues() const
{
    QVariantList out;
    out.reserve(m_positions.size());
    // A parameter used at several places is repeated here: positions 0, 1, 0 give the first value,
    // the second, then the first again.
    for (int i : m_positions)
        out << m_params.at(size_t(i))->Value();
    return out;
}

QStringList TParameters::names() const
{
    QStringList out;
    for (const auto &p : m_params)
        out << p->Name();
    return out;
}

void TParameters::rebuild(const QStringList &names, const QList<int> &positions)
{
    // The new list is built beside the old one because FindParam still searches m_params for the
    // values to keep. Each parameter is a new object, so a pointer or reference taken before a
    // rebuild must not be used after it.
    std::vector<std::unique_ptr<TParameter>> fresh;
    for (const QString &n : names) {
        auto p = std::make_unique<TParameter>(n);
        if (TParameter *old = n.isEmpty() ? nullptr : FindParam(n))
            p->setValue(old->Value());
        fresh.push_back(std::move(p));
    }
    m_params = std::move(fresh);
    m_positions = positions;
}

void TParameters::clear()
{
    m_params.clear();
    m_positions.clear();
}

// ---------------------------------------------------------------- parsing

namespace {

bool isNameStart(QChar c)
{
    // A digit cannot start a name, so the colon in 12:30 stays plain text.
    return c.isLetter() || c == QLatin1Char('_');
}

bool isNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

} // namespace

ParsedSql parseSqlParameters(const QString &sql)
{
    ParsedSql out;
    out.driverText.reserve(sql.size());
    const qsizetype n = sql.size();
    qsizetype i = 0;
    // For 'it''s :x' the doubled quote does not end the text, and :x is copied as it stands.
    // Without a closing quote the rest of the SQL is copied.
    auto copyQuoted = [&](QChar quote) {
        // Copies a quoted text or name; a doubled quote stays inside it.
        out.driverText += sql.at(i++);
        while (i < n) {
            QChar c = sql.at(i++);
            out.driverText += c;
            if (c == quote) {
                if (i < n && sql.at(i) == quote) {
                    out.driverText += sql.at(i++);
                    continue;
                }
                return;
            }
        }
    };
    while (i < n) {
        const QChar c = sql.at(i);
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            copyQuoted(c);
        } else if (c == QLatin1Char('-') && i + 1 < n && sql.at(i + 1) == QLatin1Char('-')) {
            while (i < n && sql.at(i) != QLatin1Char('\n'))
                out.driverText += sql.at(i++);
        } else if (c == QLatin1Char('/') && i + 1 < n && sql.at(i + 1) == QLatin1Char('*')) {
            qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            end = end < 0 ? n : end + 2;
            out.driverText += sql.mid(i, end - i);
            i = end;
        } else if (c == QLatin1Char(':') && i + 1 < n && sql.at(i + 1) == QLatin1Char(':')) {
            // Both colons are taken at once; otherwise the second one in ::text would start a
            // parameter named text.
            out.driverText += QStringLiteral("::");
            i += 2;
        } else if (c == QLatin1Char(':') && i + 1 < n && isNameStart(sql.at(i + 1))) {
            qsizetype start = ++i;
            while (i < n && isNamePart(sql.at(i)))
                ++i;
            const QString name = sql.mid(start, i - start);
            // "a = :Id OR b = :ID OR c = ?" gives the names Id and "", the positions 0, 0, 1, and
            // three question marks. The first spelling is the one kept.
            int index = -1;
            for (int k = 0; k < out.names.size(); ++k)
                if (out.names[k].compare(name, Qt::CaseInsensitive) == 0)
                    index = k;
            if (index < 0) {
                index = int(out.names.size());
                out.names << name;
            }
            out.positions << index;
            out.driverText += QLatin1Char('?');
        } else if (c == QLatin1Char('?')) {
            // Every ? is a parameter of its own, never merged with another.
            out.positions << int(out.names.size());
            out.names << QString();
            out.driverText += c;
            ++i;
        } else {
            out.driverText += c;
            ++i;
        }
    }
    return out;
}

// ------------------------------------------------------------- SQL lines

void TSQLStrings::Clear()
{
    // Clearing an empty list does not call OnChange, whereas Add and setText call it each time.
    if (m_lines.isEmpty())
        return;
    m_lines.clear();
    changed();
}

void TSQLStrings::Add(const QString &line)
{
    m_lines << line;
    changed();
}

void TSQLStrings::setText(const QString &text)
{
    // Splitting an empty text would give one empty line, so it is made zero lines. Line ends of
    // \r\n lose the \r, and Text() joins the lines with \n alone.
    m_lines = text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    for (QString &l : m_lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    changed();
}

} // namespace qz
