/*
 * Runs the tool store's windows: three lists (stock, lending, returns) built on ToolListWindow,
 * and the dialogs for editing, scrapping, lending and returning a tool built on ToolDialog. A list
 * passes its current row to a dialog as a hash with lower-case field names, while the stock editor
 * takes only the id and reads the tool again. On saving, a dialog turns its boxes into a record
 * and hands it to a ToolLedger bound to the current shop, inside ToolDialog::write, and it accepts
 * only after that write succeeded. Boxes are looked up by field name, so a dialog's constructor
 * must add them before a setter fills them.
 */
#include "app/stock/widgets/ToolWindows.h"

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/MasterError.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/DataSetTypes.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "app/documents/DocumentError.h"
#include "app/documents/DocumentRecord.h"
#include "app/documents/StoredRow.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace qz {

namespace {

// Read from the session on each call, so a ledger built later works for whatever shop is current
// at that moment.
QString shop()
{
    return appSession().currentShopNo;
}

bool sameShop(const QString &a, const QString &b)
{
    return sameCode(a, b);
}

// A count as typed: "2.5", not "2.5000".
QString plainText(Money v)
{
    QString t = v.toString();
    // The test for the point keeps whole numbers intact: "3.0000" shrinks to "3." and then to "3",
    // and "10.00" stops at "10" because the point is gone before the zero of the ten is reached.
    while (t.contains(QLatin1Char('.')) && (t.endsWith(QLatin1Char('0')) || t.endsWith(QLatin1Char('.'))))
        t.chop(1);
    return t;
}

void inform(const QString &text)
{
    showMessage(QString(), text, MsgKind::Information, MsgOk);
}

// A stored date as its box shows it: the day, whatever time of day the
// engine hands back with it.
QString dateText(const QVariant &v)
{
    // A value that is null or not a date gives an empty box rather than an error.
    const QDateTime d = dateTimeOf(v);
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

// Reads back the form dateText writes. Empty text, or text in another form, gives an invalid QDate
// without a message, so whoever receives the record has to cope with a missing date.
QDate dateOf(const QString &text)
{
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

const QList<GridColumnDef> kToolColumns{
    {QStringLiteral("ID"), QStringLiteral("ID"), false},      {QStringLiteral("TCode"), QStringLiteral("工具编号")},
    {QStringLiteral("TName"), QStringLiteral("工具名称")},   {QStringLiteral("Type"), QStringLiteral("型号")},
    {QStringLiteral("Supplier"), QStringLiteral("供应商")},  {QStringLiteral("Sign"), QStringLiteral("品牌")},
    {QStringLiteral("UnitCode"), QStringLiteral("单位")},    {QStringLiteral("Qty"), QStringLiteral("库存数量")},
    {QStringLiteral("BQty"), QStringLiteral("借出数量")},    {QStringLiteral("Price"), QStringLiteral("价格")},
    {QStringLiteral("Charger"), QStringLiteral("采购人")},   {QStringLiteral("InDate"), QStringLiteral("入库日期")},
    {QStringLiteral("ShopNo"), QStringLiteral("店号")},      {QStringLiteral("Remark"), QStringLiteral("说明")}};

// Stock and Lending show rows of the tool table and share one column list; Returns shows rows of
// the loan table, so it has its own list, where Qty is the quantity lent and not the quantity in
// stock.
QList<GridColumnDef> columnsOf(ToolList kind)
{
    if (kind == ToolList::Stock)
        return kToolColumns;
    if (kind == ToolList::Lending) {
        // Works on a copy, since kToolColumns also serves the stock list. Supplier and buyer are
        // dropped from the lending view.
        QList<GridColumnDef> c = kToolColumns;
        c.removeIf([](const GridColumnDef &d) { return d.field == QLatin1String("Supplier") || d.field == QLatin1String("Charger"); });
        return c;
    }
    return {{QStringLiteral("ID"), QStringLiteral("ID"), false},       {QStringLiteral("BillNo"), QStringLiteral("单据编号")},
            {QStringLiteral("TCode"), QStringLiteral("工具编号")},    {QStringLiteral("TName"), QStringLiteral("工具名称")},
            {QStringLiteral("Type"), QStringLiteral("型号")},         {QStringLiteral("Sign"), QStringLiteral("品牌")},
            {QStringLiteral("UnitCode"), QStringLiteral("单位")},     {QStringLiteral("Qty"), QStringLiteral("借出数量")},
            {QStringLiteral("BorrMan"), QStringLiteral("借出人")},    {QStringLiteral("BDate"), QStringLiteral("借出日期")},
            {QStringLiteral("ShopNo"), QStringLiteral("店号")},       {QStringLiteral("Remark"), QStringLiteral("说明")}};
}

} // namespace

// ------------------------------------------------------------ dialogs

ToolDialog::ToolDialog(const QString &caption, QWidget *parent) : TFrmABase(parent)
{
    setWindowTitle(caption);
    resize(460, 420);
    auto *layout = new QVBoxLayout(client());
    m_form = new QWidget(client());
    // The layout installs itself on m_form and is owned by it; addEdit fetches it back with a
    // static_cast, so m_form must keep a QFormLayout.
    new QFormLayout(m_form);
    layout->addWidget(m_form);
    // The stretch takes the spare height, which keeps the rows together at the top when the dialog
    // is enlarged.
    layout->addStretch(1);
}

// Adds one labelled box at the end of the form, so the order of calls is the order on screen. The
// field name is the handle for everything that follows: text, number and the setters find the box
// by it, and the map key is lower-cased, so two fields may not differ by case alone.
TQZEdit *ToolDialog::addEdit(const QString &label, const QString &field, int dataType, bool readOnly)
{
    auto *e = new TQZEdit(m_form);
    e->setObjectName(QStringLiteral("Edt") + field);
    e->setDataType(TEditDataType(dataType));
    e->setReadOnly(readOnly);
    static_cast<QFormLayout *>(m_form->layout())->addRow(label, e);
    m_edits.insert(field.toLower(), e);
    return e;
}

QToolButton *ToolDialog::addButton(const QString &caption, std::function<void()> handler)
{
    QToolButton *b = addCommandButton(caption);
    // The handler is moved into the connection and lives as long as it does; with the dialog as
    // context object, the connection ends when the dialog is destroyed.
    connect(b, &QToolButton::clicked, this, [handler = std::move(handler)] { handler(); });
    m_buttons << b;
    return b;
}

// Compares the whole caption, accelerator included: "保存退出(&E)" is found, "保存退出" is not and gives
// nullptr.
QToolButton *ToolDialog::button(const QString &caption) const
{
    for (QToolButton *b : m_buttons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// A field this dialog has no box for reads as empty, the same as a blank box.
QString ToolDialog::text(const QString &field) const
{
    TQZEdit *e = edit(field);
    return e ? e->text().trimmed() : QString();
}

// Tells three cases apart. A blank box returns true with nullopt, a valid number returns true with
// its value, and anything else returns false after a message and with the focus on the box.
// Callers need only stop on false, and decide for themselves what blank means.
bool ToolDialog::number(const QString &field, std::optional<Money> *out) const
{
    const QString t = text(field);
    if (t.isEmpty()) {
        *out = std::nullopt;
        return true;
    }
    QString why;
    *out = Money::parse(t, &why);
    if (!*out) {
        inform(QStringLiteral("'%1' 不是有效的数值").arg(t));
        if (TQZEdit *e = edit(field))
            e->setFocus();
        return false;
    }
    return true;
}

// Runs work as one unit on the account database and reports the outcome as a bool. A MasterError
// is shown with its own text as information, any other exception as a failed save, and both give
// false. Exceptions do not leave this method, so a caller that must react to a particular one has
// to catch it inside work, note it and rethrow, as TFrmAToolEdit::saveTool does.
bool ToolDialog::write(const std::function<void(Transaction &, ToolLedger &)> &work)
{
    try {
        // Inside the try, so a failure to get the database is reported in the same way as a failed
        // write.
        Database &db = AccountDatabase();
        ToolLedger tools(db, shop());
        runUnit(db, [&](Transaction &tx) { work(tx, tools); });
        return true;
    } catch (const MasterError &e) {
        inform(e.message());
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, QStringLiteral("存盘失败！")), MsgKind::Error, MsgOk);
    }
    return false;
}

// The read-only boxes that identify the tool. showTool and setLoan fill them by these same field
// names, so a field renamed here must be renamed there too.
void ToolDialog::addToolHead()
{
    addEdit(QStringLiteral("工具编码"), QStringLiteral("TCode"), edtText, true);
    addEdit(QStringLiteral("工具名称"), QStringLiteral("TName"), edtText, true);
    addEdit(QStringLiteral("型号"), QStringLiteral("Type"), edtText, true);
    addEdit(QStringLiteral("单位"), QStringLiteral("UnitCode"), edtText, true);
    addEdit(QStringLiteral("品牌"), QStringLiteral("Sign"), edtText, true);
}

// Fills the head from a list row whose keys are lower case, as currentRow builds them, then
// proposes today and a quantity of 1. The dialog must already have the boxes of addToolHead, a Qty
// box and a box named by dateField, because they are used without a null test.
void ToolDialog::showTool(const QVariantHash &tool, const QString &dateField)
{
    for (const QString f : {"TCode", "TName", "Type", "UnitCode", "Sign"})
        edit(f)->setText(tool.value(f.toLower()).toString());
    edit(dateField)->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    edit(QStringLiteral("Qty"))->setText(QStringLiteral("1"));
    edit(QStringLiteral("Qty"))->setFocus();
}

// Shared check before scrapping or lending: the code must be filled and the quantity must parse. A
// blank quantity passes as nullopt, which both callers turn into a default Money.
bool ToolDialog::toolQty(std::optional<Money> *qty)
{
    if (text(QStringLiteral("TCode")).isEmpty()) {
        inform(QStringLiteral("请录入编号!"));
        edit(QStringLiteral("TCode"))->setFocus();
        return false;
    }
    return number(QStringLiteral("Qty"), qty);
}

TFrmAToolEdit::TFrmAToolEdit(QWidget *parent) : ToolDialog(QStringLiteral("编辑工具"), parent)
{
    setObjectName(QStringLiteral("FrmAToolEdit"));
    addButton(QStringLiteral("保存增加(&S)"), [this] { BtnAddClick(); });
    addButton(QStringLiteral("取消退出(&C)"), [this] { BtnCloseClick(); });
    addButton(QStringLiteral("保存退出(&E)"), [this] { SpeedButton1Click(); });
    TQZEdit *code = addEdit(QStringLiteral("工具编码"), QStringLiteral("TCode"));
    addEdit(QStringLiteral("工具名称"), QStringLiteral("TName"));
    addEdit(QStringLiteral("型号"), QStringLiteral("Type"));
    addEdit(QStringLiteral("单位"), QStringLiteral("UnitCode"));
    addEdit(QStringLiteral("供应商"), QStringLiteral("Supplier"));
    addEdit(QStringLiteral("品牌"), QStringLiteral("Sign"));
    addEdit(QStringLiteral("入库日期"), QStringLiteral("InDate"), edtDate);
    TQZEdit *charger = addEdit(QStringLiteral("采购人"), QStringLiteral("Charger"), edtFind);
    addEdit(QStringLiteral("数量"), QStringLiteral("Qty"), edtNumber);
    addEdit(QStringLiteral("价格"), QStringLiteral("Price"), edtNumber);
    addEdit(QStringLiteral("借出数量"), QStringLiteral("BQty"), edtNumber);
    TQZEdit *remark = addEdit(QStringLiteral("备注"), QStringLiteral("Remark"));
    connect(charger, &TQZEdit::buttonClicked, this,
            [charger] { ShowEditLookup(QStringLiteral("Charger"), charger); });
    connect(code, &QLineEdit::editingFinished, this, [this, code] {
        // CheckToolCode moves the focus on and makes the test itself.
        if (!m_checking && !code->isReadOnly() && !code->text().trimmed().isEmpty())
            codeIsFree();
    });
    // Enter in the last box acts as the save-and-add button, so a run of tools can be entered from
    // the keyboard.
    connect(remark, &QLineEdit::returnPressed, this, [this] { BtnAddClick(); });
}

// Puts the editor into new mode. It also runs after each save-and-add, so it has to undo what
// loadTool left behind: the mode, the id and the read-only code box.
void TFrmAToolEdit::startNew()
{
    EditMode = 1;
    m_id = -1;
    for (const QString f : {"TCode", "TName", "Type", "UnitCode", "Supplier", "Sign", "Charger", "Qty", "Price", "BQty",
                             "Remark"})
        edit(f)->clear();
    edit(QStringLiteral("InDate"))->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    edit(QStringLiteral("TCode"))->setReadOnly(false);
    edit(QStringLiteral("TCode"))->setFocus();
}

// Puts the editor into edit mode for a stored tool; saveTool calls it again to refresh the boxes
// after a conflict. A tool that is no longer there gives false, as does a read that fails before
// the row is found.
bool TFrmAToolEdit::loadTool(qlonglong id)
{
    EditMode = 2;
    m_id = id;
    bool found = false;
    try {
        const std::optional<QVariantMap> row = ToolLedger(AccountDatabase(), shop()).storedTool(id);
        found = row.has_value();
        if (!found)
            return false;
        showStored(*row);
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // The code of a stored tool is fixed here; the stock list changes it through a command of its
    // own.
    edit(QStringLiteral("TCode"))->setReadOnly(true);
    return found;
}

void TFrmAToolEdit::showStored(const QVariantMap &row)
{
    for (const QString f : {"TCode", "TName", "Type", "UnitCode", "Supplier", "Sign", "Charger", "Remark"})
        edit(f)->setText(storedValue(row, f).toString());
    // Shown without trailing zeros: a stored 2.5000 appears as "2.5".
    for (const QString f : {"Qty", "Price", "BQty"})
        edit(f)->setText(plainText(Money::fromVariant(storedValue(row, f))));
    edit(QStringLiteral("InDate"))->setText(dateText(storedValue(row, QStringLiteral("InDate"))));
    // The save writes only what differs from what the boxes show now, and
    // checks the stored row against the row as read.
    m_read.row = row;
    // Must come after all boxes are filled, because it reads them back. Going through the same
    // parsing as the later save means an untouched box gives the same value both times and does
    // not count as a change.
    boxes(&m_read.shown);
}

// Moves the focus off the code box first. That makes the box fire editingFinished, whose handler
// would run the same test, so m_checking silences it and a duplicate code is reported once instead
// of twice.
bool TFrmAToolEdit::CheckToolCode()
{
    m_checking = true;
    edit(QStringLiteral("TName"))->setFocus();
    m_checking = false;
    return codeIsFree();
}

// A stored tool leaves its own id out of the search, otherwise its own code would count as taken;
// a new tool passes -1. When the lookup itself fails the answer is false, so nothing is saved on
// an unchecked code.
bool TFrmAToolEdit::codeIsFree()
{
    try {
        if (ToolLedger(AccountDatabase(), shop()).codeTaken(text(QStringLiteral("TCode")), EditMode == 2 ? m_id : -1)) {
            inform(QStringLiteral("此编号已经存在请重新录入!"));
            edit(QStringLiteral("TCode"))->setFocus();
            return false;
        }
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    return true;
}

// Fills the record from the boxes. On false the texts and the date are already set but the numbers
// are not, so the record must not be used. Blank number boxes become a default Money.
bool TFrmAToolEdit::boxes(ToolRecord *t) const
{
    t->tCode = text(QStringLiteral("TCode"));
    t->tName = text(QStringLiteral("TName"));
    t->type = text(QStringLiteral("Type"));
    t->unitCode = text(QStringLiteral("UnitCode"));
    t->supplier = text(QStringLiteral("Supplier"));
    t->sign = text(QStringLiteral("Sign"));
    t->charger = text(QStringLiteral("Charger"));
    t->remark = text(QStringLiteral("Remark"));
    t->inDate = dateOf(text(QStringLiteral("InDate")));
    std::optional<Money> qty, price, bQty;
    // The || stops at the first bad number, so the user gets one message and the focus stays on
    // that box.
    if (!number(QStringLiteral("Qty"), &qty) || !number(QStringLiteral("Price"), &price) ||
        !number(QStringLiteral("BQty"), &bQty))
        return false;
    t->qty = qty.value_or(Money());
    t->price = price.value_or(Money());
    t->bQty = bQty.value_or(Money());
    return true;
}

// Saves by mode: a new tool is inserted and its id kept, a stored one is updated against the row
// as last read. True means the write went through; on false the buttons neither clear nor accept
// the dialog.
bool TFrmAToolEdit::saveTool()
{
    ToolRecord t;
    if (!boxes(&t))
        return false;
    if (EditMode != 2) {
        qlonglong id = -1;
        if (!write([&](Transaction &tx, ToolLedger &tools) { id = tools.saveTool(tx, t); }))
            return false;
        m_id = id;
    } else {
        // write reduces every failure to false, so this flag carries out of it the one case that
        // needs a reload.
        bool changedElsewhere = false;
        QVariantMap stored;
        const bool written = write([&](Transaction &tx, ToolLedger &tools) {
            try {
                stored = tools.saveTool(tx, m_id, m_read, t);
            } catch (const RowChangedElsewhere &) {
                // Rethrown so that the unit fails and write shows the message; swallowing it here
                // would make the refused save look like a success.
                changedElsewhere = true;
                throw;
            }
        });
        // Refused over another counter's change: the tool as stored now, or
        // the editor closes when it was deleted.
        if (changedElsewhere && !loadTool(m_id)) {
            reject();
            return false;
        }
        // Also reached after a successful reload: the boxes then hold the stored tool in place of
        // what was typed, and the user has to make the change again.
        if (!written)
            return false;
        // The tool as stored now: the next save here is checked against it.
        showStored(stored);
    }
    // Counts saves over the whole time the dialog is open. The stock list goes by this count and
    // not by the dialog's result, because a user may add several tools and then leave with cancel.
    ++m_saved;
    return true;
}

// Saves and stays open for the next tool. After editing a stored tool this also switches the
// editor to new mode. A failed check or save leaves the boxes as they are.
void TFrmAToolEdit::BtnAddClick()
{
    if (!CheckToolCode() || !saveTool())
        return;
    startNew();
}

void TFrmAToolEdit::SpeedButton1Click()
{
    if (!CheckToolCode() || !saveTool())
        return;
    accept();
}

void TFrmAToolEdit::BtnCloseClick()
{
    reject();
}

TFrmAToolRjtEdit::TFrmAToolRjtEdit(QWidget *parent) : ToolDialog(QStringLiteral("报废工具"), parent)
{
    setObjectName(QStringLiteral("FrmAToolRjtEdit"));
    addButton(QStringLiteral("取消退出(&C)"), [this] { reject(); });
    addButton(QStringLiteral("保存退出(&E)"), [this] { SaveClick(); });
    addToolHead();
    addEdit(QStringLiteral("报废日期"), QStringLiteral("RDate"), edtDate);
    addEdit(QStringLiteral("报废数量"), QStringLiteral("Qty"), edtNumber);
    addEdit(QStringLiteral("报废原因"), QStringLiteral("Remark"));
}

void TFrmAToolRjtEdit::setTool(const QVariantHash &tool)
{
    showTool(tool, QStringLiteral("RDate"));
}

void TFrmAToolRjtEdit::SaveClick()
{
    std::optional<Money> qty;
    if (!toolQty(&qty))
        return;
    // Filled by position, and the first six members are all texts, so two swapped entries would
    // still compile: code, name, type, brand, unit, reason, then quantity and date.
    const ToolScrap s{text(QStringLiteral("TCode")), text(QStringLiteral("TName")),   text(QStringLiteral("Type")),
                      text(QStringLiteral("Sign")),  text(QStringLiteral("UnitCode")), text(QStringLiteral("Remark")),
                      qty.value_or(Money()),         dateOf(text(QStringLiteral("RDate")))};
    if (write([&](Transaction &tx, ToolLedger &tools) { tools.applyScrap(tx, s); }))
        accept();
}

TFrmAToolBorrEdit::TFrmAToolBorrEdit(QWidget *parent) : ToolDialog(QStringLiteral("借出工具"), parent)
{
    setObjectName(QStringLiteral("FrmAToolBorrEdit"));
    addButton(QStringLiteral("取消退出(&C)"), [this] { reject(); });
    addButton(QStringLiteral("保存退出(&E)"), [this] { SaveClick(); });
    addEdit(QStringLiteral("单据编号"), QStringLiteral("BillNo"), edtText, true);
    addToolHead();
    addEdit(QStringLiteral("借出日期"), QStringLiteral("BDate"), edtDate);
    addEdit(QStringLiteral("借出数量"), QStringLiteral("Qty"), edtNumber);
    TQZEdit *man = addEdit(QStringLiteral("借出人"), QStringLiteral("BorrMan"), edtFind);
    addEdit(QStringLiteral("备注"), QStringLiteral("Remark"));
    connect(man, &TQZEdit::buttonClicked, this, [man] { ShowEditLookup(QStringLiteral("BorrMan"), man); });
}

void TFrmAToolBorrEdit::setTool(const QVariantHash &tool)
{
    // Placeholder meaning a new bill; the real number exists only once the loan has been written.
    edit(QStringLiteral("BillNo"))->setText(QStringLiteral("新单"));
    showTool(tool, QStringLiteral("BDate"));
}

void TFrmAToolBorrEdit::SaveClick()
{
    std::optional<Money> qty;
    if (!toolQty(&qty))
        return;
    const ToolLoan l{text(QStringLiteral("TCode")),    text(QStringLiteral("TName")),   text(QStringLiteral("Type")),
                     text(QStringLiteral("Sign")),     text(QStringLiteral("UnitCode")), text(QStringLiteral("BorrMan")),
                     text(QStringLiteral("Remark")),   qty.value_or(Money()),           dateOf(text(QStringLiteral("BDate")))};
    // The ledger returns the bill number from inside the unit. It is shown only when write reports
    // success, so a number from a failed unit does not reach the box.
    if (write([&](Transaction &tx, ToolLedger &tools) { m_billNo = tools.applyLoan(tx, l); })) {
        edit(QStringLiteral("BillNo"))->setText(m_billNo);
        accept();
    }
}

TFrmAToolRetuEdit::TFrmAToolRetuEdit(QWidget *parent) : ToolDialog(QStringLiteral("归还工具"), parent)
{
    setObjectName(QStringLiteral("FrmAToolRetuEdit"));
    addButton(QStringLiteral("取消退出(&C)"), [this] { reject(); });
    addButton(QStringLiteral("保存退出(&E)"), [this] { SaveClick(); });
    addToolHead();
    addEdit(QStringLiteral("借出日期"), QStringLiteral("BDate"), edtText, true);
    addEdit(QStringLiteral("借出数量"), QStringLiteral("Qty"), edtText, true);
    addEdit(QStringLiteral("单据编号"), QStringLiteral("BillNo"), edtText, true);
    addEdit(QStringLiteral("借出人"), QStringLiteral("BorrMan"), edtText, true);
    addEdit(QStringLiteral("未还数量"), QStringLiteral("Open"), edtText, true);
    addEdit(QStringLiteral("归还数量"), QStringLiteral("RQty"), edtNumber);
    addEdit(QStringLiteral("归还日期"), QStringLiteral("RDate"), edtDate);
    TQZEdit *man = addEdit(QStringLiteral("归还人"), QStringLiteral("RetuMan"), edtFind);
    addEdit(QStringLiteral("备注"), QStringLiteral("Remark"));
    connect(man, &TQZEdit::buttonClicked, this, [man] { ShowEditLookup(QStringLiteral("RetuMan"), man); });
}

void TFrmAToolRetuEdit::setLoan(const QVariantHash &loan)
{
    // The loan row's id is what the save goes by; the head boxes are only for display.
    m_loanId = loan.value(QStringLiteral("id")).toLongLong();
    for (const QString f : {"TCode", "TName", "Type", "UnitCode", "Sign", "BillNo", "BorrMan", "RetuMan", "Remark"})
        edit(f)->setText(loan.value(f.toLower()).toString());
    edit(QStringLiteral("BDate"))->setText(dateText(loan.value(QStringLiteral("bdate"))));
    const Money lent = Money::fromVariant(loan.value(QStringLiteral("qty")));
    // Still open is what was lent less what has come back: 5 lent and 2 returned gives 3. The
    // return quantity starts at that 3, so returning everything needs no typing, and a smaller
    // number makes a partial return.
    const Money open = lent - Money::fromVariant(loan.value(QStringLiteral("rqty")));
    edit(QStringLiteral("Qty"))->setText(plainText(lent));
    edit(QStringLiteral("Open"))->setText(plainText(open));
    edit(QStringLiteral("RQty"))->setText(plainText(open));
    edit(QStringLiteral("RDate"))->setText(Clock::today().toString(QStringLiteral("yyyy-MM-dd")));
    edit(QStringLiteral("RQty"))->setFocus();
}

void TFrmAToolRetuEdit::SaveClick()
{
    std::optional<Money> qty;
    // Does not use toolQty, since the loan is known by its id and the quantity is in RQty; here
    // Qty holds the quantity lent.
    if (!number(QStringLiteral("RQty"), &qty))
        return;
    // The quantity goes on as an optional, so the ledger can tell a blank box from a typed 0.
    // Scrapping and lending do not keep that difference.
    const ToolReturn r{m_loanId, qty, dateOf(text(QStringLiteral("RDate"))), text(QStringLiteral("RetuMan")),
                       text(QStringLiteral("Remark"))};
    if (write([&](Transaction &tx, ToolLedger &tools) { tools.applyReturn(tx, r); }))
        accept();
}

// ------------------------------------------------------------ lists

ToolListWindow::ToolListWindow(ToolList kind, const QString &caption, const QString &name, QWidget *parent)
    : StockBillList(caption,
                    BillListQuery(kind == ToolList::Returns ? QStringLiteral("t_ToolBorr") : QStringLiteral("t_ToolStk"),
                                  toolListTotals(kind)),
                    QStringLiteral("ToolStk"), columnsOf(kind), parent),
      m_kind(kind)
{
    setObjectName(name);
    showWithoutDay();
    listWithoutQueryRight();
    // Edit, delete, change of code and return all address their row by this id.
    setKeyField(QStringLiteral("ID"));
}

BillListStatements ToolListWindow::statementsFor(const QueryCondition &condition) const
{
    return toolListStatements(m_kind, condition);
}

// The current row as a hash keyed by lower-case field name, the form the dialogs' setters expect.
// It takes the query's fields and not the grid's columns, because setLoan reads rqty, which has no
// column. Without a current row the hash is empty, and the commands take that as nothing to do.
QVariantHash ToolListWindow::currentRow() const
{
    QVariantHash row;
    if (!hasCurrent())
        return row;
    for (TField *f : QryMain()->Fields())
        row.insert(f->FieldName().toLower(), f->AsVariant());
    return row;
}

bool ToolListWindow::otherShop() const
{
    const QString s = currentRow().value(QStringLiteral("shopno")).toString().trimmed();
    // A row with no shop number counts as the shop's own, and so does having no current row.
    return !s.isEmpty() && !sameShop(s, shop());
}

void ToolListWindow::refuseOtherShop()
{
    inform(QStringLiteral("非本店数据,不能操作"));
}

// The counterpart of ToolDialog::write for commands that work straight on the list. A MasterError
// is shown and gives false, and the callers then leave the list as it is.
bool ToolListWindow::writeTools(const std::function<void(Transaction &, ToolLedger &)> &work)
{
    try {
        Database &db = AccountDatabase();
        ToolLedger tools(db, shop());
        runUnit(db, [&](Transaction &tx) { work(tx, tools); });
    } catch (const MasterError &e) {
        inform(e.message());
        return false;
    } catch (const std::exception &e) {
        showDataError(e);
    }
    return true;
}

void ToolListWindow::BtnPlusClick()
{
    // Without a current row the code is empty, and RunToolLoanReport returns without doing
    // anything.
    RunToolLoanReport(currentRow().value(QStringLiteral("tcode")).toString(), QStringLiteral("报表中心"));
}

TFrmAToolstock::TFrmAToolstock(QWidget *parent)
    : ToolListWindow(ToolList::Stock, QStringLiteral("工具库存"), QStringLiteral("FrmAToolstock"), parent)
{
    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("打印"), [this] { SpeedButton4Click(); });
    addCommand(QStringLiteral("新增工具"), [this] { BtnAddClick(); });
    addCommand(QStringLiteral("修改"), [this] { BtnEditClick(); });
    addCommand(QStringLiteral("删除"), [this] { btnDeleteClick(); });
    addCommand(QStringLiteral("更改工具编号"), [this] { SpeedButton1Click(); });
    addCommand(QStringLiteral("工具报废"), [this] { BtnRejectClick(); });
    QToolButton *plus = addCommand(QStringLiteral("借出明细"), [this] { BtnPlusClick(); });
    // Owned by the button, so the menu lasts as long as the handlers that use it.
    auto *menu = new QMenu(plus);
    connect(menu->addAction(QStringLiteral("借出未还明细")), &QAction::triggered, this, [this] { BtnPlusClick(); });
    menu->addAction(QStringLiteral("全部借还明细"));
    // Without this policy Qt does not emit customContextMenuRequested and the right click would
    // open nothing.
    plus->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plus, &QWidget::customContextMenuRequested, this,
            [plus, menu](const QPoint &p) { menu->exec(plus->mapToGlobal(p)); });
    // No right is asked for the import.
    addCommand(QStringLiteral("导入数据"),
               [this] { ShowImport(DBGrid1(), QStringLiteral("Share"), QStringLiteral("t_ToolStk")); });
    // Double click goes through the command's handler, so the right and the shop are checked there
    // as well.
    DBGrid1()->OnDblClick = [this](QObject *) { BtnEditClick(); };
}

void TFrmAToolstock::BtnAddClick()
{
    // The right is asked for by the command's caption; a caption changed in the constructor does
    // not change the name asked for here.
    if (!allowed(QStringLiteral("新增工具")))
        return;
    TFrmAToolEdit editor(this);
    editor.startNew();
    editor.exec();
    if (editor.savedCount() > 0)
        reopen();
}

void TFrmAToolstock::BtnEditClick()
{
    if (!allowed(QStringLiteral("修改")))
        return;
    const QVariantHash row = currentRow();
    if (row.isEmpty())
        return;
    // Tested before the editor opens, so another shop's tool cannot be typed over first and
    // refused afterwards.
    if (otherShop()) {
        inform(QStringLiteral("非本店数据,不能修改"));
        return;
    }
    TFrmAToolEdit editor(this);
    editor.loadTool(row.value(QStringLiteral("id")).toLongLong());
    editor.exec();
    // Also after a refused save: the list shows the tool as stored.
    reopen();
}

void TFrmAToolstock::btnDeleteClick()
{
    if (!allowed(QStringLiteral("删除")))
        return;
    const QVariantHash row = currentRow();
    if (row.isEmpty())
        return;
    if (writeTools([&](Transaction &tx, ToolLedger &tools) {
            tools.deleteTool(tx, row.value(QStringLiteral("id")).toLongLong());
        }))
        reopen();
}

void TFrmAToolstock::SpeedButton1Click()
{
    if (!allowed(QStringLiteral("更改工具编号")))
        return;
    const QVariantHash row = currentRow();
    if (row.isEmpty())
        return;
    // The tool is addressed by id, so its code can change under it. The dialog stays alive until
    // the write is done, because NewCode is read from inside the unit.
    TFrmAEditCode dialog(this);
    dialog.setWindowTitle(QStringLiteral("修改编号"));
    dialog.LbCap()->setText(QStringLiteral("工具编号"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (writeTools([&](Transaction &tx, ToolLedger &tools) {
            tools.changeCode(tx, row.value(QStringLiteral("id")).toLongLong(), dialog.NewCode());
        }))
        reopen();
}

void TFrmAToolstock::BtnRejectClick()
{
    // The setter passed here belongs to the scrap dialog and takes the same kind of hash that
    // currentRow builds.
    if (allowed(QStringLiteral("工具报废")))
        editCurrentRow(&TFrmAToolRjtEdit::setTool);
}

void TFrmAToolstock::SpeedButton4Click()
{
    PrintClick();
}

TFrmAToolBorrow::TFrmAToolBorrow(QWidget *parent)
    : ToolListWindow(ToolList::Lending, QStringLiteral("工具借出"), QStringLiteral("FrmAToolBorrow"), parent)
{
    findWithoutQueryRight();
    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("借出"), [this] { BtnAddClick(); });
    addCommand(QStringLiteral("借出明细"), [this] { BtnPlusClick(); });
    DBGrid1()->OnDblClick = [this](QObject *) { BtnAddClick(); };
}

void TFrmAToolBorrow::BtnAddClick()
{
    // Rows here are tools, so the loan starts from a tool and takes its number on saving; in the
    // returns list the rows are loans already.
    editCurrentRow(&TFrmAToolBorrEdit::setTool);
}

TFrmAToolReturn::TFrmAToolReturn(QWidget *parent)
    : ToolListWindow(ToolList::Returns, QStringLiteral("归还工具"), QStringLiteral("FrmAToolReturn"), parent)
{
    findWithoutQueryRight();
    addCommand(QStringLiteral("查询"), [this] { QueryClick(); });
    addCommand(QStringLiteral("归还"), [this] { BtnAddClick(); });
    DBGrid1()->OnDblClick = [this](QObject *) { BtnAddClick(); };
}

void TFrmAToolReturn::BtnAddClick()
{
    editCurrentRow(&TFrmAToolRetuEdit::setLoan);
}

// Shows the stored report of a tool's loans. An empty code ends it silently. The report is first
// looked up by name among the stored rules, and a failed lookup stops here too, so the report is
// run only when it is known to exist.
void RunToolLoanReport(const QString &toolCode, const QString &formName)
{
    if (toolCode.trimmed().isEmpty())
        return;
    const QString report = QStringLiteral("工具借出明细");
    // The report library runs a missing rule silently: say it is missing.
    bool stored = false;
    try {
        const QStringList names = ReportCentreRuleNames(AccountDatabase());
        // Stored names are trimmed before comparing, so padding around a name does not make the
        // report look missing.
        stored = std::any_of(names.begin(), names.end(), [&](const QString &n) { return n.trimmed() == report; });
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    if (!stored) {
        // With formName "报表中心" the text reads "对不起报表中心--工具借出明细报表不存在".
        inform(QStringLiteral("对不起") + formName + QStringLiteral("--") + report + QStringLiteral("报表不存在"));
        return;
    }
    // Without a data unit the connection text is empty; otherwise the same text is passed for both
    // connection arguments.
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, QString(), formName, report, {toolCode});
}

// Registers the three lists and the four dialogs under their class names. The names are plain
// strings, so renaming a class does not change the name it is registered under.
void RegisterToolWindows()
{
    RegisterWindowClass<TFrmAToolstock>(QStringLiteral("TFrmAToolstock"));
    RegisterWindowClass<TFrmAToolBorrow>(QStringLiteral("TFrmAToolBorrow"));
    RegisterWindowClass<TFrmAToolReturn>(QStringLiteral("TFrmAToolReturn"));
    RegisterWindowClass<TFrmAToolEdit>(QStringLiteral("TFrmAToolEdit"));
    RegisterWindowClass<TFrmAToolBorrEdit>(QStringLiteral("TFrmAToolBorrEdit"));
    RegisterWindowClass<TFrmAToolRetuEdit>(QStringLiteral("TFrmAToolRetuEdit"));
    RegisterWindowClass<TFrmAToolRjtEdit>(QStringLiteral("TFrmAToolRjtEdit"));
}

} // namespace qz
