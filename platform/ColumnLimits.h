#pragma once

#include "platform/DbError.h"
#include "platform/Money.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

#include <optional>

namespace qz {

class Database;

// A value refused before it reaches the database because one engine would
// store it and the other refuse or change it. The message names the field.
class ValueRefused : public DbError {
public:
    ValueRefused(const QString &field, const QString &message)
        : DbError(DbError::Kind::Usage, message), m_field(field)
    {
    }
    QString field() const { return m_field; }

private:
    QString m_field;
};

// What a column holds on both engines, from the account set's own schema.
struct ColumnLimit {
    enum class Kind { Text, Number, Other };
    QString name;
    Kind kind = Kind::Other;
    int maxLength = 0; // characters of VARCHAR(n)/CHAR(n); 0: no declared size
    QString table;     // the table as the program names it, for the column's caption
};

// The declared text sizes and number columns of one table, read from the
// database once per connection and table (SQLite: the declared type of
// PRAGMA table_info; PostgreSQL: information_schema's
// character_maximum_length). A write checks each value with check() before
// the statement runs, so a text too long for its column, a NUL character
// or an amount past Money::isStorable() is refused the same way on both
// engines (SQLite would store them, PostgreSQL fail or round).
class ColumnLimits {
public:
    // The limits of a table on this connection (cached). The name is bound,
    // never pasted; a table the database does not know has no limits.
    static const ColumnLimits &of(Database &db, const QString &table);

    QString table() const { return m_table; }
    // The column of that name (any case), or nullptr.
    const ColumnLimit *column(const QString &name) const;

    // The value as it is to be written, or ValueRefused naming `field`
    // (the column's caption when empty: columnCaption()). Text: no NUL,
    // no unpaired surrogate, at most maxLength characters (excess trailing
    // blanks are cut, as PostgreSQL does).
    // Numbers: readable and storable exactly (Money::isStorable). A column
    // the table does not have, and a null, pass unchanged.
    QVariant check(const QString &column, const QVariant &value, const QString &field = QString()) const;
    // The same for a column found before with column() (null: passes).
    static QVariant check(const ColumnLimit *column, const QVariant &value, const QString &field = QString());
    // check() of each value against the column at the same position, for a
    // statement written out by hand; `fields` name them in a refusal (the
    // columns' captions where empty). The values as they are to be bound.
    QVariantList checked(const QStringList &columns, const QVariantList &values,
                         const QStringList &fields = QStringList()) const;

private:
    QString m_table;
    QList<ColumnLimit> m_columns;
};

// The same checks for one value of a known kind, without a table. A
// refusal names `field` as the windows show it: a column name given as the
// field is named by its caption (shownFieldName()).
// Text: refuses a NUL, half of a surrogate pair (hasUnpairedSurrogate)
// and, when maxLength > 0, more characters (counted as PostgreSQL counts
// them: code points); returns the text to write.
QString checkedText(const QString &field, const QString &text, int maxLength = 0);
// Whether checkedText() hands the text back as it is. A writer asks this
// first and works out the field's name for a message only when it does not.
bool isTextWrittenAsIs(const QString &text, int maxLength = 0);
// Whether a text can be written at all: no NUL character, no half of a
// surrogate pair. Nothing stored
// holds one, so a look-up by a text that cannot be written finds nothing;
// asked before the statement, both engines answer alike (PostgreSQL would
// refuse the statement with its own text, SQLite compare and find nothing).
bool isWritableText(const QString &text);
// Money or a quantity from any value (Money, number, typed text); refuses
// what cannot be read exactly or stored exactly on both engines.
Money checkedMoney(const QString &field, const QVariant &value);
// The amount checkedMoney() would give, when it gives one without refusing.
std::optional<Money> storableMoney(const QVariant &value);
// A value a save computed (a stock quantity, a total, a balance): refused
// unless both engines store it exactly, the message naming the field and
// the limit.
Money checkedMoney(const QString &field, Money value);
// The product a x b (a stock row's value) the same way; a product past
// even the 64-bit range is refused too.
Money checkedProduct(const QString &field, Money a, Money b);
// Whether checkedProduct() takes a x b without refusing it.
bool isStorableProduct(Money a, Money b);

} // namespace qz
