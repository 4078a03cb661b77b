/*
 * Holds the system settings dialog and the editor for the small lookup tables. The settings travel
 * as one SetupValues: the constructor loads it through SystemSetup from the account database and
 * the ini file, show() spreads it over the controls, and confirmClick() collects it again with
 * values() and saves it. The lookup editor has a single query and grid for all its tables;
 * showTable() rebuilds the columns and reopens the query from a fixed list. A row still being
 * edited is posted before the table changes or the window closes.
 */
#include "app/admin/widgets/SetupWindows.h"

#include "app/shell/AppOptions.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/print/widgets/QZPrintGrid.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

// Loading and saving both take the path from here, so they work on the same file.
QString incIni()
{
    return AppFilePath(QStringLiteral("INC.ini"));
}

QLineEdit *edit(QWidget *parent, const QString &name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

// The caption is also the object name, punctuation included, so rewording a box renames it for
// lookups by name.
QCheckBox *box(QWidget *parent, const QString &caption)
{
    auto *b = new QCheckBox(caption, parent);
    b->setObjectName(caption);
    return b;
}

} // namespace

TFrmSystemSetup::TFrmSystemSetup(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmSystemSetup"));
    setWindowTitle(QStringLiteral("系统设置"));
    auto *col = new QVBoxLayout(client());
    m_pages = new QTabWidget(client());
    col->addWidget(m_pages);

    auto *system = new QWidget(m_pages);
    auto *form = new QFormLayout(system);
    auto *plateRow = new QHBoxLayout;
    m_plate = edit(system, QStringLiteral("EdtVINPre"));
    auto *lookup = new QToolButton(system);
    lookup->setText(QStringLiteral("..."));
    lookup->setObjectName(QStringLiteral("BtnVINPre"));
    lookup->setAccessibleName(QStringLiteral("常用车牌前导"));
    connect(lookup, &QToolButton::clicked, this, [this] { ShowEditLookup(QStringLiteral("VIN"), m_plate); });
    plateRow->addWidget(m_plate);
    plateRow->addWidget(lookup);
    form->addRow(QStringLiteral("常用车牌前导："), plateRow);
    // QFormLayout makes the buddy itself only when the field is a widget. Here the field is a
    // layout, so the label is fetched and tied to the edit by hand; it exists because the row was
    // added with a text.
    qobject_cast<QLabel *>(form->labelForField(plateRow))->setBuddy(m_plate);
    m_home = edit(system, QStringLiteral("EdtHome"));
    form->addRow(QStringLiteral("主页："), m_home);
    m_fee = box(system, QStringLiteral("行管费率(材料管理费)："));
    m_rate = edit(system, QStringLiteral("EdtHgf"));
    // The row's label is the tick box, not a QLabel that could have the edit as its buddy, so the
    // edit needs a name of its own for accessibility.
    m_rate->setAccessibleName(QStringLiteral("行管费率"));
    auto *rateRow = new QHBoxLayout;
    rateRow->addWidget(m_rate);
    rateRow->addWidget(new QLabel(QStringLiteral("(如:0.16表示行管费率为16%)"), system));
    form->addRow(m_fee, rateRow);
    m_reminder = box(system, QStringLiteral("系统启动时提示每日提醒"));
    m_backup = box(system, QStringLiteral("系统退出时提示备份"));
    m_workDisc = box(system, QStringLiteral("工时费按总价打折"));
    m_materialDisc = box(system, QStringLiteral("材料费按总价打折"));
    for (QCheckBox *b : {m_reminder, m_backup, m_workDisc, m_materialDisc})
        form->addRow(b);
    m_points = edit(system, QStringLiteral("EdtXfRate"));
    form->addRow(QStringLiteral("积分值=美容消费金额 *"), m_points);
    auto *generate = new QPushButton(QStringLiteral("生成拼音五笔码"), system);
    generate->setObjectName(QStringLiteral("生成拼音五笔码"));
    connect(generate, &QPushButton::clicked, this, &TFrmSystemSetup::generateCodesClick);
    form->addRow(generate);
    m_pages->addTab(system, QStringLiteral("系统功能"));

    auto *report = new QWidget(m_pages);
    auto *reportForm = new QFormLayout(report);
    m_corpName = edit(report, QStringLiteral("EdtCorpName"));
    m_corpTel = edit(report, QStringLiteral("EdtCorpTel"));
    m_corpFax = edit(report, QStringLiteral("EdtCorpFax"));
    m_corpAddr = edit(report, QStringLiteral("EdtCorpAddr"));
    m_linkMen = edit(report, QStringLiteral("EdtLinkMen"));
    reportForm->addRow(QStringLiteral("公司名称"), m_corpName);
    reportForm->addRow(QStringLiteral("电话"), m_corpTel);
    reportForm->addRow(QStringLiteral("传真"), m_corpFax);
    reportForm->addRow(QStringLiteral("地址"), m_corpAddr);
    reportForm->addRow(QStringLiteral("联系人"), m_linkMen);
    m_pages->addTab(report, QStringLiteral("报表设置"));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *ok = new QPushButton(QStringLiteral("确定(&Y)"), client());
    ok->setObjectName(QStringLiteral("确定"));
    auto *cancel = new QPushButton(QStringLiteral("取消(&N)"), client());
    cancel->setObjectName(QStringLiteral("取消"));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    col->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &TFrmSystemSetup::confirmClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // Has to come after both pages are built, because show() writes to controls on each of them.
    // On a database error the message appears and the dialog still opens.
    try {
        show(SystemSetup(AccountDatabase(), incIni()).load());
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

// Fills the controls from the values; it does not make the window visible. It mirrors values(), so
// a new setting needs a line in both, or it is lost between loading and saving.
void TFrmSystemSetup::show(const SetupValues &v)
{
    m_plate->setText(v.platePrefix);
    m_home->setText(v.homePage);
    m_fee->setChecked(v.mgmtFee);
    m_rate->setText(v.rateText);
    m_reminder->setChecked(v.dailyReminder);
    m_backup->setChecked(v.backupOnExit);
    m_workDisc->setChecked(v.workDiscountOnTotal);
    m_materialDisc->setChecked(v.materialDiscountOnTotal);
    m_points->setText(v.pointsRateText);
    m_corpName->setText(v.corpName);
    m_corpTel->setText(v.corpTel);
    m_corpFax->setText(v.corpFax);
    m_corpAddr->setText(v.corpAddr);
    m_linkMen->setText(v.linkMen);
    // No control shows this setting. It is kept in a member so that values() can return it as
    // loaded and a save does not replace it with a default.
    m_useStock = v.useStock;
}

// The rates are passed on as typed, without being parsed: 0.16 in the edit leaves here as the text
// "0.16". Nothing is checked at this point; a refusal can only come from the save.
SetupValues TFrmSystemSetup::values() const
{
    SetupValues v;
    v.platePrefix = m_plate->text();
    v.homePage = m_home->text();
    v.mgmtFee = m_fee->isChecked();
    v.rateText = m_rate->text();
    v.dailyReminder = m_reminder->isChecked();
    v.backupOnExit = m_backup->isChecked();
    v.workDiscountOnTotal = m_workDisc->isChecked();
    v.materialDiscountOnTotal = m_materialDisc->isChecked();
    v.pointsRateText = m_points->text();
    v.corpName = m_corpName->text();
    v.corpTel = m_corpTel->text();
    v.corpFax = m_corpFax->text();
    v.corpAddr = m_corpAddr->text();
    v.linkMen = m_linkMen->text();
    v.useStock = m_useStock;
    return v;
}

void TFrmSystemSetup::confirmClick()
{
    try {
        const QString refusal = SystemSetup(AccountDatabase(), incIni()).save(values(), appOptions());
        // A refusal keeps the dialog open with the entries untouched, so the user can correct
        // them. Only a save without refusal or exception reaches accept().
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        accept();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Generates the codes in one unit of work under a wait cursor. The success message stands after
// the try block, and the return in the handler keeps it from appearing after a failure.
void TFrmSystemSetup::generateCodesClick()
{
    try {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Qt stacks override cursors, so each one set needs one restore. The destructor does it on
        // every way out of the block, and it runs before the catch body, so an error message
        // appears under the normal cursor.
        struct Restore {
            ~Restore() { QApplication::restoreOverrideCursor(); }
        } restore;
        Database &db = AccountDatabase();
        runUnit(db, [&](Transaction &tx) { GenerateInputCodes(tx, db); });
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
        return;
    }
    ShowInfo(QStringLiteral("生成成功!"));
}

// ------------------------------------------------------------------ lookups

const QList<TFrmAShareBase::LookupTable> &TFrmAShareBase::lookupTables()
{
    // Each entry gives the button caption, the table and its columns as pairs of field name and
    // heading. The constructor makes one tool button per entry and showTable() takes the position
    // in this list, so a new table needs only a new entry. Table and field names go into the SQL
    // text unquoted and must be plain identifiers.
    static const QList<LookupTable> tables = {
        {QStringLiteral("车牌前导"), QStringLiteral("t_VINPre"),
         {{QStringLiteral("VIN"), QStringLiteral("车牌前导")}, {QStringLiteral("Remark"), QStringLiteral("备注")}}},
        {QStringLiteral("车型"), QStringLiteral("t_Model"),
         {{QStringLiteral("Model"), QStringLiteral("车型")}, {QStringLiteral("Remark"), QStringLiteral("说明")}}},
        {QStringLiteral("员工类型"), QStringLiteral("tWorkerType"),
         {{QStringLiteral("WorkerType"), QStringLiteral("员工类型")}, {QStringLiteral("Remark"), QStringLiteral("说明")}}},
        {QStringLiteral("客户类型"), QStringLiteral("t_ClientType"), {{QStringLiteral("ClientType"), QStringLiteral("客户类型")}}},
        {QStringLiteral("供应商类型"), QStringLiteral("t_SupplierType"),
         {{QStringLiteral("SupplierType"), QStringLiteral("供应商类型")}}},
        {QStringLiteral("工单服务分类"), QStringLiteral("tServiceType"),
         {{QStringLiteral("ServiceType"), QStringLiteral("项目分类")}}},
    };
    return tables;
}

// Opens no table itself: the grid starts without columns, and showTable() supplies them when a
// table button is clicked. Until then the query is not active, which is why the edit buttons test
// Active() first.
TFrmAShareBase::TFrmAShareBase(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmASharebase"));
    setWindowTitle(QStringLiteral("基本定义"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, {});
    m_grid->SetReadOnly(false);
    m_grid->setToolTip(QStringLiteral("按回车'新增记录',按Delete'删除记录'"));
    auto *col = new QVBoxLayout(body());
    col->addWidget(m_grid);
    // The index is captured by value, because the loop variable is gone by the time a button is
    // clicked.
    for (int i = 0; i < lookupTables().size(); ++i)
        connect(addToolButton(lookupTables()[i].button), &QToolButton::clicked, this, [this, i] { showTable(i); });
    // The heading of the printout is the label that showTable() sets, so it names the table on
    // display.
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] {
        PrintGrid(m_grid, nullptr, lblBillType()->text(), QString(), QString(), true);
    });
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] {
        try {
            if (m_query->Active())
                m_query->Append();
        } catch (const std::exception &e) {
            showDataError(e);
        }
    });
    // Editing needs a current row, so an empty table is left alone; the delete button below has
    // the same guard. Adding has no such test, since it must work on an empty table.
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] {
        try {
            if (m_query->Active() && !m_query->IsEmpty())
                m_query->Edit();
        } catch (const std::exception &e) {
            showDataError(e);
        }
    });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { postPending(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] {
        try {
            if (m_query->Active() && !m_query->IsEmpty())
                m_query->Delete();
        } catch (const std::exception &e) {
            showDataError(e);
        }
    });
}

// Switches the grid to another lookup table. The pending row is posted first, while the query
// still belongs to the old table; reopening it would drop the edit.
void TFrmAShareBase::showTable(int index)
{
    postPending();
    const LookupTable &t = lookupTables().at(index);
    lblBillType()->setText(t.button);
    QStringList names;
    for (const auto &c : t.columns)
        names << c.first;
    try {
        // The old columns are cleared because they are bound to fields of the previous table. The
        // update bracket lets the grid take the whole exchange as one change.
        m_grid->Columns()->BeginUpdate();
        m_grid->Columns()->Clear();
        for (const auto &c : t.columns) {
            TQZColumn *column = m_grid->Columns()->Add();
            column->SetFieldName(c.first);
            column->Title()->SetCaption(c.second);
        }
        m_grid->Columns()->EndUpdate();
        // Only the listed fields are selected. Index 0 gives SELECT VIN, Remark FROM t_VINPre, and
        // index 3, with its single column, SELECT ClientType FROM t_ClientType.
        openStatement(*m_query, {QStringLiteral("SELECT %1 FROM %2").arg(names.join(QStringLiteral(", ")), t.table), {}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Posts the current row if it is being edited or added, and does nothing otherwise, so it can be
// called at any time, even before a table is open. Errors are shown here and do not reach the
// caller.
void TFrmAShareBase::postPending()
{
    try {
        if (m_query->Active() && isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAShareBase::closeEvent(QCloseEvent *event)
{
    // Posting comes before the base class handles the close, while the query is still open for the
    // row being edited.
    postPending();
    TFrmABusinessBase::closeEvent(event);
}

} // namespace qz
