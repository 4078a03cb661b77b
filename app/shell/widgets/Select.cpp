/*
 * Fills a list from an SQL query and writes the chosen row into a data field or a line edit. The
 * free functions at the end turn a name into a query, return quietly when there is none, and hand
 * a dialog to runList, which loads the rows, sets the target and runs it modally. A double click
 * and Enter both end in chooseCurrent. The column titles of a query are more than captions: the
 * companion values are found by them, so renaming a column changes what gets filled.
 */
#include "app/shell/widgets/Select.h"

#include "app/shell/LookupQueries.h"
#include "app/shell/DmData.h"
#include "platform/DataSet.h"
#include "platform/Database.h"
#include "platform/DbError.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/Money.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace qz {

TFrmAselect::TFrmAselect(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmAselect"));
    setWindowTitle(QStringLiteral("选择"));
    pnlleft()->hide();
    m_model = new QStandardItemModel(this);
    m_grid = new QTableView(client());
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->setModel(m_model);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list; it never moves the chosen row.
    m_grid->setTabKeyNavigation(false);
    m_grid->verticalHeader()->hide();
    auto *l = new QVBoxLayout(client());
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(m_grid);
    // m_companions is read at the click, not here, so a setWithCompanions call made after
    // construction still counts.
    connect(m_grid, &QTableView::doubleClicked, this, [this] {
        if (rowCount() > 0)
            chooseCurrent(m_companions);
    });
}

// The model is touched only after the query has run, so a DbError from exec leaves the previous
// rows in place.
void TFrmAselect::setQuery(const QString &sql)
{
    Database &db = AccountDatabase();
    SqlQuery q(db, sql);
    q.exec();
    const QSqlRecord rec = q.raw().record();
    // clear() drops the header labels together with the rows, so the titles have to be set again
    // after it.
    m_model->clear();
    QStringList titles;
    for (int c = 0; c < rec.count(); ++c)
        titles << rec.fieldName(c);
    m_model->setHorizontalHeaderLabels(titles);
    while (q.next()) {
        QList<QStandardItem *> row;
        for (int c = 0; c < rec.count(); ++c) {
            auto *item = new QStandardItem(q.value(c).toString());
            // The item shows the text, while UserRole keeps the value as the query gave it; a data
            // field receives that value, not the text.
            item->setData(q.value(c), Qt::UserRole);
            row << item;
        }
        m_model->appendRow(row);
    }
    m_grid->horizontalHeader()->setVisible(lookupShowsTitles(sql));
    // Makes the first row current, so that Enter works at once.
    if (rowCount() > 0)
        selectRow(0);
}

int TFrmAselect::rowCount() const
{
    return m_model->rowCount();
}

void TFrmAselect::selectRow(int row)
{
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

// The value under the column called title, compared without case; a null QVariant when the query
// has no such column.
QVariant TFrmAselect::cell(int row, const QString &title) const
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        if (m_model->horizontalHeaderItem(c)->text().compare(title, Qt::CaseInsensitive) == 0)
            return m_model->item(row, c)->data(Qt::UserRole);
    return {};
}

// Needs at least one row, since item(row, 0) is null in an empty list; both callers here check
// rowCount first. Without a current row the first one is taken.
void TFrmAselect::chooseCurrent(bool withCompanions)
{
    const int row = m_grid->currentIndex().isValid() ? m_grid->currentIndex().row() : 0;
    const QVariant first = m_model->item(row, 0)->data(Qt::UserRole);
    if (m_edit) {
        m_edit->setText(first.toString());
    } else if (m_field) {
        TDataSet *ds = m_field->DataSet();
        // A data set already in edit or insert state is left as it is, so a pending new row is not
        // disturbed.
        if (ds && ds->State() != TDataSetState::dsEdit && ds->State() != TDataSetState::dsInsert)
            ds->Edit();
        m_field->setValue(first);
        if (withCompanions && ds) {
            auto set = [ds](const QString &field, const QVariant &v) {
                if (TField *f = ds->FieldByName(field))
                    f->setValue(v);
            };
            // The field's own name decides which companions are filled. For ItemName, the first
            // column is written above, then ItemCode and ItemName are set from 材料编号 and 材料名称, so
            // the titled column has the last word. A missing column sets its companion to null.
            const QString name = m_field->FieldName().toLower();
            if (name == QLatin1String("itemcode") || name == QLatin1String("itemname")) {
                set(QStringLiteral("ItemCode"), cell(row, QStringLiteral("材料编号")));
                set(QStringLiteral("ItemName"), cell(row, QStringLiteral("材料名称")));
            } else if (name == QLatin1String("sitemcode") || name == QLatin1String("sitemname")) {
                set(QStringLiteral("SItemCode"), cell(row, QStringLiteral("项目编号")));
                set(QStringLiteral("SItemName"), cell(row, QStringLiteral("项目名称")));
                set(QStringLiteral("TimeAmount"),
                    QVariant::fromValue(Money::fromVariant(cell(row, QStringLiteral("工时费")))));
            } else if (name == QLatin1String("vin")) {
                set(QStringLiteral("Vin"), cell(row, QStringLiteral("车号")));
                set(QStringLiteral("Model"), cell(row, QStringLiteral("车型")));
                set(QStringLiteral("Driver"), cell(row, QStringLiteral("司机")));
            }
        }
    }
    accept();
}

bool TFrmAselect::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event)) {
        if (rowCount() > 0)
            chooseCurrent(false);
        else
            reject();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

TFrmAselectName::TFrmAselectName(QWidget *parent) : TFrmAselect(parent)
{
    setObjectName(QStringLiteral("FrmAselectName"));
    setWithCompanions(false);
}

namespace {

// Target is TField or QLineEdit pointer, which picks the setTarget overload. When the query fails,
// the message is shown and the list never opens.
template <typename Target> void runList(TFrmAselect &dlg, const QString &sql, Target target)
{
    try {
        dlg.setQuery(sql);
    } catch (const DbError &e) {
        error(QStringLiteral("提示"), e.message());
        return;
    }
    dlg.setTarget(target);
    dlg.exec();
}

} // namespace

void ShowFieldLookup(TField *field)
{
    if (!field)
        return;
    const QString dsName = field->DataSet() ? field->DataSet()->objectName() : QString();
    const QString sql = fieldLookupQuery(field->FieldName(), dsName);
    if (sql.isEmpty())
        return;
    TFrmAselect dlg;
    runList(dlg, sql, field);
}

void ShowEditLookup(const QString &fieldName, QLineEdit *edit)
{
    const QString sql = editLookupQuery(fieldName);
    if (sql.isEmpty() || !edit)
        return;
    TFrmAselect dlg;
    runList(dlg, sql, edit);
}

void SelectStaffName(const QString &kind, TField *field)
{
    const QString sql = staffLookupQuery(kind);
    if (sql.isEmpty() || !field)
        return;
    TFrmAselectName dlg;
    runList(dlg, sql, field);
}

} // namespace qz
