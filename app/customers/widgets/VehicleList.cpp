#include "app/customers/widgets/VehicleList.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "app/customers/CustomerQueries.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzImportWizard.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

constexpr int kDesignedPaneHeight = 220;

QString incIni()
{
    return AppFilePath(QStringLiteral("INC.ini"));
}

TQZDBGrid *historyGrid(QWidget *parent, const QString &name, TQZADOQuery *query, const QList<GridColumnDef> &columns)
{
    auto *source = new TDataSource(parent);
    source->setDataSet(query);
    return makeDataGrid(parent, name, source, columns);
}

} // namespace

TFrmAVehicle::TFrmAVehicle(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmaVehicle"));
    setWindowTitle(QStringLiteral("车辆档案"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    m_bills = makeAccountQuery(this);
    m_services = makeAccountQuery(this);
    m_materials = makeAccountQuery(this);

    auto *layout = new QVBoxLayout(body());
    m_splitter = new QSplitter(Qt::Vertical, body());
    layout->addWidget(m_splitter, 1);
    QList<GridColumnDef> columns;
    for (const auto &[field, caption] : vehicleFieldCaptions())
        columns << GridColumnDef{field, caption};
    m_grid = makeDataGrid(m_splitter, QStringLiteral("DBGrid1"), m_source, columns);
    m_grid->OnDblClick = [this](QObject *) { BtnEditClick(); };
    m_grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    m_splitter->addWidget(m_grid);

    m_tabs = new QTabWidget(m_splitter);
    m_tabs->setObjectName(QStringLiteral("pnlbase"));
    auto *page = new QWidget(m_tabs);
    auto *pageLayout = new QHBoxLayout(page);
    auto *grid = new QGridLayout;
    pageLayout->addLayout(grid, 1);
    int n = 0;
    for (const auto &[field, caption] : vehicleFieldCaptions()) {
        auto *form = new QFormLayout;
        TQZDBEDIT *edit = addFieldRow(form, caption, m_source, field);
        wireVehicleEdit(this, edit, field);
        if (field == QLatin1String("VIN"))
            edit->setReadOnly(true);
        else if (!m_firstEdit)
            m_firstEdit = edit;
        grid->addLayout(form, n / 3, n % 3);
        ++n;
    }
    auto *change = new QPushButton(QStringLiteral("更改"), page);
    change->setAutoDefault(false);
    pageLayout->addWidget(change, 0, Qt::AlignTop);
    connect(change, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    m_tabs->addTab(page, QStringLiteral("基本资料"));

    m_billGrid = historyGrid(m_tabs, QStringLiteral("dbgHisMst"), m_bills,
                             {{QStringLiteral("BillNo"), QStringLiteral("工单号")},
                              {QStringLiteral("BillDate"), QStringLiteral("日期")},
                              {QStringLiteral("TotalAmount"), QStringLiteral("金额")},
                              {QStringLiteral("Received"), QStringLiteral("已收")},
                              {QStringLiteral("NoReceiv"), QStringLiteral("欠款")},
                              {QStringLiteral("State"), QStringLiteral("状态")},
                              {QStringLiteral("Mileage"), QStringLiteral("里程")},
                              {QStringLiteral("MainWorker"), QStringLiteral("主修")},
                              {QStringLiteral("Receiver"), QStringLiteral("接单")},
                              {QStringLiteral("Remark"), QStringLiteral("备注")}});
    // 金额 red while something is owed, else blue.
    m_billGrid->OnGetCellTextStyle = [this](QObject *, const QString &field, QString &, QColor &color) {
        if (field.compare(QLatin1String("TotalAmount"), Qt::CaseInsensitive) != 0)
            return;
        const TField *owed = m_bills->FindField(QStringLiteral("NoReceiv"));
        color = historyColour(owed ? owed->Value() : QVariant()) == HistoryColour::Red ? QColor(Qt::red)
                                                                                       : QColor(Qt::blue);
    };
    m_billGrid->OnDblClick = [this](QObject *) { dbgHisMstDblClick(); };
    m_tabs->addTab(m_billGrid, QStringLiteral("美容历史"));

    auto *linesPage = new QSplitter(Qt::Vertical, m_tabs);
    linesPage->addWidget(historyGrid(linesPage, QStringLiteral("dbgHisDlt"), m_services,
                                     {{QStringLiteral("BillNo"), QStringLiteral("工单号")},
                                      {QStringLiteral("BillDate"), QStringLiteral("日期")},
                                      {QStringLiteral("SItemCode"), QStringLiteral("项目编码")},
                                      {QStringLiteral("SItemName"), QStringLiteral("项目名称")},
                                      {QStringLiteral("TimeAmount"), QStringLiteral("金额")},
                                      {QStringLiteral("PayType"), QStringLiteral("付款方式")}}));
    linesPage->addWidget(historyGrid(linesPage, QStringLiteral("dbgHisDlt2"), m_materials,
                                     {{QStringLiteral("BillNo"), QStringLiteral("工单号")},
                                      {QStringLiteral("BillDate"), QStringLiteral("日期")},
                                      {QStringLiteral("ItemCode"), QStringLiteral("材料编码")},
                                      {QStringLiteral("ItemName"), QStringLiteral("材料名称")},
                                      {QStringLiteral("Qty"), QStringLiteral("数量")},
                                      {QStringLiteral("Price"), QStringLiteral("单价")},
                                      {QStringLiteral("Amount"), QStringLiteral("金额")}}));
    m_tabs->addTab(linesPage, QStringLiteral("美容历史明细"));
    m_splitter->addWidget(m_tabs);
    // The history is read for the plate the list stops on, and only while a
    // history tab shows.
    m_query->AfterScroll = [this](TDataSet *) { RefreshHistory(); };
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { RefreshHistory(); });

    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { btnDeleteClick(); });
    connect(addToolButton(QStringLiteral("查询")), &QToolButton::clicked, this, [this] { BtnQueryClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { SpeedButton4Click(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { BtSaveClick(); });
    // Importing writes new rows, so it asks the right to add them.
    m_import = addToolButton(QStringLiteral("导入数据"));
    connect(m_import, &QToolButton::clicked, this, [this] {
        if (CheckShellRight(windowTitle(), QStringLiteral("增加")))
            ShowImport(m_grid, QStringLiteral("Share"), QStringLiteral("tVehicle"));
    });
    QToolButton *other = addToolButton(QStringLiteral("辅助"));
    auto *menu = new QMenu(other);
    // Each item runs the shipped report centre report of its own name.
    for (const QString &report : {QStringLiteral("美容历史工单别"), QStringLiteral("美容历史项目别"),
                                  QStringLiteral("美容历史材料别")}) {
        QAction *item = menu->addAction(report, this, [this, report] { RunHistoryReport(report); });
        item->setData(report);
    }
    other->setMenu(menu);
    other->setPopupMode(QToolButton::InstantPopup);
    // 导入数据 offers the same menu on a right click.
    m_import->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_import, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_import->mapToGlobal(at)); });
}

QString TFrmAVehicle::currentPlate() const
{
    if (!m_query->Active() || m_query->IsEmpty())
        return QString();
    const TField *vin = m_query->FindField(QStringLiteral("VIN"));
    return vin ? vin->AsString() : QString();
}

void TFrmAVehicle::RefreshHistory()
{
    if (m_tabs->currentIndex() == 0)
        return;
    const QString plate = currentPlate();
    if (plate == m_historyPlate && m_bills->Active())
        return;
    m_historyPlate = plate;
    try {
        const Dialect &d = AccountDatabase().dialect();
        openStatement(*m_bills, historyBills(plate, d));
        openStatement(*m_services, historyServiceLines(plate, d));
        openStatement(*m_materials, historyMaterialLines(plate, d));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::FormShow()
{
    if (!m_loaded) {
        m_loaded = true;
        const bool mayList = CheckShellRight(windowTitle(), QStringLiteral("查询"), false);
        try {
            openStatement(*m_query, {mayList ? QStringLiteral("SELECT * FROM tVehicle")
                                             : QStringLiteral("SELECT * FROM tVehicle WHERE 1 = 0"),
                                     {}});
        } catch (const std::exception &e) {
            showDataError(e);
        }
        loadGridLayouts(this, windowTitle());
        const int height = VehicleMaster::readPaneHeight(incIni(), kDesignedPaneHeight);
        const int total = qMax(m_splitter->height(), height + 100);
        m_splitter->setSizes({total - height, height});
    }
    TFrmABusinessBase::FormShow();
}

void TFrmAVehicle::hideEvent(QHideEvent *event)
{
    if (m_loaded) {
        saveGridLayouts(this, windowTitle());
        try {
            VehicleMaster::writePaneHeight(incIni(), m_tabs->height());
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    TFrmABusinessBase::hideEvent(event);
}

void TFrmAVehicle::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmAVehicleEdit editor(this);
    editor.editNew(m_query);
    editor.exec();
}

void TFrmAVehicle::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    m_tabs->setCurrentIndex(0);
    if (m_firstEdit)
        m_firstEdit->setFocus();
}

void TFrmAVehicle::BtSaveClick()
{
    try {
        if (isEditState(m_query->State()))
            m_query->Post();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::btnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")))
        return;
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    try {
        m_query->Delete();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::BtnQueryClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("查询")))
        return;
    const QueryCondition c = TFrmFind::Ask(QStringLiteral("Vehicle"), this);
    if (c.isCancelled())
        return;
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM tVehicle") + c.whereClause(),
                                 c.isEmpty() ? QVariantList() : c.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::SpeedButton4Click()
{
    m_historyPlate.clear();
    const int tab = m_tabs->currentIndex();
    if (tab == 0)
        m_tabs->setCurrentIndex(1); // the details are read for the print
    RefreshHistory();
    m_tabs->setCurrentIndex(tab);
    PrintReport(windowTitle(), m_query, m_bills, m_services, m_materials);
}

void TFrmAVehicle::SpeedButton1Click()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("更改编号")))
        return;
    const QString oldPlate = currentPlate();
    if (oldPlate.isNull() && (!m_query->Active() || m_query->IsEmpty()))
        return;
    Database &db = AccountDatabase();
    VehicleMaster vehicles(db);
    try {
        if (vehicles.hasBills(oldPlate) &&
            !askOkCancel(QStringLiteral("询问"), QStringLiteral("此车号已有维修记录，是否要继续修改。"), false))
            return;
        TFrmAEditCode dialog(this);
        dialog.setWindowTitle(QStringLiteral("修改车号"));
        dialog.LbCap()->setText(QStringLiteral("车号"));
        if (dialog.exec() != QDialog::Accepted)
            return;
        if (isEditState(m_query->State()))
            m_query->Post();
        Transaction tx(db);
        vehicles.changePlate(tx, oldPlate, dialog.NewCode());
        tx.commit();
        m_historyPlate.clear();
        m_query->Requery();
    } catch (const CustomerError &e) {
        showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::RunHistoryReport(const QString &reportName)
{
    const QString plate = currentPlate();
    if (plate.isEmpty())
        return;
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, windowTitle(), reportName, {plate});
}

void TFrmAVehicle::dbgHisMstDblClick()
{
    // The settlement-bill editor belongs to the front office: nothing
    // happens while it is not there.
    const QString editorClass = QStringLiteral("TFrmReceptionRct");
    if (!IsWindowClassRegistered(editorClass) || !m_bills->Active() || m_bills->IsEmpty())
        return;
    if (!CheckShellRight(QStringLiteral("工单录入"), QStringLiteral("修改")))
        return;
    const QString billNo = m_bills->FindField(QStringLiteral("BillNo"))->AsString();
    QWidget *w = CreateRegisteredWindow(editorClass, this);
    auto *editor = qobject_cast<QDialog *>(w);
    if (!editor) {
        delete w;
        return;
    }
    editor->setProperty("WorkDate", QDateTime(Clock::today(), QTime()));
    editor->setProperty("OldBillNo", billNo);
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->exec();
    m_historyPlate.clear();
    RefreshHistory();
}

bool TFrmAVehicle::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    case Qt::Key_F5:
        BtnQueryClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

} // namespace qz
