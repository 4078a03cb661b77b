/*
 * Assigns workers, with their hours and amounts, to the service lines of a bill. The sheet loaded
 * at the first show holds the assignments of the whole bill, while the worker grid edits a copy of
 * the current line's part. Changing the line writes that copy back with mergeBack() and loads the
 * next with fillWorkers(); saving and printing merge first, so the line being edited is included.
 * The second window is a day list that opens this editor on its current bill and refreshes
 * afterwards.
 */
#include "app/front/widgets/DispatchWindows.h"

#include "app/documents/DocumentError.h"
#include "app/front/SettlementBillModel.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QFile>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

// Only builds the window. The bill's queries are opened in showEvent(), since the caller sets the
// bill number after construction.
TFrmEditRptControl::TFrmEditRptControl(QWidget *parent) : TFrmABase(parent)
{
    // The title is also the module name for the print right, the report name and the start of the
    // layout file names. It is set first because the heading label copies it.
    setWindowTitle(QStringLiteral("美容派工单"));
    pnlleft()->hide();
    m_service = std::make_unique<DispatchService>(AccountDatabase(), appSession().currentShopNo);
    auto *layout = new QVBoxLayout(client());
    auto *title = new QLabel(windowTitle(), client());
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *tools = new QHBoxLayout;
    // The lambda may capture the constructor's locals by reference because it is used only here;
    // connect() keeps its own copy of each handler.
    const auto button = [&](const QString &text, auto handler) {
        auto *b = new QPushButton(text, client());
        // Keeps Enter, pressed while editing, from triggering a button such as 取消退出.
        b->setAutoDefault(false);
        tools->addWidget(b);
        connect(b, &QPushButton::clicked, this, handler);
    };
    button(QStringLiteral("取消退出"), [this] {
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
    });
    // The window closes only after a successful save; on failure it stays open with the entries.
    button(QStringLiteral("保存退出"), [this] {
        if (SaveDispatch())
            accept();
    });
    button(QStringLiteral("打印"), [this] { PrintClick(); });
    m_printAfterSave = new QCheckBox(QStringLiteral("保存后立即打印"), client());
    tools->addWidget(m_printAfterSave);
    tools->addStretch(1);
    layout->addLayout(tools);

    m_head = makeAccountQuery(this);
    m_headSource = new TDataSource(this);
    m_headSource->setDataSet(m_head);
    auto *form = new QFormLayout;
    // Spelling out std::pair in the first element gives the type for the bare braces that follow.
    // The head is for display, so its edits are read only.
    for (const auto &[caption, field] : {std::pair{"维修单号", "BillNo"}, {"车牌号", "VIN"}, {"进厂", "INtime"},
                                         {"出厂", "Outtime"}, {"客户名称", "CName"}, {"车型", "Model"},
                                         {"车架", "MarkNo"}, {"引擎", "EngineNo"}})
        addFieldRow(form, QString::fromUtf8(caption), m_headSource, QString::fromLatin1(field))->SetReadOnly(true);
    layout->addLayout(form);

    m_lines = makeAccountQuery(this);
    m_lineSource = new TDataSource(this);
    m_lineSource->setDataSet(m_lines);
    m_lineGrid = makeDataGrid(client(), QStringLiteral("dbgdetail1"), m_lineSource,
                              {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}});
    layout->addWidget(m_lineGrid, 1);
    // BeforeScroll still stands on the old line and AfterScroll on the new one. Going from line A
    // to line B therefore stores the grid's rows under A and then shows those of B.
    m_lines->BeforeScroll = [this](TDataSet *) { mergeBack(); };
    m_lines->AfterScroll = [this](TDataSet *) { fillWorkers(); };

    // Workers are edited in memory; nothing typed here reaches the database before SaveDispatch().
    m_workers = new TQzMemTable(this);
    m_workers->FieldDefs().Add(QStringLiteral("MainWorker"), TFieldType::ftString, 30);
    m_workers->FieldDefs().Add(QStringLiteral("TimeQty"), TFieldType::ftBCD, 4);
    m_workers->FieldDefs().Add(QStringLiteral("TimeAmount"), TFieldType::ftBCD, 4);
    m_workers->CreateTable();
    m_workers->Open();
    for (TField *f : m_workers->Fields())
        if (f->DataType() == TFieldType::ftBCD)
            f->setDisplayFormat(QStringLiteral("0.00"));
    m_workerSource = new TDataSource(this);
    m_workerSource->setDataSet(m_workers);
    m_workerGrid = new TQZDBGrid(client());
    m_workerGrid->setObjectName(QStringLiteral("dbgWorkers"));
    m_workerGrid->Columns()->BeginUpdate();
    // The order matters to F6, which selects index 0 to start at the worker's name.
    for (const auto &[field, caption] : {std::pair{"MainWorker", "员工姓名"}, {"TimeQty", "分配工时"}, {"TimeAmount", "分配提成"}}) {
        TQZColumn *c = m_workerGrid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromUtf8(caption));
        c->SetButtonStyle(TQZColumn::cbsEllipsis);
    }
    m_workerGrid->Columns()->EndUpdate();
    m_workerGrid->SetDataSource(m_workerSource);
    // The ellipsis button is on all three columns, but only the name has a picker; on the hours
    // and the amount a click or double click does nothing here.
    const auto pick = [this](QObject *) {
        TField *f = m_workerGrid->SelectedField();
        if (f && f->FieldName() == QLatin1String("MainWorker"))
            SelectStaffName(QStringLiteral("MainWorker"), f);
    };
    m_workerGrid->OnEditButtonClick = pick;
    m_workerGrid->OnDblClick = pick;
    layout->addWidget(m_workerGrid, 1);
}

TFrmEditRptControl::~TFrmEditRptControl() = default;

void TFrmEditRptControl::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // A window can be shown more than once. Loading again would replace the sheet and drop
    // assignments not yet saved.
    if (m_shown)
        return;
    m_shown = true;
    for (TQZDBGrid *g : {m_lineGrid, m_workerGrid}) {
        const QString file = AppFilePath(windowTitle() + g->objectName() + QStringLiteral(".dbg"));
        // Each grid has its own try, so an unreadable layout of one does not keep the other from
        // loading, nor the bill from opening.
        try {
            if (QFile::exists(file))
                g->Columns()->LoadFromFile(file);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    try {
        // The sheet must be there before the lines are opened, because a scroll during the open
        // calls fillWorkers(), which reads it.
        m_sheet = m_service->load(m_billNo);
        openStatement(*m_head, {QStringLiteral("SELECT * FROM t_ReceptionMst WHERE BillNo = ?"), {m_billNo.trimmed()}});
        // With no line code mergeBack() returns at once, so a scroll event during the open cannot
        // write the still empty worker table into the fresh sheet.
        m_lineCode.clear();
        openStatement(*m_lines, {QStringLiteral("SELECT * FROM t_ReceptionDlt WHERE BillNo = ? ORDER BY ItemIndex, ID"),
                                 {m_billNo.trimmed()}});
        // Fills the first line's workers even if the open raised no scroll event. A second fill
        // does no harm, as the table is emptied first.
        fillWorkers();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The current line's workers go back into the sheet.
void TFrmEditRptControl::mergeBack()
{
    // No line is loaded, so the worker rows belong to nothing that could be stored.
    if (m_lineCode.isEmpty())
        return;
    // A row still being typed is posted first, so that its values are among the rows read below.
    if (isEditState(m_workers->State()))
        m_workers->Post();
    QList<DispatchRow> rows;
    TField *w = m_workers->FieldByName(QStringLiteral("MainWorker"));
    TField *q = m_workers->FieldByName(QStringLiteral("TimeQty"));
    TField *a = m_workers->FieldByName(QStringLiteral("TimeAmount"));
    for (int r = 0; r < m_workers->viewRowCount(); ++r) {
        const QString name = m_workers->viewValue(r, w).toString().trimmed();
        const Money qty = Money::fromVariant(m_workers->viewValue(r, q));
        const Money amount = Money::fromVariant(m_workers->viewValue(r, a));
        // Only a wholly blank row is dropped. A row without a name but with 1.50 hours is kept and
        // goes on to the sheet.
        if (name.isEmpty() && qty.isZero() && amount.isZero())
            continue;
        rows << DispatchRow{name, qty, amount};
    }
    // Called with an empty list too, so removing the last worker of a line also clears it in the
    // sheet. The key is the item code, not the line's ID.
    m_sheet.setRowsOf(m_lineCode, rows);
}

// Replaces the worker rows and m_lineCode together. mergeBack() relies on that code to know whose
// rows the table holds, so neither may change without the other.
void TFrmEditRptControl::fillWorkers()
{
    m_workers->EmptyTable();
    // Closed or empty lines give an empty code, which turns mergeBack() off until a line is
    // current again.
    m_lineCode = m_lines->Active() && !m_lines->IsEmpty()
                     ? m_lines->FieldByName(QStringLiteral("SItemCode"))->AsString().trimmed()
                     : QString();
    if (m_lineCode.isEmpty())
        return;
    for (const DispatchRow &r : m_sheet.rowsOf(m_lineCode)) {
        m_workers->Append();
        m_workers->FieldByName(QStringLiteral("MainWorker"))->setAsString(r.mainWorker);
        m_workers->FieldByName(QStringLiteral("TimeQty"))->setAsCurrency(r.timeQty);
        m_workers->FieldByName(QStringLiteral("TimeAmount"))->setAsCurrency(r.timeAmount);
        m_workers->Post();
    }
    // Appending leaves the last worker current; editing should start at the first.
    m_workers->First();
}

// Returns true only when the unit went through. The merge is inside the try, so a worker row that
// cannot be posted is reported like a failed save and nothing is written.
bool TFrmEditRptControl::SaveDispatch()
{
    try {
        mergeBack();
        // The whole sheet is saved in one transaction, not just the line on display.
        runUnit(AccountDatabase(), [&](Transaction &tx) { m_service->save(tx, m_sheet); });
    } catch (const DocumentError &e) {
        showMessage(QString(), e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")));
        return false;
    }
    // Printing comes after the unit has ended and reports its own errors, so a refused or failed
    // print does not turn the finished save into a failure.
    if (m_printAfterSave->isChecked())
        PrintClick();
    return true;
}

// Prints the assignments as they stand in the window, saved or not.
void TFrmEditRptControl::PrintClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("打印"), true))
        return;
    try {
        mergeBack();
        // The head with the print fields B1…D3 (rule P of the bill).
        TQzMemTable head;
        // The head is copied into a memory table because the print fields are not part of the
        // query's result. Only string fields carry a size over; the others are declared with 0.
        for (TField *f : m_head->Fields())
            head.FieldDefs().Add(f->FieldName(), f->DataType(), isStringType(f->DataType()) ? f->Size() : 0);
        const QList<QPair<const char *, int>> print{{"B1", 1}, {"B2", 2}, {"B3", 2}, {"B4", 3},
                                                    {"D1", 1}, {"D2", 2}, {"D3", 2}};
        for (const auto &p : print)
            head.FieldDefs().Add(QString::fromLatin1(p.first), TFieldType::ftString, p.second);
        head.CreateTable();
        head.Open();
        // The row is appended even when the bill was not found, so the report gets a head row,
        // with blank copied fields.
        head.Append();
        if (!m_head->IsEmpty())
            for (TField *f : m_head->Fields())
                head.FieldByName(f->FieldName())->setValue(f->Value());
        // Comes after the bill's values are in the row and before Post, while the row can still be
        // written.
        fillBillPrintFields(&head);
        head.Post();
        // The dispatch rows of the whole bill, merged beside its service lines.
        TQzMemTable rows;
        rows.FieldDefs().Add(QStringLiteral("SItemCode"), TFieldType::ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("SItemName"), TFieldType::ftString, 100);
        rows.FieldDefs().Add(QStringLiteral("MainWorker"), TFieldType::ftString, 30);
        rows.FieldDefs().Add(QStringLiteral("TimeQty"), TFieldType::ftBCD, 4);
        rows.FieldDefs().Add(QStringLiteral("TimeAmount"), TFieldType::ftBCD, 4);
        rows.CreateTable();
        rows.Open();
        // Takes the sheet of the whole bill, not the worker grid, which holds only the current
        // line.
        for (const DispatchSheet::Numbered &n : m_sheet.numbered()) {
            rows.Append();
            rows.FieldByName(QStringLiteral("SItemCode"))->setAsString(n.itemCode);
            rows.FieldByName(QStringLiteral("SItemName"))->setAsString(n.itemName);
            rows.FieldByName(QStringLiteral("MainWorker"))->setAsString(n.row.mainWorker);
            rows.FieldByName(QStringLiteral("TimeQty"))->setAsCurrency(n.row.timeQty);
            rows.FieldByName(QStringLiteral("TimeAmount"))->setAsCurrency(n.row.timeAmount);
            rows.Post();
        }
        TQzMemTable merged;
        if (TdmdataUnit *dm = dmdataUnit())
            dm->MergeDetailTables(m_lines, &rows, &merged);
        // The head, the rows and the merged table are locals, so the report must be finished with
        // them when this call returns. Without a data unit the merged table is passed as it was
        // created.
        PrintReport(windowTitle(), &head, &merged, m_lines, &rows);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Returning true means the key has been dealt with. Esc must be taken here, as a Qt dialog would
// otherwise close on it without the question.
bool TFrmEditRptControl::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            reject();
        return true;
    case Qt::Key_F3:
        if (SaveDispatch())
            accept();
        return true;
    case Qt::Key_F9:
        PrintClick();
        return true;
    case Qt::Key_F5:
        m_lineGrid->setFocus();
        return true;
    case Qt::Key_F6:
        m_workerGrid->setFocus();
        m_workerGrid->SetSelectedIndex(0);
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

// Accepting and rejecting a dialog both pass through done(), so the column layouts are kept after
// a cancel as well as after a save.
void TFrmEditRptControl::done(int result)
{
    for (TQZDBGrid *g : {m_lineGrid, m_workerGrid}) {
        try {
            g->Columns()->SaveToFile(AppFilePath(windowTitle() + g->objectName() + QStringLiteral(".dbg")));
        } catch (const std::exception &) {
            // A layout that cannot be written keeps the old file.
        }
    }
    TFrmABase::done(result);
}

// The title is the module under which this list asks for 查询 and 派工, whereas the editor asks for 打印
// under its own title. Columns marked false start hidden, and the totals are bound by their
// Chinese field names.
TFrmRptControl::TFrmRptControl(QWidget *parent)
    : TFrmDayListBase(QStringLiteral("美容派工"),
                      DayListQueries(QStringLiteral("t_ReceptionMst"), QString(), DayListQueries::Totals::CountAndLabour),
                      {{"State", "状态"},        {"Intime", "进厂日期"},  {"OutTime", "出厂日期"}, {"VIN", "车牌号码"},
                       {"CName", "客户名称"},    {"BillNo", "维修单号"},  {"Model", "车型", false},
                       {"MarkNo", "车架", false}, {"Receiver", "负责人", false}, {"TimesAmount", "工时费"},
                       {"ShopNo", "店号"}},
                      {{QStringLiteral("工时费"), QStringLiteral("工时费")}, {QStringLiteral("台数"), QStringLiteral("台数")}},
                      parent)
{
    addTool(QStringLiteral("派工"), [this] { BtnDispatchClick(); });
    addTool(QStringLiteral("查询"), [this] { BtnQueryClick(); });
    addTool(QStringLiteral("打印"), [this] { BtnPrintClick(); });
    // The button has no action of its own; InstantPopup opens the menu on a plain click. The first
    // three reports take the row's VIN value, the last its CCode.
    QToolButton *other = addTool(QStringLiteral("辅助"), [] {});
    other->setMenu(historyMenu(other, {{QStringLiteral("维修历史工单别"), QStringLiteral("维修历史工单别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史项目别"), QStringLiteral("维修历史项目别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史配件别"), QStringLiteral("维修历史配件别"), QStringLiteral("VIN")},
                                       {QStringLiteral("维修历史单位别"), QStringLiteral("维修历史单位别"), QStringLiteral("CCode")}}));
    other->setPopupMode(QToolButton::InstantPopup);
    grid()->OnDblClick = [this](QObject *) { BtnDispatchClick(); };
}

void TFrmRptControl::BtnDispatchClick()
{
    dispatchCurrent();
}

bool TFrmRptControl::FormKeyDown(QKeyEvent *event)
{
    // The base sees the key first, so F3 and F5 act here only if it has not taken them.
    if (TFrmDayListBase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F3:
        BtnDispatchClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return false;
    }
}

} // namespace qz
