#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace qz {

class Database;
class Transaction;

// The service item file's rules (tServiceItem). Refusals are MasterError
// with the text the window shows; database failures leave as DbError.
class ServiceItems {
public:
    explicit ServiceItems(Database &db) : m_db(db) {}

    // Every table holding a service item code in SItemCode, which a code
    // rename carries along; tables not in this account set are passed over.
    // Later modules add their tables here.
    static const QStringList &codeTables();

    bool exists(const QString &code);
    // The new-item dialog's check: an empty code ("项目编号不能为空！") or a
    // stored one ("此项目编号已经存在,请重新更改!") is refused.
    void checkNewCode(const QString &code);
    // Whether settlement bills have service lines of the code (the rename
    // asks before it goes on).
    bool hasBillLines(const QString &code);

    // Renames an item code in tServiceItem and in every table of
    // codeTables(), all inside `tx`. An empty new code gives
    // "项目编号不能为空！", a stored one "此项目编号已经存在，请重新修改！".
    void rename(Transaction &tx, const QString &oldCode, const QString &newCode);

    void remove(Transaction &tx, const QString &code);

private:
    Database &m_db;
};

// 批量调价: each row assigns one price or hours column the value of a source
// column times a factor. All rows are computed from the items' old values,
// rounded half to even to four places, and written in the caller's unit.
class BatchPriceChange {
public:
    enum Column { StandardHours, InternalHours, StandardPrice, HighestPrice, LowestPrice };
    struct Assignment {
        Column target;
        Column source;
        QString factorText; // as typed
    };

    // The column a caption of the source combo names (标准工时, 内部工时,
    // 标准价, 最低价, 最高价); false for any other text.
    static bool columnOfCaption(const QString &caption, Column *column);
    static QString columnName(Column c);

    // Checks every factor first: one that is not a number refuses the whole
    // change with MasterError "调价系数必须是数字!" and nothing is written.
    // Returns the items updated (0 when there is no assignment).
    static int apply(Transaction &tx, Database &db, const QList<Assignment> &assignments);
};

} // namespace qz
