#pragma once

#include "app/documents/DocumentRecord.h"

#include <QString>

namespace qz {

class Database;
class Transaction;

// The staff file t_MainWorker. Names are stored trimmed and unique without
// regard to ASCII case; a duplicate, whether caught by the dialog's check
// or by the table's key, is MasterError "此员工已经存在,请重新更改!".
class Staff {
public:
    explicit Staff(Database &db) : m_db(db) {}

    static QString duplicateMessage() { return QStringLiteral("此员工已经存在,请重新更改!"); }

    bool exists(const QString &name);
    // The entry dialog's check before each save.
    void checkNewName(const QString &name);

    // The entry dialog's save: checks the name, writes the row.
    void add(Transaction &tx, const DocumentRecord &worker);
    // The edit panel's save of the row loaded as `oldName`.
    void update(Transaction &tx, const QString &oldName, const DocumentRecord &worker);
    void remove(Transaction &tx, const QString &name);

private:
    Database &m_db;
};

} // namespace qz
