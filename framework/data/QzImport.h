#pragma once

// The write half of the import wizard, without widgets: the field mapping
// (one record per target field) and RunImport, which writes the rows of a
// loaded source table into a business table of the account set in one
// transaction, matching existing rows by the table's key.

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace qz {

class Database;
class TDataSet;
class Transaction;
class TQZCustomMemTable;

// One target field of the mapping.
struct TImportFieldMap {
    QString fieldName;    // field of the grid's data set and column of the table
    QString cFieldName;   // the grid column's title
    QString preValue;     // put in front of every imported value
    QString sFieldName;   // the source column imported from
    QString defaultValue; // taken when prefix and source value are blank
};

// The fields of the mapping memory table tblSetFields, in order.
inline constexpr char FieldMapFields[] = "FieldName,CFieldName,PreValue,SFieldName,DefaultValue";
// Gives `table` (closed) the five text fields of the mapping and opens it.
void CreateFieldMapTable(TQZCustomMemTable *table);
QList<TImportFieldMap> ReadFieldMap(TDataSet *mapTable);

// A failed import, in the words shown to the user (naming the record and
// the cause). Nothing of it was written.
class EImportError : public std::runtime_error {
public:
    explicit EImportError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString message() const { return m_text; }

private:
    QString m_text;
};

// Where the rows go and how they are found again.
struct TImportTarget {
    QString table;
    QStringList keyFields; // the key as mapped fields (t_Stock: ItemCode and StorageNo)
    bool perShop = false;  // rows carry the current shop in ShopNo
};

// The target of an import for the caller's table: the table named, keyed
// by its own key, when it is one the system knows (tVehicle, t_Client,
// t_Supplier, tServiceItem, t_ToolStk, tMaterial, t_Stock, and tEmployee
// for the kind "Share"); otherwise the first key the mapping holds in the
// order ItemCode, VIN, CCode, SCode, SItemCode, TCode decides. An empty
// table when the mapping holds none of them.
TImportTarget ImportTargetFor(const QString &kind, const QString &tableName, const QList<TImportFieldMap> &map);

struct TImportResult {
    int inserted = 0;
    int updated = 0;
    int skipped = 0;         // key exists and 覆盖 is off, row of another shop, blank key
    QStringList leftOut;     // mapped fields that an import never writes (stock and keys of the system)
    bool nothingToDo = false; // no key mapped: nothing was written
};

class TQZImportRunner {
public:
    using Progress = std::function<void(int position, int maximum)>;

    TQZImportRunner(Database &db, const QString &shopNo) : m_db(db), m_shopNo(shopNo) {}

    // The mapped fields this import would leave out, and the reason it
    // cannot start (empty when it can): a t_Stock import needs StorageNo
    // mapped or given a default.
    QStringList LeftOutFields(const TImportTarget &target, const QList<TImportFieldMap> &map) const;
    QString CheckBeforeWrite(const TImportTarget &target, const QList<TImportFieldMap> &map) const;

    // Writes every record of `source` inside the caller's unit of work. A
    // row that fails raises EImportError naming it; the unit then fails.
    TImportResult ImportKeyedRows(Transaction &tx, const TImportTarget &target, TDataSet *source,
                                  const QList<TImportFieldMap> &map, bool overwrite, const Progress &progress = {});

private:
    Database &m_db;
    QString m_shopNo;
};

// The whole import in one transaction: committed when every row was
// written, rolled back whole when one fails (EImportError).
TImportResult RunImport(Database &db, const QString &shopNo, const QString &kind, const QString &tableName,
                        TDataSet *source, const QList<TImportFieldMap> &map, bool overwrite,
                        const TQZImportRunner::Progress &progress = {});

// The kind "Rct": appends one record per source record to `target` (the
// grid's own data set), each mapped field set as text by the prefix and
// default rule; fields with a text handler get it called.
int ImportIntoDataSet(TDataSet *target, TDataSet *source, const QList<TImportFieldMap> &map);

// The value a mapping gives for the current source record: prefix and the
// source text, the default when that is blank; empty when still blank.
QString MappedValue(const TImportFieldMap &map, TDataSet *source);

} // namespace qz
