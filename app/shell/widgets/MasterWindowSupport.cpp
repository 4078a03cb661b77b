/*
 * Free functions, without state of their own, that the data windows build on. makeAccountQuery
 * gives a query its connection, openStatement runs a statement on it, and makeDataGrid shows the
 * rows of a data source, which sortByColumn reorders. The two layout functions agree on one file
 * name per grid and report failures through showDataError.
 */
#include "app/shell/widgets/MasterWindowSupport.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/DataSetTypes.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFile>
#include <QFormLayout>
#include <QLabel>

namespace qz {

TQZDBGrid *makeDataGrid(QWidget *parent, const QString &name, TDataSource *source, const QList<GridColumnDef> &columns)
{
    auto *grid = new TQZDBGrid(parent);
    // The name becomes part of the grid's layout file name, so renaming a grid loses touch with
    // layouts already kept.
    grid->setObjectName(name);
    grid->SetReadOnly(true);
    grid->Columns()->BeginUpdate();
    for (const GridColumnDef &def : columns) {
        TQZColumn *c = grid->Columns()->Add();
        c->SetFieldName(def.field);
        c->Title()->SetCaption(def.title);
        c->SetVisible(def.visible);
    }
    grid->Columns()->EndUpdate();
    grid->SetDataSource(source);
    return grid;
}

TQZADOQuery *makeAccountQuery(QObject *owner)
{
    auto *q = new TQZADOQuery(owner);
    // Without a data module the query is returned with no connection set.
    if (TdmdataUnit *dm = dmdataUnit())
        q->setConnection(dm->ADOConnection);
    return q;
}

void openStatement(TADOQuery &query, const BoundStatement &statement)
{
    query.Close();
    query.setSQLText(statement.sql);
    // Values go to the parameters by position and the shorter list ends the loop: with three
    // values and two parameters the third value is left out.
    for (int i = 0; i < statement.values.size() && i < query.Parameters().Count(); ++i)
        query.Parameters()[i].setValue(statement.values.at(i));
    query.Open();
}

void sortByColumn(TQZColumn *column)
{
    // No column, no field or a data set of another class leaves the order as it is.
    TField *field = column ? column->GetField() : nullptr;
    auto *query = field ? qobject_cast<TADOQuery *>(field->DataSet()) : nullptr;
    if (!query)
        return;
    // Tag 1 means the last click sorted ascending. From Tag 0 the first click sorts ASC and stores
    // 1, the second sorts DESC and stores 0, the third is ASC again.
    const bool ascending = field->Tag() != 1;
    query->setSort(field->FieldName() + (ascending ? QStringLiteral(" ASC") : QStringLiteral(" DESC")));
    // The fields may be made anew by the sort: find the one of that name.
    if (TField *now = query->FindField(column->FieldName()))
        now->setTag(ascending ? 1 : 0);
}

void loadGridLayouts(QWidget *window, const QString &caption, const QString &suffix)
{
    for (TQZDBGrid *grid : window->findChildren<TQZDBGrid *>()) {
        const QString file = AppFilePath(caption + grid->objectName() + suffix);
        if (!QFile::exists(file))
            continue;
        // Caught inside the loop, so one unreadable file does not keep the other grids from
        // loading.
        try {
            grid->Columns()->LoadFromFile(file);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
}

void saveGridLayouts(QWidget *window, const QString &caption, const QString &suffix)
{
    for (TQZDBGrid *grid : window->findChildren<TQZDBGrid *>()) {
        try {
            // Caption and suffix must be the ones given to loadGridLayouts, or the file is not
            // found again.
            grid->Columns()->SaveToFile(AppFilePath(caption + grid->objectName() + suffix));
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
}

TQZDBEDIT *addFieldRow(QFormLayout *form, const QString &label, TDataSource *source, const QString &field)
{
    // The form must already be set on a widget, since that widget becomes the edit's parent.
    auto *edit = new TQZDBEDIT(form->parentWidget());
    edit->setObjectName(QStringLiteral("edt") + field);
    edit->SetDataSource(source);
    edit->SetDataField(field);
    form->addRow(label, edit);
    return edit;
}

// Catch by reference before calling this: the casts look at the exception's real type, which a
// copy to std::exception would lose.
void showDataError(const std::exception &e)
{
    // A server out of reach, or one refusing the login, is told as such.
    if (const auto *db = dynamic_cast<const DbError *>(&e); db && !appSession().server.isEmbedded() &&
                                                            (db->kind() == DbError::Kind::Connection ||
                                                             db->kind() == DbError::Kind::Permission)) {
        ShowServerFailure(*db);
        return;
    }
    QString text;
    if (const auto *db = dynamic_cast<const EDatabaseError *>(&e))
        text = db->message();
    else
        text = QString::fromUtf8(e.what());
    showMessage(QString(), text, MsgKind::Error, MsgOk);
}

} // namespace qz
