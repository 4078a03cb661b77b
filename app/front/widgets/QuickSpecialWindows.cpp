/*
 * Puts up the windows for quick and special bills: a day list for each kind, the editors those
 * lists open, and a picker of quick item sets. A list hands date, bill number and view-only flag
 * to a fresh editor before exec(), because the quick editor loads its bill when it is first shown;
 * once the editor closes, the list calls rerun(). In the quick editor the picked code goes to the
 * model through chooseSet, and the save hooks fill the in-time, write through QuickBillService and
 * bring the saved totals back to the head. The special editor and both lists take the rest of
 * their behaviour from their base classes.
 */
#include "app/front/widgets/QuickSpecialWindows.h"

#include "app/customers/widgets/CardPassword.h"
#include "app/customers/widgets/CardWindows.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Besides being shown as the title, this text names the print right and the report in PrintClick,
// so a reworded caption would ask for another right and another report.
const QString kQuickCaption = QStringLiteral("快速美容结算单");
const QString kQuickList = QStringLiteral("快速工单录入");
const QString kSpecialList = QStringLiteral("特殊工单");

} // namespace

// ------------------------------------------------------------------ set picker

TFrmASelectSItemks::TFrmASelectSItemks(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmASelectSItemks"));
    setWindowTitle(QStringLiteral("选择快速美容项目"));
    pnlleft()->hide();
    resize(600, 420);
    auto *layout = new QVBoxLayout(client());
    auto *top = new QHBoxLayout;
    auto *label = new QLabel(QStringLiteral("快速美容项目："), client());
    m_filter = new QLineEdit(client());
    label->setBuddy(m_filter);
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    // In a Qt dialog an auto-default button is clicked by Enter; switched off, Enter is left to
    // the grid, where it picks the row.
    for (QPushButton *b : {search, close})
        b->setAutoDefault(false);
    top->addWidget(label);
    top->addWidget(m_filter, 1);
    top->addWidget(search);
    top->addWidget(close);
    layout->addLayout(top);
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_grid = makeDataGrid(client(), QStringLiteral("DBGrid1"), m_source,
                          {{QStringLiteral("SItemqsCode"), QStringLiteral("项目")},
                           {QStringLiteral("remark"), QStringLiteral("说明")}});
    m_grid->SetReadOnly(true);
    layout->addWidget(m_grid, 1);
    connect(search, &QPushButton::clicked, this, [this] { Requery(); });
    connect(close, &QPushButton::clicked, this, [this] { reject(); });
    // The list follows the filter at each change of its text, one query per change; the button and
    // F12 run the same query again for an unchanged text.
    connect(m_filter, &QLineEdit::textChanged, this, [this] { Requery(); });
    m_grid->OnDblClick = [this](QObject *) { Pick(); };
    // The key comes in by reference and is set to 0 before Pick() closes the dialog, so code
    // reading it after this handler finds no Enter left to act on.
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            Pick();
        }
    };
}

// PickedCode is emptied at each show, so a picker that is shown again and then cancelled does not
// hand back the earlier choice. The grid layout is loaded under the window title, the same key
// done() saves it under; a title changed in between would separate the two.
void TFrmASelectSItemks::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    PickedCode.clear();
    Requery();
    loadGridLayouts(this, windowTitle());
}

// Builds the statement anew from the filter: blank or only spaces lists each set, while " ab " is
// trimmed to "ab" and bound as a contains-pattern, matched without regard to case. The typed text
// travels as a bound value and is not spliced into the SQL. A failure is shown here and does not
// reach the signal handlers that call this.
void TFrmASelectSItemks::Requery()
{
    try {
        const QString text = m_filter->text().trimmed();
        BoundStatement s{QStringLiteral("SELECT SItemqsCode, remark FROM t_SItemqs"), {}};
        if (!text.isEmpty()) {
            s.sql += QStringLiteral(" WHERE ") +
                     AccountDatabase().dialect().likeNoCase(QStringLiteral("SItemqsCode"), QStringLiteral("?"));
            s.values << Dialect::containsPattern(text);
        }
        s.sql += QStringLiteral(" ORDER BY SItemqsCode");
        openStatement(*m_query, s);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Accepts even when the list is empty or the query is closed, leaving PickedCode empty. Callers
// therefore have to test PickedCode and not the dialog's result.
void TFrmASelectSItemks::Pick()
{
    PickedCode = m_query->Active() && !m_query->IsEmpty()
                     ? m_query->FieldByName(QStringLiteral("SItemqsCode"))->AsString().trimmed()
                     : QString();
    accept();
}

// accept() and reject() both end in done(), so the grid layout is saved whether a set was picked
// or the dialog was cancelled.
void TFrmASelectSItemks::done(int result)
{
    saveGridLayouts(this, windowTitle());
    TFrmABase::done(result);
}

bool TFrmASelectSItemks::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F12:
        Requery();
        return true;
    // F6 toggles between filter and grid. The cast gives both branches of the conditional a common
    // pointer type, without which it would not compile.
    case Qt::Key_F6:
        (m_filter->hasFocus() ? static_cast<QWidget *>(m_grid) : m_filter)->setFocus();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

// ------------------------------------------------------------------ quick bill

TFrmReceptionRctks::TFrmReceptionRctks(QWidget *parent) : TBillEntryWindow(kQuickCaption, BillKind::quick(), parent)
{
    Database &db = AccountDatabase();
    const AppOptions &o = appOptions();
    BillEntryOptions e;
    e.shopNo = appSession().currentShopNo;
    e.platePrefix = ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("联系公司"),
                                 QStringLiteral("车牌前导"), QStringLiteral("粤"))
                        .toString();
    e.mgmtFeeRate = o.MgmtFeeRate;
    // Both callbacks read m_chkDec at the moment they are called, and the checkbox is created only
    // further down. Nothing may call them before that point, the model's constructor included.
    e.giftsByCard = [this] { return m_chkDec->isChecked(); };
    e.tickGiftMode = [this] { m_chkDec->setChecked(true); };
    // Has to come before the lines below: the work date is set on m_model right away, and the
    // Settler button reads its head later.
    setModel(new SettlementBillModel(db, *this, BillEntryOptions::quick(e), this));
    m_model->WorkDate = QDateTime(Clock::today(), QTime(0, 0));
    // Works on the base window's m_service. As a member of the derived class, m_quick is destroyed
    // before the base's members, so the service it was built on outlives it.
    m_quick = std::make_unique<QuickBillService>(*m_service);

    auto *layout = new QVBoxLayout(client());
    auto *title = new QLabel(kQuickCaption, client());
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);
    auto *tools = new QHBoxLayout;
    addBillButtons(tools);
    addButton(tools, QStringLiteral("收款"), QStringLiteral("receive"), [this] { ReceiveClick(); })->hide();
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *grid = new QGridLayout;
    int cell = 0;
    // Lays label and edit pairs out four to a row, each pair taking two grid columns: cell 5 goes
    // to row 1, columns 2 and 3. Returns the edit so that the caller can set its type or make it
    // read-only.
    const auto place = [&](const QString &caption, const QString &field) {
        TQZDBEDIT *edit = addEdit(caption, field);
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        grid->addWidget(label, cell / 4, (cell % 4) * 2);
        grid->addWidget(edit, cell / 4, (cell % 4) * 2 + 1);
        ++cell;
        return edit;
    };
    place(QStringLiteral("车牌号"), QStringLiteral("VIN"))->setDataType(edtFind);
    place(QStringLiteral("车型"), QStringLiteral("Model"))->setDataType(edtFind);
    place(QStringLiteral("客户号"), QStringLiteral("CCode"))->setDataType(edtFind);
    place(QStringLiteral("客户名称"), QStringLiteral("CName"));
    place(QStringLiteral("说明"), QStringLiteral("Brief"));
    place(QStringLiteral("工单号"), QStringLiteral("BillNo"))->SetReadOnly(true);
    place(QStringLiteral("手工单号"), QStringLiteral("ReBillNo"));
    place(QStringLiteral("日  期"), QStringLiteral("BillDate"))->setDataType(edtDate);
    place(QStringLiteral("会员卡号"), QStringLiteral("CardNo"));
    place(QStringLiteral("卡余额"), QStringLiteral("CardSum"))->SetReadOnly(true);
    place(QStringLiteral("卡类型"), QStringLiteral("CardType"))->SetReadOnly(true);
    auto *times = new QPushButton(QStringLiteral("查询卡余次"), client());
    times->setAutoDefault(false);
    m_buttons.insert(QStringLiteral("cardTimes"), times);
    connect(times, &QPushButton::clicked, this, [this] { CardTimesClick(); });
    // Eleven edits are placed by now, so the button lands in row 2, column 7, the edit column of
    // the fourth pair. It does not advance cell.
    grid->addWidget(times, cell / 4, (cell % 4) * 2 + 1);
    // Moves on to the start of the next row, from 11 to 12; otherwise the item set's edit would be
    // laid over the button just placed.
    cell = (cell / 4 + 1) * 4;
    place(QStringLiteral("项目"), QStringLiteral("SItemQs"))->setDataType(edtFind);
    place(QStringLiteral("合计金额"), QStringLiteral("STimesAmount"));
    place(QStringLiteral("折扣"), QStringLiteral("XZhe"));
    place(QStringLiteral("折后价"), QStringLiteral("TimesAmount"));
    place(QStringLiteral("结  算"), QStringLiteral("Settler"))->setDataType(edtFind);
    layout->addLayout(grid);
    m_chkDec = new QCheckBox(QStringLiteral("扣减项目明细项的赠送次数"), client());
    m_chkDec->setObjectName(QStringLiteral("ChkDec"));
    layout->addWidget(m_chkDec);
    layout->addWidget(m_printAfterSave);
    layout->addStretch(1);

    wireVehicleAndCustomerPickers();
    onHeadButton(QStringLiteral("SItemQs"), [this] { ChooseSetClick(); });
    onHeadButton(QStringLiteral("Settler"),
                 [this] { ShowFieldLookup(m_model->head()->FieldByName(QStringLiteral("Settler"))); });
    // The edits are looked up by lower-case field name, here and in eventFilter. This has to
    // follow the place() calls, as a missing key gives a null pointer.
    m_edits.value(QStringLiteral("xzhe"))->installEventFilter(this);
    m_edits.value(QStringLiteral("cardno"))->installEventFilter(this);
}

TFrmReceptionRctks::~TFrmReceptionRctks() = default;

// simplified() folds the padding some captions carry for alignment, so "日  期" is announced as "日
// 期" by accessibility tools.
TQZDBEDIT *TFrmReceptionRctks::addEdit(const QString &caption, const QString &field)
{
    TQZDBEDIT *edit = makeHeadEdit(field);
    edit->setAccessibleName(caption.simplified());
    return edit;
}

// A window can receive several show events; only the first loads the bill, as a later load would
// run over what has been typed since. Work date, old bill number and the like must be set before
// that. The flag is raised before loading, so a failed load is reported once and not tried again
// on the next show.
void TFrmReceptionRctks::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    try {
        m_model->LoadBill();
        focusField(QStringLiteral("VIN"));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Leaving the discount edit lets the model work on the discount, and the event still goes on to
// the edit. Enter in the card number moves to the item set and is swallowed, so that the window
// does not handle it as well. Errors are caught here because exceptions must not pass through Qt's
// event delivery.
bool TFrmReceptionRctks::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edits.value(QStringLiteral("xzhe")) && event->type() == QEvent::FocusOut) {
        try {
            m_model->leaveDiscount(true);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    } else if (watched == m_edits.value(QStringLiteral("cardno")) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusField(QStringLiteral("SItemQs"));
            return true;
        }
    }
    return TFrmABase::eventFilter(watched, event);
}

void TFrmReceptionRctks::ChooseSetClick()
{
    TFrmASelectSItemks picker(this);
    picker.exec();
    // An empty code covers both a cancelled picker and a pick from an empty list; the bill keeps
    // the set it has.
    if (picker.PickedCode.isEmpty())
        return;
    try {
        m_model->chooseSet(picker.PickedCode);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmReceptionRctks::CardTimesClick()
{
    const QString card = m_model->head()->FieldByName(QStringLiteral("CardNo"))->AsString().trimmed();
    TFrmACardTimeEdit times(this);
    times.OpeningKey = card;
    times.setGridOnly();
    times.exec();
}

// This editor has no edit for the in-time, so the bill date stands in for it.
void TFrmReceptionRctks::prepareBill(SettlementBill &bill)
{
    bill.head.set(QStringLiteral("INtime"), bill.head.valueIfSet(QStringLiteral("BillDate")));
}

// Writes within the transaction it is given and neither commits nor rolls back itself. The
// checkbox is read at this moment, so its state at saving is what counts.
DocumentSaveResult TFrmReceptionRctks::writeBill(Transaction &tx, SettlementBill &bill)
{
    return m_quick->save(tx, bill, m_chkDec->isChecked());
}

void TFrmReceptionRctks::afterSave(const SettlementBill &bill)
{
    // The head as saved: the totals the set gave inside the save.
    TQzMemTable *h = m_model->head();
    // PrintClick reports from this same head table, so totals left as they were before the save
    // would be printed too.
    for (const char *f : {"STimesAmount", "TimesAmount", "TotalAmount"})
        h->FieldByName(QString::fromLatin1(f))->setAsCurrency(bill.head.money(QString::fromLatin1(f)));
}

void TFrmReceptionRctks::PrintClick()
{
    if (!CheckShellRight(kQuickCaption, QStringLiteral("打印"), true))
        return;
    try {
        // The print fields have to be filled first, as the report reads them from the head.
        m_model->fillPrintFields();
        PrintReport(kQuickCaption, m_model->head());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// ------------------------------------------------------------------ special bill

TFrmRctOtherEdit::TFrmRctOtherEdit(QWidget *parent) : TFrmReceptionRct(parent, ReceptionVariant::special()) {}

// ------------------------------------------------------------------ quick list

TFrmDayInQs::TFrmDayInQs(QWidget *parent)
    : TFrmDayIn(kQuickList, BillKind::quick(), DayListQueries(QStringLiteral("t_ReceptionMst"), QStringLiteral("KX")),
                {{"State", "状态"},
                 {"Intime", "进厂日期"},
                 {"VIN", "车牌号码"},
                 {"BillNo", "电脑单号"},
                 {"TotalAmount", "金额"},
                 {"Received", "已收"},
                 {"NoReceiv", "挂账"},
                 {"DecAmount", "不收零头"}},
                {{QStringLiteral("金额"), QStringLiteral("金额")},
                 {QStringLiteral("已收"), QStringLiteral("已收")},
                 {QStringLiteral("挂账"), QStringLiteral("挂账")},
                 {QStringLiteral("台数"), QStringLiteral("台数")}},
                parent)
{
    m_editOtherShop = QStringLiteral("非本店数据,不能修改!");
}

void TFrmDayInQs::openEditor(const QString &billNo, bool viewOnly)
{
    TFrmReceptionRctks editor(this);
    editor.setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor.setOldBillNo(billNo);
    // SType comes from the list's current row, not from a lookup by billNo, so billNo is expected
    // to be that row's bill. With an empty billNo the box stays clear, whatever row is current.
    editor.chkDec()->setChecked(!billNo.isEmpty() && current(QStringLiteral("SType")) == QStringLiteral("赠送"));
    editor.setViewOnly(viewOnly);
    editor.exec();
    rerun();
}

// ------------------------------------------------------------------ special list

TFrmDayRctOther::TFrmDayRctOther(QWidget *parent)
    : TFrmDayIn(kSpecialList, BillKind::special(), DayListQueries(QStringLiteral("t_RctOtherMst"), QString()),
                {{"State", "状态"},          {"Intime", "进厂日期"},     {"OutTime", "出厂日期"},
                 {"VIN", "车牌号码"},        {"CCode", "客户编号"},     {"CName", "客户名称"},
                 {"LinkMen", "送修人"},      {"HTel", "手机"},          {"Tel", "普通电话"},
                 {"BillNo", "电脑单号"},     {"RebillNo", "手工单号"},  {"TimesAmount", "工时"},
                 {"PartsAmount", "产品"},    {"TotalAmount", "金额"},   {"Remark", "车前检查"},
                 {"Model", "车型", false},   {"MarkNo", "车架", false}, {"MainWorker", "主修员", false},
                 {"Receiver", "接单", false}, {"ShopNo", "店号"},       {"Brief", "说明"},
                 {"ClientType", "客户类型"}},
                {{QStringLiteral("工时费"), QStringLiteral("工时费")},
                 {QStringLiteral("产品费"), QStringLiteral("材料费")},
                 {QStringLiteral("金额"), QStringLiteral("金额")},
                 {QStringLiteral("已收"), QStringLiteral("已收")},
                 {QStringLiteral("挂账"), QStringLiteral("挂账")},
                 {QStringLiteral("台数"), QStringLiteral("台数")}},
                parent)
{
    m_editOtherShop = QStringLiteral("非本店数据,不能修改!");
    // The captions are Chinese literals, hence fromUtf8; fromLatin1 would garble them and no
    // button would be found. A caption without a button is passed over.
    for (const char *hidden : {"收款", "派工", "历史查询"})
        if (QToolButton *b = button(QString::fromUtf8(hidden)))
            b->hide();
}

void TFrmDayRctOther::openEditor(const QString &billNo, bool viewOnly)
{
    TFrmRctOtherEdit editor(this);
    editor.setWorkDate(QDateTime(dateEdit()->date(), QTime(0, 0)));
    editor.setOldBillNo(billNo);
    if (!appOptions().WorkDiscountOnTotal)
        editor.hideHeadControl(QStringLiteral("XZhe"));
    editor.setViewOnly(viewOnly);
    // The two line grids are made read-only here in addition to setViewOnly, and before exec(),
    // which returns only after the editor has closed.
    if (viewOnly) {
        editor.serviceGrid()->SetReadOnly(true);
        editor.materialGrid()->SetReadOnly(true);
    }
    editor.exec();
    rerun();
}

} // namespace qz
