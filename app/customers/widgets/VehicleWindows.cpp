/*
 * Holds what is needed to enter and choose vehicles: a table of fields, the wiring of their edits,
 * the entry dialog, a memo dialog and pickers for vehicles and models. The field table drives both
 * the entry dialog and, through vehicleFieldCaptions and wireVehicleEdit, the vehicle list's edit
 * page, so a change to it shows in both. The pickers run a search into pickQuery, and Pick copies
 * the current row into TargetDataSet by a pick rule. The free functions at the end of each
 * picker's code set up the dialog and run it modally.
 */
#include "app/customers/widgets/VehicleWindows.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "app/customers/CustomerQueries.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/customers/widgets/PickerSupport.h"
#include "app/documents/PickCopy.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace qz {

namespace {

// Both strings are literals that live as long as the program. The field name is read as Latin-1
// and the caption as UTF-8, so a field name has to stay plain ASCII.
struct VehicleField {
    const char *field;
    const char *caption;
};

// The editor's boxes in tab order.
const VehicleField kVehicleFields[] = {
    {"VIN", "车牌号"},           {"CCode", "客户编号"},       {"LinkMen", "联系人"},      {"Driver", "司机"},
    {"Tel", "电话"},             {"HTel", "手机"},            {"Model", "车型"},          {"EngineNo", "发动机号"},
    {"MarkNo", "车架号"},        {"Mileage", "里程"},         {"MileageUnit", "单位"},    {"YearQty", "年份"},
    {"SeatQty", "座位数"},       {"CName", "客户名称"},       {"BornDate", "车主生日"},   {"YCheckDate", "下次年审日期"},
    {"SCheckDate", "下次季审日期"}, {"InSureDate", "下次保险日期"}, {"Addr", "地址"},     {"CardNo", "卡号"},
    {"ClientType", "客户类型"},  {"Remark", "备注"},          {"SanBaoDate", "下次养护日期"}, {"SanBao", "养护内容(双击打开)"},
};

void editSanBao(QWidget *owner, TQZDBEDIT *edit)
{
    // The memo lives on the stack for the length of one edit; editFieldInMemo is given both the
    // dialog to run and the text box inside it.
    TFrmSanBaoMemo memo(owner);
    editFieldInMemo(edit, memo, memo.Memo1());
}

QString incIni()
{
    return AppFilePath(QStringLiteral("INC.ini"));
}

} // namespace

QList<QPair<QString, QString>> vehicleFieldCaptions()
{
    // Keeps the table's order, which decides the list's columns and the placing of the edits; the
    // list also counts on the first editable field coming right after VIN.
    QList<QPair<QString, QString>> out;
    for (const VehicleField &f : kVehicleFields)
        out << qMakePair(QString::fromLatin1(f.field), QString::fromUtf8(f.caption));
    return out;
}

void wireVehicleEdit(QWidget *owner, TQZDBEDIT *edit, const QString &field)
{
    // The field is looked up at each click rather than at wiring time, so the picker gets the data
    // set the edit is bound to then, and an edit without a field does nothing. With owner as the
    // context object, the connections end when it is destroyed.
    if (field == QLatin1String("CCode")) {
        edit->setDataType(edtFind);
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [owner, edit] {
            if (TField *f = edit->GetField())
                SelectClient(f->DataSet(), owner);
        });
    } else if (field == QLatin1String("Model")) {
        edit->setDataType(edtFind);
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [owner, edit] {
            if (TField *f = edit->GetField())
                SelectModel(f->DataSet(), owner);
        });
    } else if (field.endsWith(QLatin1String("Date"))) {
        // Works by the end of the name: BornDate, YCheckDate, SCheckDate, InSureDate and
        // SanBaoDate get date edits, and so would a new field named that way. SanBao itself does
        // not match and reaches its own branch below.
        edit->setDataType(edtDate);
    } else if (field == QLatin1String("Remark")) {
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [owner, edit] { editMemoOf(owner, edit); });
    } else if (field == QLatin1String("SanBao")) {
        QObject::connect(edit, &TQZEdit::buttonClicked, owner, [owner, edit] { editSanBao(owner, edit); });
    } else if (field == QLatin1String("CName")) {
        edit->setReadOnly(true);
    }
}

// ------------------------------------------------------------------ editor

TFrmAVehicleEdit::TFrmAVehicleEdit(QWidget *parent)
    : RecordEntryDialog(QStringLiteral("录入车辆档案"), QStringLiteral("tVehicle"), QStringLiteral("VIN"), parent)
{
    setObjectName(QStringLiteral("FrmAVehicleEdit"));
    resize(520, 700);
    for (const VehicleField &f : kVehicleFields) {
        const QString name = QString::fromLatin1(f.field);
        // addEdit creates the box for the field and returns it, so the wiring can follow in the
        // same statement.
        wireVehicleEdit(this, addEdit(QString::fromUtf8(f.caption), name), name);
    }
}

void TFrmAVehicleEdit::checkNewKey(const QString &plate)
{
    // The method returns nothing, so a refused plate can be reported only by an exception, which
    // is left to pass to the caller.
    VehicleMaster(AccountDatabase()).checkNewPlate(plate);
}

void TFrmAVehicleEdit::setNewRecordValues(TDataSet &ds)
{
    const QVariantMap values = VehicleMaster::newVehicleDefaults(incIni());
    // The defaults are keyed by field name; a name the data set does not have is skipped rather
    // than treated as an error.
    for (auto it = values.begin(); it != values.end(); ++it)
        if (TField *f = ds.FindField(it.key()))
            f->setValue(it.value());
}

TFrmSanBaoMemo::TFrmSanBaoMemo(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSanBaoMemo"));
    setWindowTitle(QStringLiteral("三包维护内容"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    m_memo = new QPlainTextEdit(client());
    m_memo->setObjectName(QStringLiteral("Memo1"));
    layout->addWidget(m_memo, 1);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, client());
    box->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    box->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    layout->addWidget(box);
    // The dialog writes nothing back itself: the buttons only set the result, and the code that
    // opened it takes the text from Memo1.
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// ---------------------------------------------------------- vehicle picker

TFrmaSelectVehicle::TFrmaSelectVehicle(QWidget *parent) : TGridPicker(parent)
{
    setObjectName(QStringLiteral("FrmaSelectVehicle"));
    setWindowTitle(QStringLiteral("选择车辆"));
    // SelectVehicle creates this picker with new and does not delete it, so closing has to. It
    // must therefore not be built on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(client());
    auto *filters = new QGridLayout;
    int n = 0;
    // Each filter takes two grid columns, label then box, three filters to a row. The fifth one
    // has n = 4 and goes to row 1, columns 2 and 3.
    const auto filter = [&](const QString &caption) {
        auto *edit = new TQZEdit(client());
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        filters->addWidget(label, n / 3, (n % 3) * 2);
        filters->addWidget(edit, n / 3, (n % 3) * 2 + 1);
        ++n;
        return edit;
    };
    m_vin = filter(QStringLiteral("车牌号"));
    m_markNo = filter(QStringLiteral("底盘号"));
    m_engineNo = filter(QStringLiteral("发动机"));
    m_code = filter(QStringLiteral("客户编号"));
    m_name = filter(QStringLiteral("客户名称"));
    m_linker = filter(QStringLiteral("联系人"));
    layout->addLayout(filters);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *pick = new QPushButton(QStringLiteral("选中(F2)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    auto *add = new QPushButton(QStringLiteral("新增(F5)"), client());
    for (QPushButton *b : {search, pick, close, add}) {
        // In a dialog, an auto-default button is clicked when Enter is pressed in a text box;
        // turning this off keeps Enter from setting off one of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    // Pick comes before the close, because closing deletes the picker along with its query.
    connect(pick, &QPushButton::clicked, this, [this] {
        Pick();
        BtnCloseClick();
    });
    connect(close, &QPushButton::clicked, this, [this] { BtnCloseClick(); });
    connect(add, &QPushButton::clicked, this, [this] { BtnAddClick(); });

    m_grid = makePickGrid(client(), QStringLiteral("dbgSelect"),
                          {{QStringLiteral("VIN"), QStringLiteral("车牌号")},
                           {QStringLiteral("CCode"), QStringLiteral("客户编号")},
                           {QStringLiteral("CName"), QStringLiteral("客户名称")},
                           {QStringLiteral("LinkMen"), QStringLiteral("联系人")},
                           {QStringLiteral("Tel"), QStringLiteral("电话")},
                           {QStringLiteral("HTel"), QStringLiteral("手机")},
                           {QStringLiteral("MarkNo"), QStringLiteral("底盘号")},
                           {QStringLiteral("EngineNo"), QStringLiteral("发动机")},
                           {QStringLiteral("Model"), QStringLiteral("车型")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) {
        Pick();
        BtnCloseClick();
    };
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // key is passed by reference; setting it to 0 marks the press as used before the
            // picker closes.
            key = 0;
            Pick();
            BtnCloseClick();
        }
    };
    // Comes after the grid is made and the title is set, since the layouts are loaded for this
    // window under its title.
    loadGridLayouts(this, windowTitle());
}

void TFrmaSelectVehicle::Search()
{
    VehicleFilter f;
    f.vin = m_vin->text();
    f.markNo = m_markNo->text();
    f.engineNo = m_engineNo->text();
    f.code = m_code->text();
    f.name = m_name->text();
    f.linker = m_linker->text();
    try {
        // The filter texts are taken as typed; vehicleSearch builds the statement for the
        // database's dialect. A failed read is shown and the picker stays open.
        openStatement(*pickQuery(), vehicleSearch(f, AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectVehicle::Pick()
{
    // What is copied, and into which fields, is decided by vehiclePickRule, so a change to the
    // grid's columns does not change the copy.
    copyFoundRow(TargetDataSet, *pickQuery(), vehiclePickRule());
}

void TFrmaSelectVehicle::BtnAddClick()
{
    TFrmAVehicleEdit editor(this);
    // When new records were entered, the search runs again with the same filters, so a new vehicle
    // appears only if it matches them.
    if (enterNewRecords(editor, QStringLiteral("车辆档案")))
        BtnOKClick();
}

bool TFrmaSelectVehicle::FormKeyDown(QKeyEvent *event)
{
    // The base class sees the key first, so F2 and F5 are handled here only if it has not used
    // them.
    if (TGridPicker::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F2:
        Pick();
        BtnCloseClick();
        return true;
    case Qt::Key_F5:
        BtnAddClick();
        return true;
    default:
        return false;
    }
}

void SelectVehicle(TDataSet *target, const QString &text, int mode, QWidget *owner)
{
    auto *picker = new TFrmaSelectVehicle(owner);
    picker->TargetDataSet = target;
    // forMode decides from mode which filter the text belongs to; only its vin and code are
    // carried over to the boxes.
    const VehicleFilter preset = VehicleFilter::forMode(text, mode);
    picker->edtVin()->setText(preset.vin);
    picker->EdtCode()->setText(preset.code);
    // Searches before the dialog opens, so it comes up with the matching rows already in the grid.
    picker->BtnOKClick();
    picker->exec();
}

// ------------------------------------------------------------ model picker

TFrmaSelectModel::TFrmaSelectModel(QWidget *parent) : TGridPicker(parent)
{
    // Unlike the vehicle picker, this one does not delete itself on closing: SelectModel and
    // SelectModelName build it on the stack, and the latter reads the picked model after exec.
    setObjectName(QStringLiteral("FrmaSelectModel"));
    setWindowTitle(QStringLiteral("选择车型"));
    auto *layout = new QVBoxLayout(client());
    auto *row = new QHBoxLayout;
    m_text = new TQZEdit(client());
    auto *label = new QLabel(QStringLiteral("车型"), client());
    label->setBuddy(m_text);
    row->addWidget(label);
    row->addWidget(m_text, 1);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QStringLiteral("(可输入拼音码、五笔码或五笔首码)"), client()));
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    for (QPushButton *b : {search, close}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { BtnOKClick(); });
    connect(close, &QPushButton::clicked, this, [this] { BtnCloseClick(); });

    m_grid = makePickGrid(client(), QStringLiteral("dbgSelect"),
                          {{QStringLiteral("Model"), QStringLiteral("车型")},
                           {QStringLiteral("Remark"), QStringLiteral("说明")}});
    layout->addWidget(m_grid, 1);
    m_grid->OnDblClick = [this](QObject *) {
        Pick();
        BtnCloseClick();
    };
    // A click on either title sorts by Model. The handler catches its own errors, so a failed sort
    // is shown as a message.
    m_grid->OnTitleClick = [this](TQZColumn *) {
        try {
            pickQuery()->setSort(QStringLiteral("Model ASC"));
        } catch (const std::exception &e) {
            showDataError(e);
        }
    };
    // Narrows while typing; a short pause first, so fast typing costs one read.
    m_typing = new QTimer(this);
    // Starting a running timer begins its wait anew: with keys at 0, 100 and 200 ms, the one
    // search runs at about 350 ms.
    m_typing->setSingleShot(true);
    m_typing->setInterval(150);
    connect(m_typing, &QTimer::timeout, this, [this] { BtnOKClick(); });
    // QTimer::start is overloaded; qOverload<>() picks the form without arguments, and the text
    // carried by the signal is dropped.
    connect(m_text, &QLineEdit::textChanged, m_typing, qOverload<>(&QTimer::start));
}

void TFrmaSelectModel::Search()
{
    // A search started by button or key while the timer is still waiting would otherwise be
    // followed by a second read of the same text.
    m_typing->stop();
    try {
        openStatement(*pickQuery(), modelSearch(m_text->text(), AccountDatabase().dialect()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectModel::Pick()
{
    TQZADOQuery *found = pickQuery();
    // With no result open or no rows there is nothing to pick, and m_picked keeps its earlier
    // value.
    if (!found->Active() || found->IsEmpty())
        return;
    const QVariant model = found->FindField(QStringLiteral("Model"))->Value();
    // Kept in every mode: windows that open the picker through the registry
    // read it without a target.
    m_picked = model.toString();
    // Mode 2 wants the name alone, so the data set is left untouched even when one is set.
    if (m_pickMode == 2 || !TargetDataSet)
        return;
    PickedRow row;
    row.add(QStringLiteral("Model"), model);
    try {
        // The copy can throw, for instance when the target refuses the edit; the message is shown
        // here and the picker still closes as usual.
        CopyPickedRow(*TargetDataSet, row, modelPickRule());
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void SelectModel(TDataSet *target, QWidget *owner)
{
    TFrmaSelectModel picker(owner);
    picker.TargetDataSet = target;
    picker.exec();
}

QString SelectModelName(QWidget *owner)
{
    TFrmaSelectModel picker(owner);
    // Set before exec, since Pick reads the mode while the dialog is running. No target is needed:
    // the caller gets the name as the return value.
    picker.setPickMode(2);
    picker.exec();
    return picker.pickedModel();
}

} // namespace qz
