/*
 * Edits and lists master records made of one head row and one or more line tables, with a
 * LineMasterKind supplying the table names, code column and messages. The editor copies the stored
 * rows into memory tables, lets field rules and pickers change them there, and writes head and
 * lines back together through LineMasterStore in one transaction. OldCode links these steps: it
 * selects what is loaded, tells the store which record is being replaced, and follows the code
 * after a save. The list shows heads above and reopens the line queries as the current head
 * changes. The concrete windows supply only captions, columns and a kind.
 */
#include "app/front/widgets/LineMasterWindows.h"

#include "app/front/LineMasters.h"
#include "app/front/widgets/ServiceItemWindows.h"
#include "app/front/widgets/ServicePickers.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/QZFind.h"
#include "app/stock/MasterError.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/stock/widgets/MaterialWindows.h"
#include "app/stock/widgets/SelectStock.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QKeyEvent>
#include <QLabel>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

// Takes a snapshot of the dataset's current row, keyed by field name, so the caller must place the
// cursor first.
DocumentRecord recordOf(TDataSet *ds)
{
    DocumentRecord r;
    for (TField *f : ds->Fields())
        r.set(f->FieldName(), f->Value());
    return r;
}

// One filled field is enough to make the row count as a line, even if its item code is still
// empty.
bool isBlankRecord(TDataSet *ds)
{
    for (TField *f : ds->Fields())
        if (!DocumentRecord::isEmptyValue(f->Value()))
            return false;
    return true;
}

// Called before rows are read for saving, since a row still being typed isn't posted yet. Does
// nothing when no edit is open.
void postPendingEdit(TDataSet *ds)
{
    if (!isEditState(ds->State()))
        return;
    // The grid's empty new row is no line.
    if (ds->State() == TDataSetState::dsInsert && isBlankRecord(ds))
        ds->Cancel();
    else
        ds->Post();
}

} // namespace

// ------------------------------------------------------------------ editor

LineMasterEditor::LineMasterEditor(const LineMasterKind &kind, const QString &caption, const QList<Column> &headFields,
                                   const QList<Grid> &grids, QWidget *parent)
    : THeadLinesEditor(caption, parent), m_kind(kind), m_gridDefs(grids)
{
    setWindowState(windowState() | Qt::WindowMaximized);
    legend()->hide();
    // Head fields are bound to the head source by name, so each name has to be a column of the
    // kind's head table.
    for (const Column &c : headFields)
        addFieldRow(headForm(), QString::fromUtf8(c.title), headSource(), QString::fromLatin1(c.field));

    BtnSaveAdd()->setText(QStringLiteral("保存增加(F2)"));
    BtnSaveExit()->setText(QStringLiteral("保存退出(F3)"));
    BtnPrint()->setText(QStringLiteral("打印(F9)"));
    BtnCancel()->setText(QStringLiteral("退出(Esc)"));
    // 打印 prints the merged lines with its right; 退出 asks first.
    disconnect(BtnPrint(), &QPushButton::clicked, nullptr, nullptr);
    // The disconnect before this drops every slot on the button's click, including those the base
    // class made; without it both actions would run.
    connect(BtnPrint(), &QPushButton::clicked, this, [this] { PrintClick(); });
    disconnect(BtnCancel(), &QPushButton::clicked, nullptr, nullptr);
    connect(BtnCancel(), &QPushButton::clicked, this, [this] {
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
    });

    // The position in grids is the index shared by m_lines, m_grids and m_gridDefs, so the three
    // lists must grow together. It isn't the index in the kind's lines; kindLine gives that.
    for (int i = 0; i < grids.size(); ++i) {
        // The first line table and grid are the editor's own.
        TQzMemTable *table = i == 0 ? THeadLinesEditor::lines() : new TQzMemTable(this);
        TQZDBGrid *grid = i == 0 ? THeadLinesEditor::grid() : new TQZDBGrid(content());
        m_lines << table;
        if (i > 0) {
            auto *source = new TDataSource(this);
            source->setDataSet(table);
            grid->SetDataSource(source);
            // The cast relies on the base editor's content area having a QVBoxLayout. A different
            // layout there would make this call invalid.
            static_cast<QVBoxLayout *>(content()->layout())->addWidget(grid, 1);
        }
        grid->setObjectName(QString::fromLatin1(grids[i].name));
        grid->Columns()->BeginUpdate();
        for (int c = 0; c < grids[i].columns.size(); ++c) {
            TQZColumn *col = grid->Columns()->Add();
            col->SetFieldName(QString::fromLatin1(grids[i].columns[c].field));
            col->Title()->SetCaption(QString::fromUtf8(grids[i].columns[c].title));
            // The first column given for a grid is the one with the picker button, so the item
            // code belongs first in the column list.
            if (c == 0)
                col->SetButtonStyle(TQZColumn::cbsEllipsis);
        }
        grid->Columns()->EndUpdate();
        // i is captured by value, so each grid keeps its own index after the loop ends.
        grid->OnEditButtonClick = [this, i](QObject *) { pickInto(i); };
        grid->OnDblClick = [this, i](QObject *) { pickInto(i); };
        m_grids << grid;
    }
}

LineMasterEditor::~LineMasterEditor() = default;

// Gives a memory table the columns of its SQL table by opening a query that can return no row. An
// open table is left alone, so its fields, and the rules bound to them, survive later loads.
void LineMasterEditor::buildTable(TQzMemTable *table, const QString &sqlTable)
{
    if (table->Active())
        return;
    TQZADOQuery *shape = makeAccountQuery(this);
    openStatement(*shape, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(sqlTable), {}});
    shape->Close();
    table->CopyStructure(shape);
    table->Open();
    delete shape;
}

// Replaces the table's rows with those stored under OldCode. An empty code leaves the table open
// and empty, which LoadRecord takes as a new record.
void LineMasterEditor::fillTable(TQzMemTable *table, const QString &sqlTable)
{
    buildTable(table, sqlTable);
    table->EmptyTable();
    if (OldCode.trimmed().isEmpty())
        return;
    TQZADOQuery *rows = makeAccountQuery(this);
    // Only line tables are sorted by ItemIndex and ID; the head query gets no ORDER BY.
    const bool lines = sqlTable != m_kind.headTable;
    openStatement(*rows, {QStringLiteral("SELECT * FROM %1").arg(sqlTable) +
                              QStringLiteral(" WHERE %1").arg(AccountDatabase().dialect().equalsNoCase(m_kind.codeColumn, QStringLiteral("?"))) +
                              (lines ? QStringLiteral(" ORDER BY ItemIndex, ID") : QString()),
                          {OldCode.trimmed()}});
    for (rows->First(); !rows->Eof(); rows->Next()) {
        table->Append();
        // Values are matched by field name, and a column without a counterpart in the memory table
        // is passed over.
        for (TField *f : rows->Fields())
            if (TField *to = table->FindField(f->FieldName()))
                to->setValue(f->Value());
        table->Post();
    }
    delete rows;
}

// Reloads everything from the database and drops what was typed. m_loading is up meanwhile, so the
// field rules neither look up codes nor ask questions. It is lowered after the catch, so a failed
// load doesn't leave the rules switched off.
void LineMasterEditor::LoadRecord()
{
    m_loading = true;
    try {
        // Open edits are cancelled before the tables are emptied and refilled, so a half-typed row
        // isn't carried into the loaded record.
        for (TQzMemTable *t : m_lines)
            if (isEditState(t->State()))
                t->Cancel();
        if (isEditState(head()->State()))
            head()->Cancel();
        fillUnitList();
        fillTable(head(), m_kind.headTable);
        for (int i = 0; i < m_lines.size(); ++i)
            fillTable(m_lines[i], m_kind.lines.at(m_gridDefs[i].kindLine).table);
        // Rules can be bound only now, because the fields come into being when fillTable builds
        // the structure. Grid index -1 stands for the head.
        bindRules(head(), -1);
        for (int i = 0; i < m_lines.size(); ++i)
            bindRules(m_lines[i], i);
        if (head()->IsEmpty())
            head()->Append();
        else
            head()->Edit();
    } catch (const std::exception &e) {
        showDataError(e);
    }
    m_loading = false;
}

// Reads the units anew on each load. It runs before the tables are filled and inside LoadRecord's
// try, so an error here ends the load. The quick item set editor has no UnitCode column, so there
// the list goes nowhere.
void LineMasterEditor::fillUnitList()
{
    QStringList units;
    SqlQuery q(AccountDatabase(), QStringLiteral("SELECT DISTINCT UnitCode FROM t_Stock WHERE UnitCode IS NOT NULL ORDER BY UnitCode"));
    q.exec();
    while (q.next())
        units << q.value(0).toString();
    for (TQZDBGrid *grid : m_grids)
        for (int i = 0; i < grid->Columns()->Count(); ++i)
            if (TQZColumn *c = grid->Columns()->GetColumn(i); sameCode(c->FieldName(), QStringLiteral("UnitCode")))
                c->SetPickList(units);
}

// Attaches the typing rules. In the head only the code field gets one; in a line table every field
// does, and the item code field also looks up its item.
void LineMasterEditor::bindRules(TQzMemTable *table, int grid)
{
    for (TField *f : table->Fields()) {
        const QString name = f->FieldName();
        if (grid < 0) {
            if (!sameCode(name, m_kind.codeColumn))
                continue;
            f->OnSetText = [this](TField *field, const QString &text) {
                field->setAsString(text);
                if (m_loading)
                    return;
                LineMasterStore store(AccountDatabase(), m_kind);
                try {
                    // Typing the code of another stored record switches the editor to that record.
                    // OldCode changes at once, while the reload waits for the event loop.
                    if (store.isOtherStored(text, OldCode)) {
                        showMessage(QString(), m_kind.existsMessage, MsgKind::Information, MsgOk);
                        OldCode = text.trimmed();
                        // Loaded once the edit has let go of the field.
                        QTimer::singleShot(0, this, [this] { LoadRecord(); });
                    }
                } catch (const std::exception &e) {
                    showDataError(e);
                }
            };
            continue;
        }
        // The grid index goes through kindLine to find the item column. In the package editor grid
        // 0 has kindLine 1, so the services grid takes its item column from the kind's second line
        // table.
        const QString itemColumn = m_kind.lines.at(m_gridDefs[grid].kindLine).itemColumn;
        const bool isItem = sameCode(name, itemColumn);
        const bool isText = f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftWideString;
        f->OnSetText = [this, grid, isItem, isText](TField *field, const QString &text) {
            // Only string fields are trimmed; text for numbers and other types is passed on as
            // typed.
            field->setAsString(isText ? text.trimmed() : text);
            if (isItem && !m_loading)
                lineCodeTyped(grid, field, text.trimmed());
        };
    }
}

// Fills a line from the item with this code, found among service items or stock rows according to
// the grid's picker. Returns false with the line untouched when there is no such item.
bool LineMasterEditor::copyIntoLine(int grid, TDataSet *line, const QString &code)
{
    Database &db = AccountDatabase();
    const DocumentRecord source = m_gridDefs[grid].picker == LinePicker::ServiceItems
                                      ? LineSources::serviceItem(db, code)
                                      : LineSources::firstStockRow(db, code);
    if (source.names().isEmpty())
        return false;
    // Only fields with the same name on both sides are copied; other fields of the line keep their
    // values.
    for (TField *f : line->Fields())
        if (source.has(f->FieldName()))
            f->setValue(source.valueIfSet(f->FieldName()));
    return true;
}

// Runs after the code is already in the field. A known code fills the line, and an unknown one
// leads to the offer to create the item.
void LineMasterEditor::lineCodeTyped(int grid, TField *field, const QString &code)
{
    TDataSet *line = field->DataSet();
    try {
        // An empty code ends here too, so clearing the field asks nothing and leaves the rest of
        // the line as it was.
        if (code.isEmpty() || copyIntoLine(grid, line, code))
            return;
        if (!askOkCancel(QStringLiteral("提示"), QStringLiteral("编号") + code + QStringLiteral("不存在，是否现在增加！"), false)) {
            // Declining empties the code again. Lacking the right to add, by contrast, returns
            // below with the typed code still in the line.
            field->setAsString(QString());
            return;
        }
        if (m_gridDefs[grid].picker == LinePicker::ServiceItems) {
            if (!CheckShellRight(QStringLiteral("美容项目"), QStringLiteral("增加")))
                return;
            TFrmAServiceItemEdit editor(this);
            editor.editNew(nullptr, code);
            editor.exec();
        } else {
            if (!CheckShellRight(QStringLiteral("库存管理"), QStringLiteral("新增材料")))
                return;
            TFrmAMaterialEdit editor(this);
            editor.editRecord(nullptr, 1);
            // The service item editor takes the code as an argument, while this one gets it
            // written into its dataset before it is shown.
            if (TDataSet *ds = editor.dataSet())
                if (TField *f = ds->FindField(QStringLiteral("ItemCode")))
                    f->setAsString(code);
            editor.exec();
        }
        // A second lookup brings in the new item's fields. If nothing was stored under the code,
        // the line stays as typed.
        copyIntoLine(grid, line, code);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Opens the picker that matches the grid, starting from the text of the selected cell, whichever
// column that is. The picker is given the line table itself to work on.
void LineMasterEditor::pickInto(int grid)
{
    TQzMemTable *table = m_lines.at(grid);
    const QString text = m_grids.at(grid)->SelectedField() ? m_grids.at(grid)->SelectedField()->AsString() : QString();
    if (m_gridDefs[grid].picker == LinePicker::ServiceItems)
        SelectServiceItems(table, text, this);
    else
        SelectStockItems(table, text, QString(), this);
}

// Collects head and lines from the memory tables and stores them in one unit, so an error leaves
// no half-written record. Returns true only for the outcome Saved.
bool LineMasterEditor::SaveRecord()
{
    Database &db = AccountDatabase();
    try {
        postPendingEdit(head());
        QList<QList<DocumentRecord>> lines;
        // The store expects one list for each line table of the kind, in the kind's order, so
        // empty lists are set up first. For packages grid 0 then fills lines[1] and grid 1 fills
        // lines[0].
        for (int s = 0; s < m_kind.lines.size(); ++s)
            lines << QList<DocumentRecord>{};
        for (int i = 0; i < m_lines.size(); ++i) {
            TQzMemTable *t = m_lines[i];
            postPendingEdit(t);
            for (t->First(); !t->Eof(); t->Next())
                lines[m_gridDefs[i].kindLine] << recordOf(t);
        }
        const DocumentRecord typed = recordOf(head());
        QString code;
        // A code missing or already there writes nothing: its empty unit commits.
        const auto outcome = runUnit(db, [&](Transaction &tx) {
            // Works on a local copy, so OldCode stays as it was if the unit throws.
            code = OldCode;
            return LineMasterStore(db, m_kind).save(tx, code, typed, lines);
        });
        OldCode = code;
        // The reload replaces the typed data with the record stored under the code just put into
        // OldCode. The save still counts as not done, and false is returned below.
        if (outcome == LineMasterStore::Outcome::OtherExists) {
            showMessage(QString(), m_kind.existsMessage, MsgKind::Information, MsgOk);
            LoadRecord();
        }
        if (outcome != LineMasterStore::Outcome::Saved) {
            // postPendingEdit closed the head's edit, so it is opened again for the user to go on
            // typing.
            head()->Edit();
            return false;
        }
    } catch (const MasterError &e) {
        // A MasterError carries a message meant for the user and is shown as information; other
        // failures go through saveFailureText as errors.
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return false;
    }
    return true;
}

// Works from the memory tables, so unsaved changes are printed as well. Only the first grid's
// lines are merged; a package's materials aren't passed on.
void LineMasterEditor::PrintClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("打印")))
        return;
    // The print table: the head's fields and the service lines' as "O_" fields.
    if (!m_print)
        m_print = new TQzMemTable(this);
    TdmdataUnit *dm = dmdataUnit();
    if (!dm || !dm->MergeDetailTables(head(), m_lines.value(0), m_print))
        return;
    PrintReport(windowTitle(), head(), m_lines.value(0), m_print);
}

// Returning true marks the key as handled, so F4 doesn't reach the base class.
bool LineMasterEditor::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F4: // 保存审核: nothing to approve here
        return true;
    case Qt::Key_F5:
    case Qt::Key_F6: {
        // F5 goes to the first grid and F6 to the second. With a single grid, F6 moves nothing but
        // is still consumed.
        const int i = event->key() == Qt::Key_F5 ? 0 : 1;
        if (i < m_grids.size()) {
            m_grids[i]->setFocus();
            m_grids[i]->SetSelectedIndex(0);
        }
        return true;
    }
    case Qt::Key_F9:
        PrintClick();
        return true;
    default:
        // F2, F3 and Esc: the editor's save and close.
        return THeadLinesEditor::FormKeyDown(event);
    }
}

// The number closing each grid entry is its place in the kind's line tables: services are shown
// first but are entry 1, and materials are entry 0.
TFrmAMultiTypeEdit::TFrmAMultiTypeEdit(QWidget *parent)
    : LineMasterEditor(LineMasterKind::packages(), QStringLiteral("服务套餐编辑"),
                       {{"MultiCode", "套餐编号"}, {"MultiName", "套餐名称"}, {"remark", "说明"}},
                       {{"dbgDetail1", LinePicker::ServiceItems,
                         {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}}, 1},
                        {"dbgDetail2", LinePicker::StockItems,
                         {{"ItemCode", "材料编号"}, {"ItemName", "材料名称"}, {"UnitCode", "单位"}, {"Qty", "数量"},
                          {"Price", "单价"}},
                         0}},
                       parent)
{
    setObjectName(QStringLiteral("FrmAMultiTypeEdit"));
}

TFrmASItemQsEdit::TFrmASItemQsEdit(QWidget *parent)
    : LineMasterEditor(LineMasterKind::itemSets(), QStringLiteral("快速美容项目"),
                       {{"SItemqsCode", "项目名称"}, {"remark", "说明"}},
                       {{"dbgDetail1", LinePicker::ServiceItems,
                         {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}}, 0}},
                       parent)
{
    setObjectName(QStringLiteral("FrmASItemQsEdit"));
}

// -------------------------------------------------------------------- list

LineMasterList::LineMasterList(const LineMasterKind &kind, const QString &caption,
                               const QList<LineMasterEditor::Column> &columns,
                               const QList<QList<LineMasterEditor::Column>> &lineColumns, QWidget *parent)
    : TKeyedListWindow(QStringLiteral("Out"), parent), m_kind(kind)
{
    // m_kind is a reference, so the kind passed in has to outlive this window.
    setWindowTitle(caption);
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(body());
    auto *split = new QSplitter(Qt::Vertical, body());
    const auto defs = [](const QList<LineMasterEditor::Column> &cols) {
        QList<GridColumnDef> out;
        for (const auto &c : cols)
            out << GridColumnDef{QString::fromLatin1(c.field), QString::fromUtf8(c.title)};
        return out;
    };
    TQZDBGrid *main = makeDataGrid(split, QStringLiteral("DBGrid1"), m_source, defs(columns));
    main->OnDblClick = [this](QObject *) { BtnEditClick(); };
    main->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    // Line grids are named from DBGrid2 on, since DBGrid1 is the head grid. Line columns come in
    // the reverse of the kind's table order: with two tables, i = 0 maps to entry 1 and i = 1 to
    // entry 0.
    for (int i = 0; i < lineColumns.size(); ++i) {
        TQZADOQuery *q = makeAccountQuery(this);
        auto *source = new TDataSource(this);
        source->setDataSet(q);
        TQZDBGrid *lines = makeDataGrid(split, QStringLiteral("DBGrid%1").arg(i + 2), source, defs(lineColumns[i]));
        lines->SetReadOnly(false);
        // A line posted here is the current record's, numbered after its
        // stored lines; one without its item code is refused.
        const int kindLine = int(kind.lines.size()) - 1 - i;
        q->BeforePost = [this, kindLine](TDataSet *ds) {
            const LineTableDef &t = m_kind.lines.at(kindLine);
            TField *item = ds->FindField(t.itemColumn);
            const QString code = currentKey();
            // A missing head record is refused as well, since the line would have no code to
            // belong to.
            if (!item || item->AsString().trimmed().isEmpty() || code.isEmpty()) {
                showMessage(QString(), t.emptyMessage, MsgKind::Information, MsgOk);
                // The message has been shown already; the exception is what keeps the row from
                // being posted.
                throw EAbort();
            }
            // Only a new row gets the head's code and the next ItemIndex. A changed row keeps its
            // own, and with them its place in the order.
            if (ds->State() == TDataSetState::dsInsert) {
                ds->FindField(m_kind.codeColumn)->setAsString(code);
                ds->FindField(QStringLiteral("ItemIndex"))->setValue(LineMasterStore(AccountDatabase(), m_kind).nextItemIndex(kindLine, code));
            }
        };
        m_lineQueries << q;
    }
    layout->addWidget(split, 1);
    // Moving to another head row reopens every line query.
    m_query->AfterScroll = [this](TDataSet *) { openLines(); };

    addListTools();
}

// The condition is pasted straight after the table name, so it must be empty or start with a space
// and WHERE. Its values fill the placeholders in order.
void LineMasterList::openList(const QString &where, const QVariantList &values)
{
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM %1").arg(m_kind.headTable) + where +
                                     QStringLiteral(" ORDER BY %1").arg(m_kind.codeColumn),
                                 values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Runs after a failed open too, so the line grids are brought into step with whatever
    // currentKey returns then.
    openLines();
}

// Returns an empty string when the query is closed or has no rows. Callers use that as the sign
// that there is no current record.
QString LineMasterList::currentKey() const
{
    if (!m_query->Active() || m_query->IsEmpty())
        return QString();
    TField *f = m_query->FindField(m_kind.codeColumn);
    return f ? f->AsString() : QString();
}

// Uses the same reversed mapping as the constructor, and the two must stay alike, or a grid would
// show one table and check its rows against another. Each query has its own try, so one failing
// doesn't keep the next from opening.
void LineMasterList::openLines()
{
    const QString code = currentKey();
    for (int i = 0; i < m_lineQueries.size(); ++i) {
        try {
            openStatement(*m_lineQueries[i],
                          {QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY ItemIndex, ID")
                               .arg(m_kind.lines.at(m_kind.lines.size() - 1 - i).table, m_kind.codeColumn),
                           {code}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
}

// An empty code opens the editor on a new record. OldCode is set before exec() so that it is in
// place when the dialog runs.
void LineMasterList::editRecord(const QString &code)
{
    std::unique_ptr<LineMasterEditor> editor(makeEditor());
    editor->OldCode = code;
    editor->exec();
}

// Works inside the caller's transaction and on that transaction's database, so the removal stands
// or falls with the caller's unit.
void LineMasterList::removeRecord(Transaction &tx, const QString &code)
{
    LineMasterStore(tx.database(), m_kind).remove(tx, code);
}

void LineMasterList::BtnPrintClick()
{
    PrintReport(windowTitle(), m_query);
}

// Services come before materials here, which fits the reversed order the base class applies to the
// kind's two line tables.
TFrmAMultiTypeBrow::TFrmAMultiTypeBrow(QWidget *parent)
    : LineMasterList(LineMasterKind::packages(), QStringLiteral("服务套餐"),
                     {{"MultiCode", "套餐编码"}, {"MultiName", "套餐名称"}, {"remark", "说明"}},
                     {{{"SItemCode", "项目编码"}, {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}},
                      {{"ItemCode", "材料编号"}, {"ItemName", "材料名称"}, {"UnitCode", "单位"}, {"Qty", "数量"},
                       {"Price", "单价"}}},
                     parent)
{
    setObjectName(QStringLiteral("FrmAMultiTypeBrow"));
}

// With a single line table the reversed index is 0, so the one column list meets the one table.
TFrmASItemQsBrow::TFrmASItemQsBrow(QWidget *parent)
    : LineMasterList(LineMasterKind::itemSets(), QStringLiteral("快速美容项目"),
                     {{"SItemqsCode", "项目名称"}, {"remark", "说明"}},
                     {{{"SItemCode", "明细项目编码"}, {"SItemName", "明细项目名称"}, {"TimeAmount", "工时费"}}}, parent)
{
    setObjectName(QStringLiteral("FrmASItemQsBrow"));
}

} // namespace qz
