#pragma once

#include "app/documents/DocumentRecord.h"

#include <QList>
#include <QString>

namespace qz {

class Database;
class Transaction;

// A master record with line tables, keyed by its code and saved like a
// bill: service packages (t_MultiItem with service and material lines) and
// quick item sets (t_SItemqs with one line table).
struct LineTableDef {
    QString table;          // e.g. t_MultiItemdlt
    QString itemColumn;     // the column a line must give, e.g. SItemCode
    QString emptyMessage;   // "项目编码不能为空!"
};

struct LineMasterKind {
    QString headTable;      // t_MultiItem
    QString codeColumn;     // MultiCode, in the head and in every line table
    QString existsMessage;  // "此套餐已存在!"
    // In the order the save checks them (a package checks its material
    // lines first).
    QList<LineTableDef> lines;

    static const LineMasterKind &packages(); // lines: material (t_MultiItemdlt2), service (t_MultiItemdlt)
    static const LineMasterKind &itemSets(); // lines: t_SItemqsDlt
};

// The stored record: its head and, per line table of the kind, its lines
// in ItemIndex order.
struct LineMasterRecord {
    DocumentRecord head;
    QList<QList<DocumentRecord>> lines;
};

class LineMasterStore {
public:
    LineMasterStore(Database &db, const LineMasterKind &kind) : m_db(db), m_kind(kind) {}

    enum class Outcome {
        Saved,
        NoCode,       // the head has no code: nothing written, no message
        OtherExists,  // a new code that another record has: `oldCode` now names it, load it
    };

    bool exists(const QString &code);
    // The field rule of the head code: a typed code (not the one being
    // edited) that a stored record has. The caller shows existsMessage and
    // loads that record.
    bool isOtherStored(const QString &typedCode, const QString &oldCode);

    LineMasterRecord load(const QString &code);

    // Saves the record under the head's code, all inside `tx`. `oldCode` is
    // the code it was loaded with (empty for a new one); a head with a new
    // code moves `oldCode` to it first, so a stored record given a new code
    // is saved as a copy. Each line gets ItemIndex 1, 2, ... in its table;
    // a line without its item code throws MasterError with the kind's
    // message before anything is written. `lines` follow kind.lines.
    Outcome save(Transaction &tx, QString &oldCode, const DocumentRecord &head,
                 const QList<QList<DocumentRecord>> &lines);

    // Deletes the head and every line of the code.
    void remove(Transaction &tx, const QString &code);

    // The list windows' line grids: one line posted there is written under
    // the record's code with the next ItemIndex of its table. A line without
    // its item code throws MasterError with the kind's message.
    void appendLine(Transaction &tx, int lineTable, const QString &code, const DocumentRecord &line);
    // The ItemIndex a line added to the record's table gets.
    int nextItemIndex(int lineTable, const QString &code);

private:
    QString codeWhere() const;
    Database &m_db;
    const LineMasterKind &m_kind;
};

// What a package or set line takes from the masters when its code is typed.
class LineSources {
public:
    // The service item's SItemCode, SItemName and TimeAmount; empty when the
    // code is not stored.
    static DocumentRecord serviceItem(Database &db, const QString &code);
    // The first t_Stock row of the material (by ID), every column but Qty,
    // ID and Remark; empty when there is none.
    static DocumentRecord firstStockRow(Database &db, const QString &itemCode);
};

} // namespace qz
