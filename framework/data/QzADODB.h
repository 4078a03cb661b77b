#pragma once

// The framework's query and its data-access operations: TQZADOQuery is the
// platform query with money shown as "0.00" after open and field labels
// from the data dictionary; the text helpers; and the operations that run
// on a framework data module (QzDataModule.h).

#include "platform/AdoQuery.h"

#include <QString>
#include <QVariant>
#include <functional>

namespace qz {

class TdmDatabase;

using TQZGetTextEvent = std::function<void(TField *field, QString &text, bool displayText)>;

class TQZADOQuery : public TADOQuery {
    Q_OBJECT
    Q_PROPERTY(QString DictTableName READ DictTableName WRITE setDictTableName)
    Q_PROPERTY(bool RefreshField READ RefreshField WRITE setRefreshField)

public:
    explicit TQZADOQuery(QObject *owner = nullptr);

    // The data-dictionary table (tDictDlt.TableName) describing the fields.
    QString DictTableName() const { return m_dictTableName; }
    void setDictTableName(const QString &name) { m_dictTableName = name; }
    // Always reads false; writing any value refreshes the field labels
    // from the dictionary when DictTableName is set and the query is open.
    bool RefreshField() const { return false; }
    void setRefreshField(bool);

    // Kept with the query for the windows; the query itself never calls it.
    TQZGetTextEvent OnQZGetText;

protected:
    // The base's after-open step first (its AfterOpen event), then every
    // money field shows two decimals.
    void DoAfterOpen() override;

private:
    void refreshLabels();
    QString m_dictTableName;
};

// Whether `item` equals one of the comma-separated entries of `list`,
// without regard to case and without trimming.
bool IsInCommaList(const QString &list, const QString &item);

// `text` with every occurrence of `search` (found without regard to case)
// replaced. The search starts again from the beginning after each
// replacement; where that would never end (the replacement holds the
// search text) the text is replaced in one pass from left to right.
QString ReplaceAllText(const QString &text, const QString &search, const QString &replacement);

// Runs `sql` (its values bound) on a connection: an empty result leaves
// `result` untouched and returns 0; one column puts the first row's value
// into `result`, several put the first row's values into a list; the
// column count is returned. A failure shows the error text, a blank and the
// statement, and returns -1 (never taken for an empty result).
int GetSQLValue(TADOConnection *connection, const QString &sql, QVariant &result, const QVariantList &values = {});
// The same on the framework data module's system (flag true) or business
// connection; -1 when there is no such module.
int GetSQLValue(const QString &sql, QVariant &result, bool useSystemConnection, const QVariantList &values = {});

// Replaces table `tableName` of the connection by one with a column per
// field of `source` (text, numbers as money, yes/no, date-time, memo,
// picture; other kinds are left out) and copies every record into it, in
// one transaction. The name must be a plain identifier.
void CopyDataSetToSQLTable(TADOConnection *connection, TDataSet *source, const QString &tableName);
// The same on the framework data module's business connection.
void CopyDataSetToSQLTable(TDataSet *source, const QString &tableName);

// Transactions of a framework data module's business connection. Starting
// one while one is open is refused (it never commits someone else's work).
void StartTrans(TdmDatabase *module);
void CommitTrans(TdmDatabase *module);
// Rolls back when a transaction is open.
void RollbackTrans(TdmDatabase *module);

} // namespace qz
