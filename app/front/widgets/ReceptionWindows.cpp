/*
 * Builds two windows: the full-screen editor of a settlement bill, in a standard and a special
 * variant, and the dialog that shows a vehicle's service history. The editor's constructor makes
 * the model first, then binds edits to its head and two grids to its service and material lines;
 * the first show loads column layouts, the bill, the pick lists and then the rights. Values typed
 * into a grid stay in a pending row until postLines puts them into the data sets, so saving,
 * printing and adding a package each call it first. The history dialog runs one query for the tab
 * in front and moves one shared data source to that tab's grid.
 */
#include "app/front/widgets/ReceptionWindows.h"

#include "app/customers/widgets/CardPassword.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/front/widgets/ServicePickers.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "app/stock/widgets/SelectStock.h"
#include "app/stock/widgets/StorageWindows.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

namespace qz {

namespace {


// True when the record holds nothing the operator entered. BillNo, PayType, ShopNo and discount
// are passed over, as a row may carry them without being a line: a row with only PayType 客付 counts
// as blank, while the same row with an SItemCode does not.
bool isBlankRecord(TDataSet *ds)
{
    for (TField *f : ds->Fields())
        if (!DocumentRecord::isEmptyValue(f->Value()) && !sameCode(f->FieldName(), QStringLiteral("BillNo")) &&
            !sameCode(f->FieldName(), QStringLiteral("PayType")) && !sameCode(f->FieldName(), QStringLiteral("ShopNo")) &&
            !sameCode(f->FieldName(), QStringLiteral("discount")))
            return false;
    return true;
}

// Finishes a row that is still being inserted or edited; a closed data set, or one that is only
// browsed, is left alone. A blank inserted row is cancelled rather than posted, but an existing
// row being edited is posted even when it has been emptied.
void postPending(TDataSet *ds)
{
    if (!ds->Active() || !isEditState(ds->State()))
        return;
    // The grid's empty new row is no line.
    if (ds->State() == TDataSetState::dsInsert && isBlankRecord(ds))
        ds->Cancel();
    else
        ds->Post();
}

// Gathers what the model needs to know from the application options, the session's shop, the
// operator's rights and INC.ini. The plate prefix falls back to 粤 when the file has no entry for
// it.
BillEntryOptions entryOptions(const ReceptionVariant &variant)
{
    const AppOptions &o = appOptions();
    BillEntryOptions e;
    e.workDiscountOnTotal = o.WorkDiscountOnTotal;
    e.materialDiscountOnTotal = o.MaterialDiscountOnTotal;
    e.useMgmtFee = o.UseMgmtFee;
    e.mgmtFeeRate = o.MgmtFeeRate;
    e.shopNo = appSession().currentShopNo;
    e.costRight = CheckShellRight(variant.caption, QStringLiteral("材料成本"), false);
    e.platePrefix = ReadIniValue(AppFilePath(QStringLiteral("INC.ini")), QStringLiteral("联系公司"),
                                 QStringLiteral("车牌前导"), QStringLiteral("粤"))
                        .toString();
    if (variant.specialBill) {
        // special() builds a new set from the one filled above, so the cost right is set after it.
        // The special bill asks for it under 配件成本, the standard one under 材料成本.
        e = BillEntryOptions::special(e);
        e.costRight = CheckShellRight(variant.caption, QStringLiteral("配件成本"), false);
    }
    return e;
}

// One column of a grid built here. The field name is read as Latin-1 and the title as UTF-8, so
// only the title may hold Chinese text.
struct GridColumn {
    const char *field;
    const char *title;
};

} // namespace

// ------------------------------------------------------------------ editor

ReceptionVariant ReceptionVariant::special()
{
    // Caption, kind and the specialBill flag belong together: the caption also names the rights
    // asked for, the report and the layout files, so changing it detaches the window from layouts
    // already stored.
    ReceptionVariant v;
    v.caption = QStringLiteral("特殊美容单");
    v.kind = BillKind::special();
    v.specialBill = true;
    return v;
}

TFrmReceptionRct::TFrmReceptionRct(QWidget *parent) : TFrmReceptionRct(parent, ReceptionVariant{}) {}

// The base class is built before m_variant, so it is given the parameter and not the member. The
// body depends on its order: the model comes before anything bound to its data sets, the head
// layout goes into the client layout before the totals, and wireHead runs last because it looks
// the head layout up again.
TFrmReceptionRct::TFrmReceptionRct(QWidget *parent, const ReceptionVariant &variant)
    : TBillEntryWindow(variant.caption, variant.kind, parent), m_variant(variant)
{
    const QString kCaption = m_variant.caption;
    const bool special = m_variant.specialBill;
    setWindowState(windowState() | Qt::WindowMaximized);
    Database &db = AccountDatabase();
    // The window hands itself to the model as its user interface, so the model can call back for
    // the pickers and the customer editor. Everything below that reads m_model needs this line to
    // have run.
    setModel(new SettlementBillModel(db, *this, entryOptions(m_variant), this));
    // The working date is today at midnight, taken from Clock, with no time of day in it.
    m_model->WorkDate = QDateTime(Clock::today(), QTime(0, 0));
    m_printDetail = new TQzMemTable(this);
    m_printDetail->setObjectName(QStringLiteral("TblPrintDetail"));

    auto *layout = new QVBoxLayout(client());
    auto *title = new QLabel(kCaption, client());
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    auto *tools = new QHBoxLayout;
    addBillButtons(tools);
    addButton(tools, QStringLiteral("选择套餐"), QStringLiteral("package"), [this] { PackageClick(); });
    addButton(tools, QStringLiteral("历史查询"), QStringLiteral("history"), [this] { HistoryClick(); });
    addButton(tools, QStringLiteral("收款"), QStringLiteral("receive"), [this] { ReceiveClick(); })->hide();
    if (special) {
        // Buttons are looked up by the key given to addButton. An unknown key would yield a null
        // pointer here, so these strings must match the ones used above exactly.
        m_buttons.value(QStringLiteral("package"))->hide();
        m_buttons.value(QStringLiteral("history"))->hide();
    }
    tools->addWidget(m_printAfterSave);
    tools->addStretch(1);
    layout->addLayout(tools);

    auto *head = new QGridLayout;
    // r counts the rows of the head, and the last argument of addEdit counts label and edit pairs,
    // not grid columns: pair 3 ends up in grid columns 6 and 7.
    int r = 0;
    addEdit(QStringLiteral("工单号"), QStringLiteral("BillNo"), r, 0)->SetReadOnly(true);
    addEdit(QStringLiteral("手工单号"), QStringLiteral("ReBillNo"), r, 1);
    // Both branches leave r at 1. The standard bill has put 卡类型 in pair 0 of that row and the
    // special bill leaves that place empty, which is why the date starts at pair 1 for both.
    if (!special) {
        addEdit(QStringLiteral("会员卡号"), QStringLiteral("CardNo"), r, 2);
        addEdit(QStringLiteral("卡余额"), QStringLiteral("CardSum"), r, 3)->SetReadOnly(true);
        addEdit(QStringLiteral("卡类型"), QStringLiteral("CardType"), ++r, 0)->SetReadOnly(true);
    } else {
        addEdit(QStringLiteral("客户类型"), QStringLiteral("ClientType"), r, 2)->SetReadOnly(true);
        ++r;
    }
    addEdit(QStringLiteral("日期"), QStringLiteral("BillDate"), r, 1)->setDataType(edtDate);
    addEdit(QStringLiteral("车牌号"), QStringLiteral("VIN"), r, 2)->setDataType(edtFind);
    addEdit(QStringLiteral("客户号"), QStringLiteral("CCode"), r, 3)->setDataType(edtFind);
    addEdit(QStringLiteral("车型"), QStringLiteral("Model"), ++r, 0)->setDataType(edtFind);
    addEdit(QStringLiteral("客户名称"), QStringLiteral("CName"), r, 1)->setDataType(edtFind);
    addEdit(special ? QStringLiteral("送修人") : QStringLiteral("送车人"), QStringLiteral("LinkMen"), r, 2);
    addEdit(QStringLiteral("手机"), QStringLiteral("HTel"), r, 3);
    addEdit(QStringLiteral("电话"), QStringLiteral("Tel"), ++r, 0);
    addEdit(QStringLiteral("里程"), QStringLiteral("Mileage"), r, 1);
    addEdit(QStringLiteral("单位"), QStringLiteral("MileageUnit"), r, 2);
    addEdit(QStringLiteral("年份"), QStringLiteral("YearQty"), r, 3);
    addEdit(QStringLiteral("车架"), QStringLiteral("MarkNo"), ++r, 0);
    addEdit(QStringLiteral("引擎"), QStringLiteral("EngineNo"), r, 1);
    addEdit(QStringLiteral("座位数"), QStringLiteral("SeatQty"), r, 2);
    addEdit(QStringLiteral("进厂"), QStringLiteral("INtime"), r, 3)->setDataType(edtDate);
    addEdit(QStringLiteral("出厂"), QStringLiteral("Outtime"), ++r, 0)->setDataType(edtDate);
    // The first element spells out the tuple type, and the braces after it take theirs from it.
    // The captions hold Chinese text and are decoded as UTF-8, the field names as Latin-1.
    for (const auto &[caption, field, column] :
         {std::tuple{"检验", "checker", 1}, {"主修", "MainWorker", 2}, {"接单", "Receiver", 3}})
        addEdit(QString::fromUtf8(caption), QString::fromLatin1(field), r, column)->setDataType(edtFind);
    addEdit(QStringLiteral("结算"), QStringLiteral("Settler"), ++r, 0)->setDataType(edtFind);
    addEdit(QStringLiteral("说明"), QStringLiteral("MisInfo"), r, 1)->setDataType(edtFind);
    addEdit(QStringLiteral("重要事项"), QStringLiteral("ClientEvent"), r, 2)->setDataType(edtFind);
    addEdit(QStringLiteral("车前检查"), QStringLiteral("Remark"), r, 3);
    addEdit(QStringLiteral("说明"), QStringLiteral("Brief"), ++r, 0);
    addEdit(QStringLiteral("随车附件"), QStringLiteral("Slave"), r, 1);
    addEdit(QStringLiteral("客户/取车"), QStringLiteral("CMarker"), r, 2);
    auto *fwLabel = new QLabel(QStringLiteral("服务类别"), client());
    m_fwType = new QComboBox(client());
    m_fwType->setEditable(true);
    fwLabel->setBuddy(m_fwType);
    // Placed directly in grid columns 6 and 7, which is pair 3 of this row; the addEdit calls
    // above used pairs 0 to 2.
    head->addWidget(fwLabel, r, 6);
    head->addWidget(m_fwType, r, 7);
    auto *storeNoLabel = new QLabel(QStringLiteral("仓库编码"), client());
    m_storageNo = new QLineEdit(client());
    m_storageNo->setObjectName(QStringLiteral("edtStorageNo"));
    storeNoLabel->setBuddy(m_storageNo);
    auto *storeNameLabel = new QLabel(QStringLiteral("仓库名称"), client());
    m_storageName = new QLineEdit(client());
    m_storageName->setObjectName(QStringLiteral("edtStorageName"));
    storeNameLabel->setBuddy(m_storageName);
    auto *storeButton = new QPushButton(QStringLiteral("..."), client());
    storeButton->setAccessibleName(QStringLiteral("选择仓库"));
    storeButton->setAutoDefault(false);
    connect(storeButton, &QPushButton::clicked, this, [this] { pickWarehouse(); });
    // The bill's warehouse is the model's: a material typed into the grid
    // costs at the warehouse shown, however it got there.
    connect(m_storageNo, &QLineEdit::textChanged, this, [this](const QString &t) { m_model->storageNo = t; });
    connect(m_storageName, &QLineEdit::textChanged, this, [this](const QString &t) { m_model->storageName = t; });
    // Its double-click opens the picker as its button does.
    m_storageNo->installEventFilter(this);
    // The warehouse row is laid out by hand with grid column numbers. Number and button share one
    // cell through storeBox, so the row keeps the same label and edit columns as the rows above.
    ++r;
    head->addWidget(storeNoLabel, r, 0);
    auto *storeBox = new QHBoxLayout;
    storeBox->addWidget(m_storageNo);
    storeBox->addWidget(storeButton);
    head->addLayout(storeBox, r, 1);
    head->addWidget(storeNameLabel, r, 2);
    head->addWidget(m_storageName, r, 3);
    auto *settled = new QCheckBox(QStringLiteral("已结算"), client());
    settled->setObjectName(QStringLiteral("chkIsSettle"));
    head->addWidget(settled, r, 4);
    // Carries the operator's tick into the head as 1 or 0. The head has to be in an edit state
    // before a field is set, so it is switched first when it is only being browsed; a closed head
    // is ignored.
    connect(settled, &QCheckBox::toggled, this, [this](bool on) {
        TQzMemTable *h = m_model->head();
        if (!h->Active())
            return;
        if (!isEditState(h->State()))
            h->Edit();
        h->FieldByName(QStringLiteral("IsSettle"))->setValue(on ? 1 : 0);
    });
    // The special bill hides these controls instead of leaving them out, so showEvent, beforeSave
    // and gridPick can use the warehouse edits and the combo box without asking which variant is
    // open.
    if (special) {
        for (QWidget *w : std::initializer_list<QWidget *>{fwLabel, m_fwType, storeNoLabel, m_storageNo, storeButton,
                                                           storeNameLabel, m_storageName, settled})
            w->hide();
    }
    // Brings 已结算 and 服务类别 up to date whenever the head's data changes, as these two are plain Qt
    // controls and not data-bound edits. Either field missing from the head means neither control
    // is touched.
    m_headSource->OnDataChange = [this, settled](TDataSource *, TField *) {
        TQzMemTable *h = m_model->head();
        if (h->Active() && h->FindField(QStringLiteral("IsSettle")) && h->FindField(QStringLiteral("FwType"))) {
            // Without the blocker, setChecked would emit toggled, whose handler puts the head into
            // edit and writes the value back, so merely showing a bill would make it look changed.
            // The combo box is blocked below for the same reason.
            QSignalBlocker block(settled);
            settled->setChecked(h->FieldByName(QStringLiteral("IsSettle"))->AsInteger() != 0);
            block.unblock();
            QSignalBlocker blockKind(m_fwType);
            m_fwType->setCurrentText(h->FieldByName(QStringLiteral("FwType"))->AsString());
        }
    };
    // The other direction of the binding: text typed or picked goes into FwType. A closed head, or
    // one without that field, is ignored, and a browsed head is put into edit first.
    connect(m_fwType, &QComboBox::currentTextChanged, this, [this](const QString &t) {
        TQzMemTable *h = m_model->head();
        if (!h->Active())
            return;
        if (!h->FindField(QStringLiteral("FwType")))
            return;
        if (!isEditState(h->State()))
            h->Edit();
        h->FieldByName(QStringLiteral("FwType"))->setAsString(t);
    });
    layout->addLayout(head);

    // Called between adding the head and adding the totals, because buildGrids appends its
    // splitter to the client layout and so lands between the two.
    buildGrids();

    auto *totals = new QGridLayout;
    // c counts grid columns, two for each label and edit, with eight to a row. The fifth total has
    // c = 8 and so goes to row 1, column 0; the standard bill's thirteenth has c = 24 and starts
    // row 3.
    int c = 0;
    const auto total = [&](const QString &caption, const QString &field) {
        auto *label = new QLabel(caption, client());
        TQZDBEDIT *edit = makeHeadEdit(field);
        label->setBuddy(edit);
        totals->addWidget(label, c / 8, c % 8);
        totals->addWidget(edit, c / 8, c % 8 + 1);
        c += 2;
        // Stored under the lower-case field name, as in addEdit, so hideHeadControl can hide a
        // total together with its label.
        m_labels.insert(field.toLower(), label);
        return edit;
    };
    if (special) {
        total(QStringLiteral("维修标准价"), QStringLiteral("STimesAmount"));
        total(QStringLiteral("折扣"), QStringLiteral("XZhe"));
        total(QStringLiteral("维修优惠价"), QStringLiteral("TimesAmount"));
        total(QStringLiteral("配件标准价"), QStringLiteral("SPartsAmount"));
        total(QStringLiteral("折扣"), QStringLiteral("CZhe"));
        total(QStringLiteral("配件优惠价"), QStringLiteral("PartsAmount"));
        total(QStringLiteral("托车费"), QStringLiteral("tcAmount"));
        total(QStringLiteral("年审费"), QStringLiteral("nsAmount"));
        total(QStringLiteral("其他费"), QStringLiteral("otherAmount"));
        total(QStringLiteral("税金"), QStringLiteral("TaxAmount"));
        total(QStringLiteral("行管费"), QStringLiteral("ManaAmount"));
        total(QStringLiteral("维修结算"), QStringLiteral("TotalAmount"));
    } else {
        total(QStringLiteral("项目合计"), QStringLiteral("STimesAmount"));
        total(QStringLiteral("折扣"), QStringLiteral("XZhe"));
        total(QStringLiteral("会员价"), QStringLiteral("TimesAmount"));
        total(QStringLiteral("成本："), QStringLiteral("CostAmount"))->SetReadOnly(true);
        total(QStringLiteral("材料合计"), QStringLiteral("SPartsAmount"));
        total(QStringLiteral("折扣"), QStringLiteral("CZhe"));
        total(QStringLiteral("会员价"), QStringLiteral("PartsAmount"));
        total(QStringLiteral("行管费："), QStringLiteral("ManaAmount"));
        total(QStringLiteral("托车费"), QStringLiteral("tcAmount"));
        total(QStringLiteral("年审费"), QStringLiteral("nsAmount"));
        total(QStringLiteral("其他费"), QStringLiteral("otherAmount"));
        total(QStringLiteral("税金"), QStringLiteral("TaxAmount"));
        total(QStringLiteral("总计"), QStringLiteral("TotalAmount"));
    }
    layout->addLayout(totals);
    auto *help = new QLabel(special ? QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  "
                                                     "F5维修项目 F6 维修配件 F9 打印")
                                    : QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  F5美容项目 "
                                                     "F6 美容材料 F9 打印"),
                            client());
    help->setObjectName(QStringLiteral("lblHelp"));
    layout->addWidget(help);
    wireHead();
}

TFrmReceptionRct::~TFrmReceptionRct() = default;

// Makes a label and a bound edit but does not place them: the position is kept in the dynamic
// properties row and column until wireHead reads it. Label and edit are found by the same
// lower-case field name, which is what lets wireHead and hideHeadControl pair them up.
TQZDBEDIT *TFrmReceptionRct::addEdit(const QString &caption, const QString &field, int row, int column)
{
    auto *label = new QLabel(caption, client());
    TQZDBEDIT *edit = makeHeadEdit(field);
    label->setBuddy(edit);
    m_labels.insert(field.toLower(), label);
    // Placed by the caller's grid: row and column pairs.
    edit->setProperty("row", row);
    edit->setProperty("column", column);
    return edit;
}

// Hides an edit together with its label. A field this variant has no control for is passed over,
// as with CostAmount on the special bill, so callers need not check the variant.
void TFrmReceptionRct::hideHeadControl(const QString &field)
{
    if (TQZDBEDIT *e = m_edits.value(field.toLower()))
        e->hide();
    if (QLabel *l = m_labels.value(field.toLower()))
        l->hide();
}

// Builds both line grids in one splitter and binds them to the model's services and materials. It
// needs the model to be set and the client's QVBoxLayout to be installed already, since it adds
// the splitter to that layout.
void TFrmReceptionRct::buildGrids()
{
    auto *split = new QSplitter(Qt::Vertical, client());
    const auto makeGrid = [&](const QString &name, TDataSource *source, const QList<GridColumn> &columns) {
        auto *grid = new TQZDBGrid(split);
        grid->setObjectName(name);
        grid->Columns()->BeginUpdate();
        for (const GridColumn &gc : columns) {
            TQZColumn *col = grid->Columns()->Add();
            col->SetFieldName(QString::fromLatin1(gc.field));
            col->Title()->SetCaption(QString::fromUtf8(gc.title));
            // Each column gets the "..." button, which leads to gridPick; that method decides by
            // the selected field whether there is anything to pick.
            col->SetButtonStyle(TQZColumn::cbsEllipsis);
        }
        grid->Columns()->EndUpdate();
        grid->SetDataSource(source);
        return grid;
    };
    m_serviceSource = new TDataSource(this);
    m_serviceSource->setDataSet(m_model->services());
    m_materialSource = new TDataSource(this);
    m_materialSource->setDataSet(m_model->materials());
    if (m_variant.specialBill) {
        m_serviceGrid = makeGrid(QStringLiteral("dbgdetail1"), m_serviceSource,
                                 {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimePrice", "工时价"},
                                  {"Discount", "折扣"}, {"TimeAmount", "工时费"}, {"PayType", "结算方式"},
                                  {"Scode", "服务人员"}});
        m_materialGrid = makeGrid(QStringLiteral("dbgdetail2"), m_materialSource,
                                  {{"ItemCode", "配件编号"}, {"ItemName", "名称"}, {"UnitCode", "单位"}, {"Qty", "数量"},
                                   {"Price", "单价"}, {"Amount", "金额"}, {"PayType", "结算方式"}});
        // The special bill's service grid still has its Scode column, only not visible. The null
        // check covers a grid in which the column is not found.
        if (TQZColumn *c = FindColumnByFieldName(m_serviceGrid, QStringLiteral("Scode")))
            c->SetVisible(false);
    } else {
        m_serviceGrid = makeGrid(QStringLiteral("dbgdetail1"), m_serviceSource,
                                 {{"SItemCode", "项目编号"}, {"SItemName", "项目名称"}, {"TimePrice", "工时价"},
                                  {"Discount", "折扣"}, {"TimeAmount", "工时费"}, {"PayType", "结算方式"}, {"Remark", "备注"}});
        m_materialGrid = makeGrid(QStringLiteral("dbgdetail2"), m_materialSource,
                                  {{"ItemCode", "材料编号"}, {"ItemName", "材料名称"}, {"Qty", "数量"}, {"UnitCode", "单位"},
                                   {"Price", "单价"}, {"Discount", "折扣"}, {"Amount", "金额"}, {"costprice", "成本价"},
                                   {"PayType", "结算方式"}, {"Scode", "领料人"}});
    }
    if (TQZColumn *c = FindColumnByFieldName(m_serviceGrid, QStringLiteral("PayType")))
        c->SetPickList({QStringLiteral("客付"), QStringLiteral("赠送"), QStringLiteral("自用"), QStringLiteral("返修")});
    // The material list ends with an empty entry, which the service list lacks, so a material's
    // PayType can be set back to blank from the list.
    if (TQZColumn *c = FindColumnByFieldName(m_materialGrid, QStringLiteral("PayType")))
        c->SetPickList({QStringLiteral("客付"), QStringLiteral("赠送"), QStringLiteral("自用"), QStringLiteral("返修"), QString()});
    // The cell button and a double-click run the same pick. The handlers look up the selected
    // field when they are called, so they follow the cursor.
    m_serviceGrid->OnEditButtonClick = m_serviceGrid->OnDblClick = [this](QObject *) { gridPick(true); };
    m_materialGrid->OnEditButtonClick = m_materialGrid->OnDblClick = [this](QObject *) { gridPick(false); };
    // The cast relies on the constructor having given client() a QVBoxLayout. The stretch of 1
    // lets the grids take the height left over by the head and the totals.
    static_cast<QVBoxLayout *>(client()->layout())->addWidget(split, 1);
}

// Places the edits that addEdit prepared and connects the find buttons of the head. The
// constructor must have added the head and total layouts before this runs.
void TFrmReceptionRct::wireHead()
{
    // Place the head edits in their grid (row, column pair).
    auto *layout = static_cast<QVBoxLayout *>(client()->layout());
    // The head is the first QGridLayout from the top. The button row is a QHBoxLayout and is
    // passed over, and the totals are also a QGridLayout but come later, so adding another grid
    // layout above the head would send the edits to the wrong place.
    QGridLayout *head = nullptr;
    for (int i = 0; i < layout->count(); ++i)
        if (auto *g = qobject_cast<QGridLayout *>(layout->itemAt(i)->layout())) {
            head = g;
            break;
        }
    for (auto it = m_edits.begin(); it != m_edits.end(); ++it) {
        TQZDBEDIT *e = it.value();
        // Edits made for the totals are in m_edits too but carry no row property, as the
        // constructor has already placed them; skipping them keeps them where they are.
        if (!e->property("row").isValid() || !head)
            continue;
        const int row = e->property("row").toInt(), column = e->property("column").toInt();
        // A pair takes two grid columns: column 2 puts the label in 4 and the edit in 5.
        head->addWidget(m_labels.value(it.key()), row, column * 2);
        head->addWidget(e, row, column * 2 + 1);
    }
    wireVehicleAndCustomerPickers();
    onHeadButton(QStringLiteral("CName"), [this] { SelectVehicle(m_model->head(), QString(), 1, this); });
    // These fields share one generic lookup. The lambda keeps its own copy of the field name
    // because it runs on a click, long after the loop has ended, and it fetches the field only
    // then.
    for (const char *f : {"checker", "MainWorker", "Receiver", "Settler", "MisInfo", "ClientEvent"}) {
        const QString field = QString::fromLatin1(f);
        onHeadButton(field, [this, field] { ShowFieldLookup(m_model->head()->FieldByName(field)); });
    }
}

// Loads the window's contents on its first show only. m_shown is set before the work starts, so a
// load that fails is reported once and not tried again when the window is shown later.
void TFrmReceptionRct::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    try {
        loadLayouts();
        m_model->LoadBill();
        // Setting the texts fires textChanged, which writes the same values back to the model, so
        // edits and model agree from here on.
        m_storageNo->setText(m_model->storageNo);
        m_storageName->setText(m_model->storageName);
        QStringList kinds;
        SqlQuery q(AccountDatabase(), QStringLiteral("SELECT DISTINCT ServiceType FROM tServicetype"));
        q.exec();
        while (q.next())
            kinds << q.value(0).toString();
        if (TField *fw = m_model->head()->FindField(QStringLiteral("FwType"))) {
            // Filling an empty combo box makes Qt select the first entry, and unblocked that would
            // overwrite the bill's FwType with it. setCurrentText then shows the bill's own kind;
            // the box is editable, so a kind that is not in the list is shown as well.
            QSignalBlocker block(m_fwType);
            m_fwType->addItems(kinds);
            m_fwType->setCurrentText(fw->AsString());
        }
        QStringList units;
        SqlQuery u(AccountDatabase(), QStringLiteral("SELECT DISTINCT UnitCode FROM tMaterial WHERE UnitCode IS NOT NULL"));
        u.exec();
        while (u.next())
            units << u.value(0).toString();
        if (TQZColumn *c = FindColumnByFieldName(m_materialGrid, QStringLiteral("UnitCode")))
            c->SetPickList(units);
        // Comes after loadLayouts so that columns are hidden in the grids as they stand once a
        // stored layout has been read.
        applyRightsAndOptions();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Hides what the operator has no right to see or the options make meaningless, without showing
// anything again. The special bill's material grid is built without costprice and Discount, so the
// column lookups may well return null.
void TFrmReceptionRct::applyRightsAndOptions()
{
    const BillEntryOptions &o = m_model->options();
    if (!o.costRight) {
        if (TQZColumn *c = FindColumnByFieldName(m_materialGrid, QStringLiteral("costprice")))
            c->SetVisible(false);
        hideHeadControl(QStringLiteral("CostAmount"));
    }
    // The special bill keeps its lines' 折扣 whatever the options.
    if (o.workDiscountOnTotal && !m_variant.specialBill)
        if (TQZColumn *c = FindColumnByFieldName(m_serviceGrid, QStringLiteral("Discount")))
            c->SetVisible(false);
    if (o.materialDiscountOnTotal)
        if (TQZColumn *c = FindColumnByFieldName(m_materialGrid, QStringLiteral("Discount")))
            c->SetVisible(false);
    if (!o.useMgmtFee)
        hideHeadControl(QStringLiteral("ManaAmount"));
}

// Layout files are kept per window caption and grid: 特殊美容单 with dbgdetail1 gives
// 特殊美容单dbgdetail1.dbg, and 特殊美容单dbgdetail1c.dbg for the cost variant. Renaming a grid object
// therefore loses its stored layout.
QString TFrmReceptionRct::layoutFile(const QString &grid, bool costVariant) const
{
    return AppFilePath(m_variant.caption + grid + (costVariant ? QStringLiteral("c.dbg") : QStringLiteral(".dbg")));
}

// Reads each grid's stored columns, the plain file first and the "c" file only when there is no
// plain one; with neither, the columns from buildGrids stay. The right is asked under 维修结算单 for
// both variants of the bill.
void TFrmReceptionRct::loadLayouts()
{
    const BillEntryOptions &o = m_model->options();
    const bool costLayout = CheckShellRight(QStringLiteral("维修结算单"), QStringLiteral("配件成本"), false);
    const auto load = [&](TQZDBGrid *grid) {
        const QString plain = layoutFile(grid->objectName(), false), cost = layoutFile(grid->objectName(), true);
        try {
            if (QFile::exists(plain))
                grid->Columns()->LoadFromFile(plain);
            else if (QFile::exists(cost))
                grid->Columns()->LoadFromFile(cost);
        } catch (const std::exception &e) {
            // Caught for each grid on its own, so an unreadable layout is reported while the other
            // grid and the bill itself still load.
            showDataError(e);
        }
    };
    // With the work discount taken on the total, the service grid keeps its built-in columns. The
    // material grid follows its own option, except that the cost right makes it load in any case.
    if (!o.workDiscountOnTotal)
        load(m_serviceGrid);
    if (!o.materialDiscountOnTotal || costLayout)
        load(m_materialGrid);
}

// Writes both layouts once in the window's life; the flag is set before writing, so a failed write
// is not repeated. The rights and options are read as in loadLayouts, and the two methods have to
// be changed together.
void TFrmReceptionRct::saveLayouts()
{
    if (m_layoutsSaved)
        return;
    m_layoutsSaved = true;
    const BillEntryOptions &o = m_model->options();
    const bool costLayout = CheckShellRight(QStringLiteral("维修结算单"), QStringLiteral("配件成本"), false);
    try {
        m_serviceGrid->Columns()->SaveToFile(layoutFile(m_serviceGrid->objectName(), o.workDiscountOnTotal));
        // The suffix is used in the very case where loadLayouts does not load this grid: discount
        // on the total and no cost right. With discount on the total and the right present, or
        // with discount per line, the plain file is written.
        m_materialGrid->Columns()->SaveToFile(
            layoutFile(m_materialGrid->objectName(), !(!o.materialDiscountOnTotal || costLayout)));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Accepting and rejecting a dialog both end in done, which makes it the one place to store the
// layouts before the window closes.
void TFrmReceptionRct::done(int result)
{
    saveLayouts();
    TFrmABase::done(result);
}

// Returning true consumes the double-click, so the line edit does not also select a word under the
// picker. Other events go on to the base class, which may filter for its own widgets.
bool TFrmReceptionRct::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_storageNo && event->type() == QEvent::MouseButtonDblClick) {
        pickWarehouse();
        return true;
    }
    return TBillEntryWindow::eventFilter(watched, event);
}

// Handles the editor's own keys and leaves the rest, such as F2 and F3 from the help line, to the
// base class. F5 and F6 jump to the first column of the service and the material grid.
bool TFrmReceptionRct::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F5:
    case Qt::Key_F6: {
        TQZDBGrid *grid = event->key() == Qt::Key_F5 ? m_serviceGrid : m_materialGrid;
        grid->setFocus();
        grid->SetSelectedIndex(0);
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        QWidget *f = focusWidget();
        // Enter skips the fields that choosing a vehicle usually settles: from plate or customer
        // number to 送车人, and from there to 接单. The keys of m_edits are lower case. Elsewhere Enter
        // falls through to the base class.
        if (f == m_edits.value("vin") || f == m_edits.value("ccode")) {
            m_edits.value("linkmen")->setFocus();
            return true;
        }
        if (f == m_edits.value("linkmen")) {
            m_edits.value("receiver")->setFocus();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return TBillEntryWindow::FormKeyDown(event);
}

// Puts rows still being typed into the data sets, services before materials. An exception from a
// post is not caught here: PrintClick and PackageClick call this inside their try, so a failing
// row is shown and stops the printing or the package.
void TFrmReceptionRct::postLines()
{
    postPending(m_model->services());
    postPending(m_model->materials());
}

void TFrmReceptionRct::pickWarehouse()
{
    TFrmaSelectStorage picker(this);
    picker.exec();
    // An empty number means nothing was picked, and the warehouse shown stays. Otherwise the two
    // setText calls also update the model through textChanged.
    if (picker.PickedStorageNo.isEmpty())
        return;
    m_storageNo->setText(picker.PickedStorageNo);
    m_storageName->setText(picker.PickedStorageName);
}

// Opens the picker that suits the selected cell, with the cell's text passed along; without a
// selected field the text is empty. In the service grid each column leads to the service picker.
// In the material grid Qty opens nothing, Scode picks a member of staff into that field, and the
// other columns pick stock from the warehouse shown.
void TFrmReceptionRct::gridPick(bool service)
{
    TQZDBGrid *grid = service ? m_serviceGrid : m_materialGrid;
    TField *f = grid->SelectedField();
    const QString text = f ? f->AsString() : QString();
    if (service) {
        SelectServiceItems(m_model->services(), text, this);
        return;
    }
    if (f && sameCode(f->FieldName(), QStringLiteral("Qty")))
        return;
    if (f && sameCode(f->FieldName(), QStringLiteral("Scode"))) {
        SelectStaffName(QStringLiteral("领料人"), f);
        return;
    }
    SelectStockItems(m_model->materials(), text, m_storageNo->text().trimmed(), this);
}

// ---- BillEntryUi

void TFrmReceptionRct::pickServiceItems(TDataSet *lines, const QString &text)
{
    SelectServiceItems(lines, text, this);
}

void TFrmReceptionRct::pickStockItems(TDataSet *lines, const QString &text, const QString &storageNo)
{
    // The warehouse is the one the caller passes, whereas gridPick takes it from the edit.
    SelectStockItems(lines, text, storageNo, this);
}

// Opens the customer editor on a new record. The code is not used, and nothing is handed back to
// the caller.
void TFrmReceptionRct::addCustomer(const QString &code)
{
    Q_UNUSED(code);
    TFrmAClientFileEdit editor(this);
    editor.editNew(nullptr);
    editor.exec();
}

// ---- save

void TFrmReceptionRct::beforeSave()
{
    // Must come first, otherwise a row the operator has not left yet would not be among the lines
    // that are saved.
    postLines();
    // The warehouse shown is the one saved (a reload keeps the edits).
    m_model->storageNo = m_storageNo->text();
    m_model->storageName = m_storageName->text();
}

bool TFrmReceptionRct::receiptFollowsSave() const
{
    // No receipt follows a special bill's save; the settlement bill's
    // needs the list's 收款 right (asked silently).
    return !m_variant.specialBill && CheckShellRight(QStringLiteral("工单录入"), QStringLiteral("收款"), false);
}

// Prints the bill as it stands on screen, if the operator has the print right; unlike the silent
// checks above, this one tells the operator when it is refused.
void TFrmReceptionRct::PrintClick()
{
    if (!CheckShellRight(m_variant.caption, QStringLiteral("打印"), true))
        return;
    try {
        // The order matters: pending rows are posted first, so the print fields and the merged
        // detail table are made from complete lines.
        postLines();
        m_model->fillPrintFields();
        if (TdmdataUnit *dm = dmdataUnit())
            dm->MergeDetailTables(m_model->services(), m_model->materials(), m_printDetail);
        PrintReport(m_variant.caption, m_model->head(), m_printDetail, m_model->services(), m_model->materials());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmReceptionRct::PackageClick()
{
    TFrmASelectMultiType picker(this);
    picker.exec();
    if (picker.PickedMultiCode.isEmpty())
        return;
    try {
        // Rows still being edited are posted before the package touches the line data sets, so
        // what the operator has typed is kept.
        postLines();
        m_model->addPackage(picker.PickedMultiCode);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The history is looked up by plate, so an empty or all-blank plate ends with a message. The
// customer number may be empty.
void TFrmReceptionRct::HistoryClick()
{
    const QString plate = m_model->head()->FieldByName(QStringLiteral("VIN"))->AsString().trimmed();
    if (plate.isEmpty()) {
        showMessage(QString(), QStringLiteral("请先输入车牌号!"));
        return;
    }
    TFrmDayInWx history(this);
    // Has to be set before exec, because the dialog runs its first query as soon as it is shown.
    history.setVehicle(plate, m_model->head()->FieldByName(QStringLiteral("CCode"))->AsString().trimmed());
    history.exec();
}

// ------------------------------------------------------------------ history

TFrmDayInWx::TFrmDayInWx(QWidget *parent) : TFrmABase(parent)
{
    setWindowTitle(QStringLiteral("美容历史查询"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *bar = new QHBoxLayout;
    auto *fromLabel = new QLabel(QStringLiteral("日期从:"), client());
    m_from = new QDateEdit(client());
    m_from->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    fromLabel->setBuddy(m_from);
    auto *toLabel = new QLabel(QStringLiteral("到"), client());
    m_to = new QDateEdit(client());
    m_to->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    toLabel->setBuddy(m_to);
    const QDate today = Clock::today();
    m_from->setDate(ServiceHistory::defaultFrom(today));
    m_to->setDate(today);
    auto *query = new QPushButton(QStringLiteral("查询(F12)"), client());
    query->setAutoDefault(false);
    connect(query, &QPushButton::clicked, this, [this] { QueryClick(); });
    bar->addWidget(fromLabel);
    bar->addWidget(m_from);
    bar->addWidget(toLabel);
    bar->addWidget(m_to);
    bar->addWidget(query);
    bar->addStretch(1);
    layout->addLayout(bar);

    // One query and one data source serve all the tabs. QueryClick moves the source to the grid in
    // front, so only one tab holds rows at a time.
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_tabs = new QTabWidget(client());
    const QList<GridColumnDef> billColumns{
        {"State", "状态"},       {"VIN", "车牌号"},         {"Intime", "进厂日期"},      {"OutTime", "出厂日期"},
        {"LinkMen", "送修人"},   {"HTel", "手机"},          {"Tel", "普通电话"},         {"BillNo", "电脑单号"},
        {"RebillNo", "手工单号"}, {"TimesAmount", "工时"},  {"PartsAmount", "产品"},     {"TotalAmount", "金额"},
        {"Received", "已收"},    {"NoReceiv", "挂账"},      {"DecAmount", "不收零头"},   {"BillDate", "日期"},
        {"CCode", "客户编号"},   {"CName", "客户名称"},     {"MainWorker", "主修员", false},
        {"Receiver", "接单", false}, {"Remark", "说明"}};
    const QList<GridColumnDef> serviceColumns{{"BillDate", "日期"},   {"BillNo", "电脑单号"}, {"SItemCode", "项目编号"},
                                              {"SItemName", "项目名称"}, {"TimeAmount", "工时费"}, {"PayType", "结算方式"}};
    const QList<GridColumnDef> materialColumns{{"BillDate", "日期"},   {"BillNo", "电脑单号"}, {"ItemCode", "材料编号"},
                                               {"ItemName", "材料名称"}, {"Qty", "数量"},       {"Price", "单价"},
                                               {"Amount", "金额"}};
    // Indexed by the value of ServiceHistory::Tab, so the order must follow that enumeration. The
    // first and the last tab list bills with the same columns; the two between list service and
    // material lines.
    const QList<QList<GridColumnDef>> columns{billColumns, serviceColumns, materialColumns, billColumns};
    for (int t = 0; t < 4; ++t) {
        const auto tab = ServiceHistory::Tab(t);
        // The object names run from dbgHistory1 to dbgHistory4 and become part of the layout file
        // names, so changing them loses stored layouts.
        TQZDBGrid *grid = makeDataGrid(m_tabs, QStringLiteral("dbgHistory%1").arg(t + 1), nullptr, columns.at(t));
        m_grids << grid;
        m_tabs->addTab(grid, ServiceHistory::caption(tab));
    }
    layout->addWidget(m_tabs, 1);
    // A change of tab queries again, but not before the first show, when the layouts are not
    // loaded yet.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int) {
        if (m_shown)
            QueryClick();
    });
    m_from->installEventFilter(this);
    m_to->installEventFilter(this);
}

// On the first show it reads each tab's stored columns and then runs the first query. A layout
// that fails to load is reported, and the remaining tabs still get theirs.
void TFrmDayInWx::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    for (int t = 0; t < m_grids.size(); ++t) {
        const QString file = AppFilePath(ServiceHistory::caption(ServiceHistory::Tab(t)) + m_grids.at(t)->objectName() +
                                         QStringLiteral(".dbg"));
        try {
            if (QFile::exists(file))
                m_grids.at(t)->Columns()->LoadFromFile(file);
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    m_tabs->setCurrentIndex(0);
    // Called directly because tab 0 is normally current already, and setCurrentIndex then emits no
    // signal that would start the query.
    QueryClick();
}

// Shows the tab in front for the chosen dates. The right is asked per tab, and a refusal ends here
// without running the statement; a failing statement is shown as an error and leaves the dialog
// open.
void TFrmDayInWx::QueryClick()
{
    const auto tab = ServiceHistory::Tab(m_tabs->currentIndex());
    // Every grid is taken off the shared source first, otherwise the previous tab's grid would be
    // fed rows of the new tab's shape.
    for (TQZDBGrid *g : m_grids)
        g->SetDataSource(nullptr);
    m_grids.at(tab)->SetDataSource(m_source);
    if (!CheckShellRight(QStringLiteral("报表中心"), ServiceHistory::right(tab), true))
        return;
    try {
        m_source->setDataSet(m_query);
        // The statement is built for the tab, the vehicle, the customer and both dates, in the SQL
        // dialect of the account database.
        openStatement(*m_query, ServiceHistory::statement(tab, m_plate, m_customer, m_from->date(), m_to->date(),
                                                          AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// The base class sees the key first here, and only what it leaves is handled. Escape goes through
// reject and so through done, which means the layouts are stored on that way out too.
bool TFrmDayInWx::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_F12:
        QueryClick();
        return true;
    default:
        return false;
    }
}

// Stores the columns of each tab whichever way the dialog is closed. The file name must be put
// together as in showEvent, or the layouts would not be found again.
void TFrmDayInWx::done(int result)
{
    for (int t = 0; t < m_grids.size(); ++t) {
        try {
            m_grids.at(t)->Columns()->SaveToFile(AppFilePath(ServiceHistory::caption(ServiceHistory::Tab(t)) +
                                                             m_grids.at(t)->objectName() + QStringLiteral(".dbg")));
        } catch (const std::exception &) {
            // A layout that cannot be written keeps the old file.
        }
    }
    TFrmABase::done(result);
}

} // namespace qz
