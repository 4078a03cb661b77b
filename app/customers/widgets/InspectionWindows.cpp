/*
 * Keeps the yearly and quarterly inspections of vehicles, as an entry dialog over the list's own
 * data set and a list window for one date. The list checks the user's right, opens the dialog on
 * QryMain() through EditInspection(), and lists its date again afterwards. Inside the dialog the
 * row's fields are gathered into an Inspection, which InspectionService stores or removes in a
 * unit of work. The list's delete button and its change of the customer code go to the same
 * service directly and then requery.
 */
#include "app/customers/widgets/InspectionWindows.h"

#include "app/customers/CustomerError.h"
#include "app/customers/Inspections.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// A data set field with its label. The field name is converted with fromLatin1 and has to be plain
// ASCII, the caption is converted with fromUtf8.
struct CheckField {
    const char *field;
    const char *caption;
};

// The editor's boxes in tab order.
const CheckField kEditorFields[] = {
    {"BillDate", "开单日期"}, {"ReBillNo", "单据编号"}, {"CheckType", "类型"},     {"VIN", "车牌号码"},
    {"CCode", "客户编号"},    {"CName", "客户名称"},    {"Model", "车型"},         {"BeginDate", "开始日期"},
    {"Remark", "备注"},       {"Checker", "负责人"},    {"CheckDate", "下次审日期"}, {"EndDate", "结束日期"},
};

// The list's columns.
const CheckField kListFields[] = {
    {"VIN", "车牌号码"},      {"CCode", "客户编号"},   {"CName", "客户名称"}, {"Model", "车型"},
    {"CheckType", "类型"},    {"BeginDate", "开始日期"}, {"EndDate", "结束日期"}, {"ReBillNo", "单据编号"},
    {"CheckDate", "下次审日期"}, {"Checker", "负责人"}, {"BillDate", "开单日期"}, {"Remark", "备注"},
};

// Reads a date whether the database delivers it as a date or as text. A missing or null field
// gives an invalid QDate. Text that does not convert as a whole is cut to its first ten
// characters, so "2024-03-05" is still found when something unreadable follows it.
QDate dateOf(const TField *f)
{
    if (!f || f->IsNull())
        return QDate();
    const QVariant v = f->Value();
    if (v.canConvert<QDateTime>() && v.toDateTime().isValid())
        return v.toDateTime().date();
    return QDate::fromString(f->AsString().left(10), Qt::ISODate);
}

// A field the data set lacks reads as empty text, so callers need no check of their own.
QString textOf(const TDataSet &ds, const char *field)
{
    const TField *f = ds.FindField(QString::fromLatin1(field));
    return f ? f->AsString() : QString();
}

} // namespace

// ------------------------------------------------------------------ editor

TFrmACheckEdit::TFrmACheckEdit(QWidget *parent) : RowEntryDialog(QStringLiteral("车辆年季审录入"), parent)
{
    setObjectName(QStringLiteral("FrmACheckEdit"));
    // The field name decides how a box behaves, so a new entry in kEditorFields gets its button or
    // date editor by its name. The four names ending in Date become date boxes.
    for (const CheckField &f : kEditorFields) {
        const QString name = QString::fromLatin1(f.field);
        TQZDBEDIT *edit = addEdit(QString::fromUtf8(f.caption), name);
        if (name.endsWith(QLatin1String("Date"))) {
            edit->setDataType(edtDate);
        } else if (name == QLatin1String("CheckType")) {
            // The drop-down list of the two kinds.
            pickFromMenu(edit, {QStringLiteral("年审"), QStringLiteral("季审")});
        } else if (name == QLatin1String("VIN") || name == QLatin1String("CCode")) {
            edit->setDataType(edtFind);
            // SelectVehicle gets 1 when the search starts from the plate and 2 when it starts from
            // the customer code.
            const int mode = name == QLatin1String("VIN") ? 1 : 2;
            // The data set is fetched at the click, since bind() attaches it after this
            // constructor has finished.
            connect(edit, &TQZEdit::buttonClicked, this, [this, edit, mode] {
                if (TDataSet *ds = rowSource()->DataSet())
                    SelectVehicle(ds, edit->text(), mode, this);
            });
            // Leaving the plate box also fills in the vehicle, so a typed plate works without the
            // search button.
            if (mode == 1)
                connect(edit, &QLineEdit::editingFinished, this, [this] { EdtVinExit(); });
        } else if (name == QLatin1String("Model") || name == QLatin1String("Checker")) {
            edit->setDataType(edtFind);
            connect(edit, &TQZEdit::buttonClicked, this, [edit] { ShowFieldLookup(edit->GetField()); });
        } else if (name == QLatin1String("Remark")) {
            edit->installEventFilter(this);
            addOnEnter(edit, QStringLiteral("ReBillNo"));
        }
    }
}

void TFrmACheckEdit::startNewRow(TDataSet &ds)
{
    ds.Append();
    // An invalid QTime beside a valid date gives midnight, so the new bill is dated today at
    // 00:00.
    if (TField *f = ds.FindField(QStringLiteral("BillDate")))
        f->setValue(QDateTime(Clock::today(), QTime()));
}

// Looks the typed plate up in tVehicle and brings the customer name, model and customer code into
// the row. An empty or unknown plate leaves the row as it is, so an inspection can be entered for
// a vehicle that is not on file.
void TFrmACheckEdit::EdtVinExit()
{
    TDataSet *ds = rowSource()->DataSet();
    if (!ds)
        return;
    try {
        // Brings text still pending in the bound boxes into the record first; otherwise the plate
        // read next could be the previous one.
        ds->UpdateRecord();
        const QString plate = textOf(*ds, "VIN").trimmed();
        if (plate.isEmpty())
            return;
        Database &db = AccountDatabase();
        // The comparison comes from the dialect, so upper and lower case in the plate do not
        // matter on the database in use.
        SqlQuery q(db, QStringLiteral("SELECT CName, Model, CCode FROM tVehicle WHERE ") +
                           db.dialect().equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?")));
        q.exec({plate});
        if (!q.next())
            return;
        // Fields may be written in edit or insert state only. A new row is already there, a row
        // being looked at has to be switched first.
        if (!isEditState(ds->State()))
            ds->Edit();
        int i = 0;
        for (const char *field : {"CName", "Model", "CCode"})
            if (TField *f = ds->FindField(QString::fromLatin1(field)))
                f->setValue(q.value(i++));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Copies the row into an Inspection and saves that, not the data set itself. Null dates arrive as
// invalid QDate values and missing fields as empty text. Errors are not caught here but go on to
// the caller.
void TFrmACheckEdit::storeRow(const TDataSet &ds, const QVariant &id)
{
    Inspection in;
    in.id = id;
    in.billDate = dateOf(ds.FindField(QStringLiteral("BillDate")));
    in.reBillNo = textOf(ds, "ReBillNo");
    in.checkType = textOf(ds, "CheckType");
    in.vin = textOf(ds, "VIN");
    in.ccode = textOf(ds, "CCode");
    in.cname = textOf(ds, "CName");
    in.model = textOf(ds, "Model");
    in.checker = textOf(ds, "Checker");
    in.remark = textOf(ds, "Remark");
    in.beginDate = dateOf(ds.FindField(QStringLiteral("BeginDate")));
    in.endDate = dateOf(ds.FindField(QStringLiteral("EndDate")));
    in.checkDate = dateOf(ds.FindField(QStringLiteral("CheckDate")));
    Database &db = AccountDatabase();
    runUnit(db, [&](Transaction &tx) { InspectionService(db).save(tx, in); });
    // The list reads the table again.
}

// Takes the id alone, so the row need not be current; as in storeRow(), errors pass to the caller.
void TFrmACheckEdit::removeRow(const QVariant &id)
{
    Database &db = AccountDatabase();
    runUnit(db, [&](Transaction &tx) { InspectionService(db).remove(tx, id); });
}

// Runs on the caller's data set, so the dialog works on the list's current row and not on a copy.
// Control returns when the dialog has closed.
void EditInspection(TDataSet *dataSet, bool add, QWidget *owner)
{
    TFrmACheckEdit editor(owner);
    editor.bind(dataSet, add);
    editor.exec();
}

// -------------------------------------------------------------------- list

namespace {

QList<GridColumnDef> listColumns()
{
    QList<GridColumnDef> columns;
    for (const CheckField &f : kListFields)
        columns << GridColumnDef{QString::fromLatin1(f.field), QString::fromUtf8(f.caption)};
    return columns;
}

} // namespace

TFrmACheck::TFrmACheck(QWidget *parent)
    : TDateListWindow(QStringLiteral("车辆年季审"), QStringLiteral("t_CheckVehicle"), QStringLiteral("Check"),
                      listColumns(), {}, parent)
{
    setObjectName(QStringLiteral("FrmACheck"));
    m_empty = makeAccountQuery(this);
    // The quoted form puts year, month and day signs around the numbers: 5 March 2024 reads
    // 2024年3月5日.
    dtpDate()->setDisplayFormat(QStringLiteral("yyyy年M月d日"));
    mainGrid()->OnDblClick = [this](QObject *) { BtnEditClick(); };

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(addToolButton(QStringLiteral("辅助")), &QToolButton::clicked, this, [this] { SpeedButton3Click(); });
    // The keys call the same methods as the buttons, so the checks inside those methods hold for
    // both.
    onKey(Qt::Key_F2, [this] { BtnAddClick(); });
    onKey(Qt::Key_F3, [this] { BtnEditClick(); });
    onKey(Qt::Key_F5, [this] { BtnQueryClick(); });
}

bool TFrmACheck::mayListByDate()
{
    return CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
}

void TFrmACheck::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    EditInspection(QryMain(), true, this);
    // Lists the date again rather than trusting the edited data set, since the dialog saves
    // through the service. A bill given another date therefore leaves the list.
    dtpDateChange();
}

void TFrmACheck::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    // Tested before the dialog opens, as editing needs a current row; adding does not.
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    EditInspection(QryMain(), false, this);
    dtpDateChange();
}

void TFrmACheck::btnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    try {
        // Taken before the unit starts, because the service is given the id and not the data set.
        const QVariant id = QryMain()->FindField(QStringLiteral("ID"))->Value();
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { InspectionService(db).remove(tx, id); });
        QryMain()->Requery();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmACheck::SpeedButton4Click()
{
    try {
        // The condition is never true, so the result has the table's columns but no rows. The
        // report gets it as its head, with the listed inspections passed beside it.
        openStatement(*m_empty, {QStringLiteral("SELECT * FROM t_CheckVehicle WHERE 1 = 0"), {}});
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    PrintReport(windowTitle(), m_empty, QryMain());
}

// Replaces the customer code of the current row through renameBillCustomer(). The prompt is
// prefilled with CCode, and it is this old code, not the ID of the inspection, that tells the
// service what to change.
void TFrmACheck::SpeedButton3Click()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("辅助")))
        return;
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return;
    const QString oldCode = QryMain()->FindField(QStringLiteral("CCode"))->AsString();
    bool ok = false;
    const QString answer = QInputDialog::getText(this, QStringLiteral("改车主名称"), QStringLiteral("请输入车主名称"),
                                                 QLineEdit::Normal, oldCode, &ok);
    // ok tells a cancel from an empty answer: a cancel ends here, an empty text goes on to the
    // service.
    if (!ok)
        return;
    try {
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { InspectionService(db).renameBillCustomer(tx, oldCode, answer); });
        QryMain()->Requery();
    } catch (const CustomerError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

} // namespace qz
