#pragma once

#include <QString>
#include <QStringList>
#include <QList>

namespace qz {

class Database;
class Transaction;

// The rules of the operators-and-rights editor over t_UserDB: the operator
// list, adding and removing operators, changing a shop number, and choosing
// an operator's rights from the catalogue. Writers take the caller's unit
// of work; nothing here shows a window.

// An entry of the operator list (UserCode, ShopNo).
struct OperatorEntry {
    QString userCode;
    QString shopNo;
};

// What an operator's rights are chosen from: the rights catalogue of the
// schema, then "   报表中心-" + 报表设置 and one entry per report of the
// report centre, in the order given.
QStringList operatorRightsCatalogue(const QStringList &reportCentreNames);

class OperatorRights {
public:
    explicit OperatorRights(Database &db) : m_db(db) {}

    // The distinct operators and their shop numbers, in code order.
    QList<OperatorEntry> operators() const;

    // Adds an operator with one row without right and with the empty
    // password (kept hashed, as every password is). Returns
    // false (and writes nothing) when the code is empty or taken already
    // (letter case aside). Code and shop are stored trimmed.
    bool addOperator(Transaction &tx, const QString &userCode, const QString &shopNo);

    // Removes every row of the operator. Returns the refusal to show
    // ("主管账户不能删除!" for the administrator) or an empty text; with a
    // single operator left nothing is removed and nothing is said.
    QString removeOperator(Transaction &tx, const QString &userCode);

    // Gives every row of the operator the new shop number; returns the rows.
    int changeShop(Transaction &tx, const QString &userCode, const QString &shopNo);

    // Starts choosing the operator's rights: the refusal for the
    // administrator ("主管账户已经拥有所有权限!"), otherwise an empty text
    // with granted() holding the operator's rights in stored order and
    // available() the catalogue without them (letter case aside, leading
    // blanks counted).
    QString beginGrant(const QString &userCode, const QStringList &catalogue);

    const QString &userCode() const { return m_user; }
    const QStringList &granted() const { return m_granted; }
    const QStringList &available() const { return m_available; }

    // <<增权 and 去权>>: moves one entry across unless the other side
    // holds the same text already. Out-of-range rows do nothing.
    void grant(int availableRow);
    void withdraw(int grantedRow);
    // <<全部 and 全部>>.
    void grantAll();
    void withdrawAll();

    // 确定: rewrites the operator's rows from granted(), keeping password,
    // remark and shop of the operator's first row; an operator left without
    // rights keeps one row without Rights. An operator without rows is left
    // alone (returns false).
    bool save(Transaction &tx);

private:
    Database &m_db;
    QString m_user;
    QStringList m_granted;
    QStringList m_available;
};

} // namespace qz
