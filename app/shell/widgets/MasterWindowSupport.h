#pragma once

#include "app/shell/BoundStatement.h"

#include <QList>
#include <QString>
#include <exception>

class QFormLayout;
class QWidget;

namespace qz {

class TADOQuery;
class TDataSource;
class TQZColumn;
class TQZDBEDIT;
class TQZDBGrid;
class TQZADOQuery;

// What the master windows of the stock and customer modules share: their grids, queries,
// layout files and error reports.

struct GridColumnDef {
    QString field;
    QString title;
    bool visible = true;
};

// A read-only data grid named `name` over `source` with these columns.
TQZDBGrid *makeDataGrid(QWidget *parent, const QString &name, TDataSource *source, const QList<GridColumnDef> &columns);

// A query on the account set (the program's data module).
TQZADOQuery *makeAccountQuery(QObject *owner);
// Runs a statement with its values on the query (closed first, opened after).
void openStatement(TADOQuery &query, const BoundStatement &statement);

// The list windows' title click: orders the column's data set by its field,
// ascending and descending in turn (the direction kept in the field's Tag).
void sortByColumn(TQZColumn *column);

// Each data grid of the window to or from caption + grid name + suffix in
// the program folder; a missing file leaves the grid as designed.
void loadGridLayouts(QWidget *window, const QString &caption, const QString &suffix = QStringLiteral(".dbg"));
void saveGridLayouts(QWidget *window, const QString &caption, const QString &suffix = QStringLiteral(".dbg"));

// A data edit with its label as a row of a form (the label names the edit).
TQZDBEDIT *addFieldRow(QFormLayout *form, const QString &label, TDataSource *source, const QString &field);

// Shows an error of the database or a data set as the application does.
void showDataError(const std::exception &e);

} // namespace qz
