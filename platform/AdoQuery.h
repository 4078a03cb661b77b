#pragma once

// The query data set every window runs its SQL through. Open reads the
// whole result into memory (a static cursor); the fields come from the
// result's columns with their types (money columns as exact money). A
// result read from one table is updatable: Post and Delete write the row
// back with bound values, found by the table's key, or by all its original
// values where the key is not in the result; a write that would change no
// row or more than one row is refused and changes nothing. A failed write
// raises and leaves the data set in its edit state.

#include "platform/AdoConnection.h"
#include "platform/AdoParameters.h"
#include "platform/AdoResultColumns.h"
#include "platform/AdoRowStore.h"
#include "platform/DataSet.h"

#include <QByteArray>
#include <QHash>
#include <QPointer>
#include <QVarLengthArray>
#include <functional>
#include <memory>
#include <vector>

namespace qz {

class SqlQuery;
class ColumnLimits;
struct ColumnLimit;
class TDataSource;

class TADOQuery : public TDataSet {
    Q_OBJECT
    Q_PROPERTY(QObject *Connection READ connectionObject WRITE setConnectionObject)
    Q_PROPERTY(QString SQLText READ SQLText WRITE setSQLText)
    Q_PROPERTY(QString Sort READ Sort WRITE setSort)
    Q_PROPERTY(QObject *DataSource READ dataSourceObject WRITE setDataSourceObject)

public:
    explicit TADOQuery(QObject *owner = nullptr);
    ~TADOQuery() override;

    TADOConnection *Connection() const { return m_connection; }
    // Closes the query first when it is open.
    void setConnection(TADOConnection *connection);
    // The SQL text; changing it closes the query and reads its parameters.
    TSQLStrings &SQL() { return m_sql; }
    QString SQLText() const { return m_sql.Text(); }
    void setSQLText(const QString &text) { m_sql.setText(text); }
    TParameters &Parameters() { return m_params; }

    // Master rows: the parameters named like a field of the data source's
    // data set take its values, and the query reads again when it scrolls.
    TDataSource *DataSource() const;
    void setDataSource(TDataSource *source);
    TDataSource *MasterDataSource() const override { return DataSource(); }

    // "Field ASC, Other DESC": orders the rows read (nulls first).
    QString Sort() const { return m_sort; }
    void setSort(const QString &sort);

    // Runs a statement that returns no rows; returns the rows it changed.
    int ExecSQL();
    int RowsAffected() const { return m_rowsAffected; }
    // Reads the result again, staying on the same row number where it can
    // (Close and Open, with their events). Refresh reads the rows again
    // without closing.
    void Requery();
    void setFiltered(bool on) override;

    // The value of a data field in row `row` (0-based, as RecordCount counts
    // them), read without moving the cursor: a null for a field that is not
    // read from the result.
    QVariant ValueAt(int row, const TField *field) const;

    // The table edited rows are written to; empty (with the reason from
    // UpdateRefusal) when the result is not read from one table.
    QString UpdateTable();
    QString UpdateRefusal();

protected:
    void InternalOpen() override;
    void InternalClose() override;
    void InternalFirst() override;
    void InternalLast() override;
    TGetResult GetRecord(TRecordBuffer &buffer, TGetMode mode, bool doCheck) override;
    void InternalSetToRecord(const TRecordBuffer &buffer) override;
    void InternalPost() override;
    bool PostedRecordIsActive() const override { return m_postedAsActive; }
    void InternalDelete() override;
    void InternalRefresh() override;
    int GetRecordCount() const override;
    TBookmark BookmarkOf(const TRecordBuffer &buffer) const override;
    void InternalGotoBookmark(const TBookmark &bookmark) override;
    bool BookmarkValid(const TBookmark &bookmark) const override;
    int CompareBookmarks(const TBookmark &a, const TBookmark &b) const override;
    QByteArray BookmarkIdentity(const TBookmark &bookmark) const override;
    bool GetRowRecord(int row, TRecordBuffer &buffer) const override;
    int CurrentRow() const override;
    void SetCurrentRow(int row) override;

private:
    // Where and how an edited row is written.
    struct UpdateTarget {
        bool resolved = false;
        QString table;            // quoted, ready for the statement
        QString refusal;          // why the result cannot be written
        QVector<QString> column;  // per data slot: its quoted column, empty when none
        QVector<int> keySlots;    // the table's key, when all of it is in the result
        const ColumnLimits *limits = nullptr; // the table's, looked up once for a run of posts
        QVector<const ColumnLimit *> limit;   // per data slot: its column's, null when it has none
    };
    class MasterLink;
    friend class MasterLink;
    friend class TADOConnection;

    // While the connection is closed for a while (CloseKeepingDataSets):
    // the rows stay, what belonged to the connection goes; then the rows
    // are read again, back on the row that was current.
    void holdRows();
    void readRowsAgain();

    QObject *connectionObject() const;
    void setConnectionObject(QObject *o);
    QObject *dataSourceObject() const;
    void setDataSourceObject(QObject *o);
    void sqlChanged();
    // Runs the statement and reads its columns and all its rows.
    void readResult(QList<ResultColumn> &columns, AdoRowStore &rows);
    void masterChanged();
    void takeMasterValues();
    QVariantList boundValues();

    // Rows in view order (the filter applied), and the conversions by slot.
    bool filterActive() const;
    int viewCount() const;
    int rowIndexAt(int view) const;
    int viewOfRow(int rowIndex) const;
    int findRowIndex(qint64 id, int hint) const;
    void invalidateView() { m_viewValid = false; }
    void ensureView() const;
    void ensureSlotTypes() const;
    void fillBuffer(TRecordBuffer &buffer, int view) const;
    void fillBufferFromRow(TRecordBuffer &buffer, int rowIndex, int view) const;
    QVariant convertedValue(int rowIndex, int slot) const;
    // Whether `value` equals the stored value of a slot of a row.
    bool sameAsStored(int rowIndex, int slot, const QVariant &value) const;
    // The data field of a slot.
    const TField *dataField(int slot) const;
    // A value to write into a slot's base column; ValueRefused when that
    // column cannot hold it on both engines.
    QVariant writableValue(int slot, const QVariant &value) const;
    void applySort();

    // Writing back (AdoQueryWrite.cpp).
    const UpdateTarget &updateTarget();
    void writeInsert(QVector<QVariant> &values);
    // Writes the edited row; `kept` gets, per data slot, whether the row
    // store already holds its value as it is (the post need not store it).
    void writeUpdate(int rowIndex, std::vector<char> &kept);
    bool rowInStoredForm(int rowIndex) const;
    void writeDelete(int rowIndex);
    // What finds the stored row: the key, or every comparable column. Its
    // values go to `values`, a letter per slot (null or not) to `shape`.
    QVector<int> conditionSlots() const;
    // A write's shape: a letter for its kind, then one per slot (see writeUpdate).
    using WriteShape = QVarLengthArray<char, 64>;
    void rowCondition(int rowIndex, QVariantList &values, WriteShape &shape) const;
    QString conditionText(const WriteShape &shape) const;
    bool byKey() const { return !m_target.keySlots.isEmpty(); }
    // Runs a write that must change exactly one row.
    void execOneRow(SqlQuery &statement, const QVariantList &values, bool deleting);
    // The prepared statement of a shape; `text` makes its text the first time.
    template <typename MakeText>
    SqlQuery &statement(const WriteShape &shape, const MakeText &text);
    QStringList fieldNames(const QList<ResultColumn> &columns);

    QPointer<TADOConnection> m_connection;
    TSQLStrings m_sql;
    ParsedSql m_parsed;
    TParameters m_params;
    std::unique_ptr<MasterLink> m_masterLink;
    QString m_sort;
    int m_rowsAffected = -1;
    bool m_filterChanging = false;

    QList<ResultColumn> m_columns;
    // The fields' names for the columns of a statement (see fieldNames).
    QString m_namedFor;
    QStringList m_namedColumns, m_fieldNames;
    AdoRowStore m_rows; // as the driver gave the values, or as posted
    int m_pos = -1; // view position of the cursor
    mutable std::vector<int> m_view;
    mutable bool m_viewValid = false;
    mutable QVector<TFieldType> m_slotTypes;
    mutable QVector<int> m_slotForms; // storedFormId of each slot's type
    UpdateTarget m_target;
    QHash<QByteArray, std::shared_ptr<SqlQuery>> m_statements;
    QByteArray m_lastShape; // the shape of the statement last used, and it
    SqlQuery *m_lastStatement = nullptr;
    std::vector<char> m_keptSlots; // see writeUpdate
    bool m_postedAsActive = false;  // see PostedRecordIsActive
    QVector<QVariant> m_heldRow;    // the current row's data values, see holdRows
};

} // namespace qz
