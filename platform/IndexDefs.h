/*
 * Holds index definitions as an ordered list that callers fill with Add and then reach by position
 * or by name. Duplicate names are not refused, and IndexOf gives the first match. Its result can
 * be passed to operator[] or Delete once -1 has been ruled out.
 */
#pragma once

#include <QFlags>
#include <QList>
#include <QString>

namespace qz {

// The values are separate bits and combine freely: ixPrimary | ixDescending is 0x5.
enum class TIndexOption {
    ixPrimary = 0x1, ixUnique = 0x2, ixDescending = 0x4, ixCaseInsensitive = 0x8,
    ixExpression = 0x10, ixNonMaintained = 0x20
};
Q_DECLARE_FLAGS(TIndexOptions, TIndexOption)

// One index definition: a name, the key fields ("A;B") and options.
struct TIndexDef {
    QString Name;
    QString Fields;
    TIndexOptions Options;
    QString DisplayName() const { return Name; }
};

class TIndexDefs {
public:
    // The returned reference points into the list, so use it before the next Add, Delete or Clear,
    // which may move or remove the element.
    TIndexDef &Add(const QString &name, const QString &fields, TIndexOptions options = {})
    {
        m_defs.append(TIndexDef{name, fields, options});
        return m_defs.last();
    }
    int Count() const { return int(m_defs.size()); }
    bool isEmpty() const { return m_defs.isEmpty(); }
    TIndexDef &operator[](int i) { return m_defs[i]; }
    const TIndexDef &operator[](int i) const { return m_defs[i]; }
    // Position of the definition of that name (without regard to case), or -1.
    int IndexOf(const QString &name) const
    {
        for (int i = 0; i < m_defs.size(); ++i)
            if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    }
    void Delete(int i) { m_defs.removeAt(i); }
    void Clear() { m_defs.clear(); }
    QList<TIndexDef>::const_iterator begin() const { return m_defs.begin(); }
    QList<TIndexDef>::const_iterator end() const { return m_defs.end(); }

private:
    QList<TIndexDef> m_defs;
};

} // namespace qz

Q_DECLARE_OPERATORS_FOR_FLAGS(qz::TIndexOptions)
