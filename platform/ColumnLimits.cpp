/*
 * Checks values against a table's column kinds and lengths before they are written, so both
 * engines refuse the same input with the same message. ColumnLimits::of reads the columns from the
 * engine's catalogue once and caches them; check then picks the text or number rule by column
 * kind. Refusals are thrown as ValueRefused, naming the field by its caption. Excess trailing
 * blanks in a text are the one thing cut instead of refused.
 */
#include "platform/ColumnLimits.h"

#include "platform/CodeRule.h"
#include "platform/ColumnCaptions.h"
#include "platform/DataSetTypes.h"
#include "platform/Database.h"

#include <QMutex>
#include <QRegularExpression>
#include <map>
#include <memory>

namespace qz {

namespace {

ColumnLimit::Kind kindOfDeclared(const QString &declared)
{
    const QString t = declared.toUpper();
    // INT is tested first, so a type name that holds it is Other whatever else it contains;
    // PostgreSQL's "interval" lands here too. Types matching no test, such as dates, are Other and
    // go unchecked.
    if (t.contains(QLatin1String("INT")))
        return ColumnLimit::Kind::Other;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("TEXT")) || t.contains(QLatin1String("CLOB")))
        return ColumnLimit::Kind::Text;
    if (t.contains(QLatin1String("NUMERIC")) || t.contains(QLatin1String("DECIMAL")) || t.contains(QLatin1String("REAL"))
        || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return ColumnLimit::Kind::Number;
    return ColumnLimit::Kind::Other;
}

// "VARCHAR(20)", "CHAR (4)", "NVARCHAR(60)" -> 20, 4, 60; else 0.
int lengthOfDeclared(const QString &declared)
{
    // The optional parts also accept "CHARACTER VARYING(30)", giving 30. A type without a CHAR
    // size, such as "TEXT" or "NUMERIC(12,2)", gives 0, which means no limit.
    static const QRegularExpression sized(QStringLiteral("CHAR(?:ACTER)?(?:\\s+VARYING)?\\s*\\(\\s*(\\d+)\\s*\\)"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = sized.match(declared);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QList<ColumnLimit> readLimits(Database &db, const QString &table)
{
    QList<ColumnLimit> out;
    if (db.dialect().isSQLite()) {
        SqlQuery q(db, QStringLiteral("SELECT name, type FROM pragma_table_info(?)"));
        q.exec({table});
        while (q.next()) {
            const QString declared = q.value(1).toString();
            out << ColumnLimit{q.value(0).toString(), kindOfDeclared(declared), lengthOfDeclared(declared)};
        }
        return out;
    }
    SqlQuery q(db, QStringLiteral("SELECT column_name, data_type, character_maximum_length "
                                  "FROM information_schema.columns "
                                  "WHERE table_schema = current_schema() AND table_name = ? "
                                  "ORDER BY ordinal_position"));
    // Unquoted names are folded to lower case; a quoted one keeps its own.
    for (const QString &name : {table.toLower(), table}) {
        q.exec({name});
        while (q.next()) {
            const QVariant size = q.value(2);
            out << ColumnLimit{q.value(0).toString(), kindOfDeclared(q.value(1).toString()),
                               size.isNull() ? 0 : size.toInt()};
        }
        // Stops at the first spelling that finds columns. A table name already in lower case ends
        // after one query, as the second would be the same.
        if (!out.isEmpty() || name == table)
            break;
    }
    return out;
}

qsizetype characters(const QString &text)
{
    qsizetype n = 0;
    // Counts code points, not UTF-16 units: a letter followed by one surrogate pair is three units
    // but 2 characters.
    for (qsizetype i = 0; i < text.size(); ++i)
        if (!text.at(i).isLowSurrogate())
            ++n;
    return n;
}

} // namespace

bool isWritableText(const QString &text)
{
    return !text.contains(QChar(0)) && !hasUnpairedSurrogate(text);
}

bool isTextWrittenAsIs(const QString &text, int maxLength)
{
    return isWritableText(text) && (maxLength <= 0 || characters(text) <= maxLength);
}

// Characters that cannot be stored are refused before the length is looked at, so the count works
// on whole pairs. With a limit of 3, "AB" plus three blanks is cut to "AB" plus one, while "ABCD"
// plus a blank is still 4 long after the cut and is refused, reporting the original 5.
QString checkedText(const QString &field, const QString &text, int maxLength)
{
    const QString shown = shownFieldName(field);
    if (text.contains(QChar(0)))
        throw ValueRefused(shown, QStringLiteral("“%1”含有不能保存的空字符(NUL)").arg(shown));
    if (hasUnpairedSurrogate(text))
        throw ValueRefused(shown, QStringLiteral("“%1”含有不能保存的无效字符(不成对的代理项)").arg(shown));
    if (maxLength <= 0 || characters(text) <= maxLength)
        return text;
    // PostgreSQL cuts excess blanks silently and refuses anything else.
    QString cut = text;
    while (characters(cut) > maxLength && cut.endsWith(QLatin1Char(' ')))
        cut.chop(1);
    if (characters(cut) <= maxLength)
        return cut;
    throw ValueRefused(shown, QStringLiteral("“%1”太长: 最多 %2 个字符,现有 %3 个")
                                  .arg(shown)
                                  .arg(maxLength)
                                  .arg(characters(text)));
}

Money checkedMoney(const QString &field, const QVariant &value)
{
    bool ok = true;
    QString why;
    const Money m = Money::fromVariant(value, &ok, &why);
    // A null or blank value that fails to convert is not an error here; it goes on with the Money
    // that fromVariant returned.
    if (!ok && !value.isNull() && !value.toString().trimmed().isEmpty()) {
        const QString shown = shownFieldName(field);
        throw ValueRefused(shown, QStringLiteral("“%1”: %2").arg(shown, why));
    }
    return checkedMoney(field, m);
}

// The quiet counterpart of checkedMoney: a value that does not convert or does not fit gives
// nullopt, with no exception or message built.
std::optional<Money> storableMoney(const QVariant &value)
{
    bool ok = false;
    const Money m = Money::fromVariant(value, &ok);
    if (ok && m.isStorable())
        return m;
    return std::nullopt;
}

Money checkedMoney(const QString &field, Money value)
{
    if (!value.isStorable()) {
        const QString shown = shownFieldName(field);
        throw ValueRefused(shown, QStringLiteral("“%1”的值 %2 ").arg(shown, value.toString()) + Money::storableRangeText());
    }
    return value;
}

bool isStorableProduct(Money a, Money b)
{
    // Each raw value carries the factor Unit, so their product carries it twice and the limit is
    // multiplied by Unit to match. If Unit were 100, 2 × 3 would be 200 × 300 = 60000, compared
    // with the largest raw value times 100. The 128-bit type keeps the product from overflowing
    // before the comparison.
    const __int128 exact = __int128(a.raw()) * b.raw();
    const __int128 limit = __int128(Money::MaxStorableRaw) * Money::Unit;
    return exact <= limit && exact >= -limit;
}

Money checkedProduct(const QString &field, Money a, Money b)
{
    if (!isStorableProduct(a, b)) {
        const QString shown = shownFieldName(field);
        throw ValueRefused(shown, QStringLiteral("“%1”(%2 × %3) ").arg(shown, a.toString(), b.toString()) +
                                      Money::storableRangeText());
    }
    return a.mul(b);
}

const ColumnLimits &ColumnLimits::of(Database &db, const QString &table)
{
    // Limits live as long as the process; a connection name is never reused.
    static QMutex mutex;
    static std::map<QString, std::unique_ptr<ColumnLimits>> cache;
    // Lower-casing lets spellings of one table share an entry. An entry is not read again, even an
    // empty one, so the table must have its final columns before the first call on a connection
    // name.
    const QString key = db.connectionName() + QLatin1Char('\n') + table.toLower();
    {
        QMutexLocker lock(&mutex);
        auto it = cache.find(key);
        if (it != cache.end())
            return *it->second;
    }
    // The catalogue is read without the lock, so a slow query does not hold up other threads.
    auto limits = std::make_unique<ColumnLimits>();
    limits->m_table = table;
    limits->m_columns = readLimits(db, table);
    for (ColumnLimit &c : limits->m_columns)
        c.table = table;
    QMutexLocker lock(&mutex);
    // Another thread may have stored the same table meanwhile; its entry is kept, because
    // references to it may already be in use. Entries are not removed and sit behind unique_ptr,
    // so the returned reference stays valid.
    auto &slot = cache[key];
    if (!slot)
        slot = std::move(limits);
    return *slot;
}

const ColumnLimit *ColumnLimits::column(const QString &name) const
{
    for (const ColumnLimit &c : m_columns)
        if (sameFieldName(c.name, name))
            return &c;
    return nullptr;
}

QVariant ColumnLimits::check(const QString &columnName, const QVariant &value, const QString &field) const
{
    return check(column(columnName), value, field);
}

// Returns the value to write, or throws. An unknown column (null `c`) and a null value pass
// unchanged, as does a value in a text column that is not a QString.
QVariant ColumnLimits::check(const ColumnLimit *c, const QVariant &value, const QString &field)
{
    if (!c || value.isNull() || !value.isValid())
        return value;
    // A message names the column by the caption the windows give it, the
    // same on both engines (PostgreSQL reports names folded).
    const auto name = [&] { return field.isEmpty() ? columnCaption(c->table, c->name) : field; };
    switch (c->kind) {
    case ColumnLimit::Kind::Text:
        if (value.metaType().id() == QMetaType::QString) {
            const QString text = value.toString();
            if (isTextWrittenAsIs(text, c->maxLength))
                return value;
            const QString written = checkedText(name(), text, c->maxLength);
            // checkedText can only shorten a text, so equal size means nothing changed and the
            // original variant is kept.
            return written.size() == text.size() ? value : QVariant(written);
        }
        break;
    case ColumnLimit::Kind::Number:
        // The value keeps its own type; Money serves as the test. The throwing version runs just
        // for values that fail, and it still lets blank text through.
        if (!storableMoney(value))
            checkedMoney(name(), value);
        break;
    case ColumnLimit::Kind::Other:
        break;
    }
    return value;
}

QVariantList ColumnLimits::checked(const QStringList &columns, const QVariantList &values,
                                   const QStringList &fields) const
{
    QVariantList out;
    out.reserve(values.size());
    // Values beyond the column list pass unchecked. A missing entry in `fields` reads as empty,
    // which makes check use the column's caption.
    for (qsizetype i = 0; i < values.size(); ++i)
        out << (i < columns.size() ? check(columns.at(i), values.at(i), fields.value(i)) : values.at(i));
    return out;
}

} // namespace qz
