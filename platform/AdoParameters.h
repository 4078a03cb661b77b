#pragma once

// The SQL text and the parameters of a query or command. Parameters are
// written in the text as :Name (or ? for one without a name); the text that
// reaches the driver has a ? in their place and the values are bound, never
// pasted into the text.

#include "platform/DataSetTypes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

class TParameter {
public:
    explicit TParameter(const QString &name = QString()) : m_name(name) {}
    QString Name() const { return m_name; }
    QVariant Value() const { return m_value; }
    void setValue(const QVariant &v) { m_value = v; }
    // The value as text / number, for callers that set typed values.
    void setAsString(const QString &v) { m_value = v; }
    void Clear() { m_value = QVariant(); }
    bool IsNull() const { return m_value.isNull(); }

private:
    QString m_name;
    QVariant m_value;
};

// The parameters of one SQL text, in the order they first occur. A name
// that occurs twice is one parameter bound at both places.
class TParameters {
public:
    int Count() const { return int(m_params.size()); }
    TParameter &Items(int i) { return *m_params.at(size_t(i)); }
    const TParameter &Items(int i) const { return *m_params.at(size_t(i)); }
    TParameter &operator[](int i) { return Items(i); }
    // Compared without regard to case; nullptr when there is none.
    TParameter *FindParam(const QString &name) const;
    // Raises "Parameter '<name>' not found" when there is none.
    TParameter &ParamByName(const QString &name) const;
    // Values for the placeholders of the driver text, in their order.
    QVariantList boundValues() const;
    QStringList names() const;

    // Remakes the list for a parsed text, keeping the values of the
    // parameters whose names stay.
    void rebuild(const QStringList &names, const QList<int> &positions);
    void clear();

private:
    std::vector<std::unique_ptr<TParameter>> m_params;
    QList<int> m_positions; // placeholder i is bound to m_params[m_positions[i]]
};

// A SQL text split at its parameters.
struct ParsedSql {
    QString driverText;      // the text with ? for every parameter
    QStringList names;       // distinct names in order of first occurrence ("" for ?)
    QList<int> positions;    // for every ? of driverText, the index into names
};

// Finds :Name and ? outside quoted texts, quoted names and remarks. A
// doubled colon (a PostgreSQL cast, ::text) is no parameter.
ParsedSql parseSqlParameters(const QString &sql);

// The SQL text of a query or command as lines, like the platform's string
// lists (Clear, Add, Text). A change tells the owner.
class TSQLStrings {
public:
    void Clear();
    void Add(const QString &line);
    QString Text() const { return m_lines.join(QLatin1Char('\n')); }
    void setText(const QString &text);
    int Count() const { return int(m_lines.size()); }
    QString operator[](int i) const { return m_lines.value(i); }
    const QStringList &lines() const { return m_lines; }

    std::function<void()> OnChange;

private:
    void changed()
    {
        if (OnChange)
            OnChange();
    }
    QStringList m_lines;
};

} // namespace qz
