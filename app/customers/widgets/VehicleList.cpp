/*
 * Shows the vehicle list above a set of tabs: an edit page for the current vehicle and two pages
 * with its bill history. Moving in the list or changing tabs calls RefreshHistory, which reads
 * three history queries for the current plate and remembers that plate in m_historyPlate to avoid
 * reading twice. Code that needs a fresh read clears m_historyPlate first. The window also prints,
 * runs history reports, changes a plate, opens a bill in its editor and keeps the lower pane's
 * height in an ini file.
 */
#include "app/customers/widgets/VehicleList.h"

#include "app/customers/CustomerError.h"
#include "app/customers/CustomerMasters.h"
#include "app/customers/CustomerQueries.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/QueryLibrary.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Clock.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QMenu>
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

// The data source is a child of the same parent as the grid, so Qt deletes it with that parent;
// the query is borrowed and belongs to the window.
TQZDBGrid *historyGrid(QWidget *parent, const QString &name, TQZADOQuery *query, const QList<GridColumnDef> &columns)
{
    auto *source = new TDataSource(parent);
    source->setDataSet(query);
    return makeDataGrid(parent, name, source, columns);
}

} // namespace

TFrmAVehicle::TFrmAVehicle(QWidget *parent)
    : TMasterListWindow(QStringLiteral("tVehicle"), QStringLiteral("Vehicle"), parent)
{
    setObjectName(QStringLiteral("FrmaVehicle"));
    setWindowTitle(QStringLiteral("车辆档案"));
    setFirstList(true);
    // The queries are made before the grids that are bound to them, and stay closed until
    // RefreshHistory opens them.
    m_bills = makeAccountQuery(this);
    m_services = makeAccountQuery(this);
    m_materials = makeAccountQuery(this);

    auto *layout = new QVBoxLayout(body());
    m_splitter = new QSplitter(Qt::Vertical, body());
    layout->addWidget(m_splitter, 1);
    QList<GridColumnDef> columns;
    for (const auto &[field, caption] : vehicleFieldCaptions())
        columns << GridColumnDef{field, caption};
    m_splitter->addWidget(makeListGrid(m_splitter, columns));

    makeEditTabs(m_splitter)->setObjectName(QStringLiteral("pnlbase"));
    auto *grid = new QGridLayout;
    // The edit page is added first and so is tab 0, the index RefreshHistory and PrintClick take
    // to mean that no history is showing.
    QWidget *page = addEditPage(QStringLiteral("基本资料"), grid);
    int n = 0;
    bool focusSet = false;
    for (const auto &[field, caption] : vehicleFieldCaptions()) {
        auto *form = new QFormLayout;
        TQZDBEDIT *edit = addFieldRow(form, caption, listSource(), field);
        wireVehicleEdit(this, edit, field);
        // The plate is the record's key and is changed through ChangeCodeClick instead. Skipping
        // it here puts the focus on CCode, the second field.
        if (field == QLatin1String("VIN")) {
            edit->setReadOnly(true);
        } else if (!focusSet) {
            setEditFocus(edit);
            focusSet = true;
        }
        // Three fields to a row: the fifth field has n = 4 and lands in row 1, column 1, counted
        // from 0.
        grid->addLayout(form, n / 3, n % 3);
        ++n;
    }
    addChangeButton(page);

    m_billGrid = historyGrid(tabs(), QStringLiteral("dbgHisMst"), m_bills,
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
        // Other columns return before color is touched and keep the colour the grid gave them.
        if (field.compare(QLatin1String("TotalAmount"), Qt::CaseInsensitive) != 0)
            return;
        // A missing NoReceiv field passes an empty QVariant to historyColour; whatever result is
        // not Red is drawn blue.
        const TField *owed = m_bills->FindField(QStringLiteral("NoReceiv"));
        color = historyColour(owed ? owed->Value() : QVariant()) == HistoryColour::Red ? QColor(Qt::red)
                                                                                       : QColor(Qt::blue);
    };
    m_billGrid->OnDblClick = [this](QObject *) { dbgHisMstDblClick(); };
    tabs()->addTab(m_billGrid, QStringLiteral("美容历史"));

    auto *linesPage = new QSplitter(Qt::Vertical, tabs());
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
    tabs()->addTab(linesPage, QStringLiteral("美容历史明细"));
    // The tabs go in after the list grid, and readOnFirstShow depends on that order when it hands
    // the splitter its two heights.
    m_splitter->addWidget(tabs());
    // The history is read for the plate the list stops on, and only while a
    // history tab shows.
    QryMain()->AfterScroll = [this](TDataSet *) { RefreshHistory(); };
    // Scrolling while the edit page shows reads nothing, so a switch to a history tab has to catch
    // up with the current plate.
    connect(tabs(), &QTabWidget::currentChanged, this, [this] { RefreshHistory(); });

    addCommandButtons({Command::Add, Command::Edit, Command::Delete, Command::Query, Command::Print, Command::Save});
    m_import = addImportButton();
    QToolButton *other = addToolButton(QStringLiteral("辅助"));
    auto *menu = new QMenu(other);
    // Each item runs the shipped report centre report of its own name.
    for (const QString &report : {QStringLiteral("美容历史工单别"), QStringLiteral("美容历史项目别"),
                                  QStringLiteral("美容历史材料别")}) {
        // The report name is captured by value, because the loop variable is gone by the time the
        // item is chosen.
        QAction *item = menu->addAction(report, this, [this, report] { RunHistoryReport(report); });
        item->setData(report);
    }
    other->setMenu(menu);
    other->setPopupMode(QToolButton::InstantPopup);
    // 导入数据 offers the same menu on a right click.
    m_import->setContextMenuPolicy(Qt::CustomContextMenu);
    // Both buttons share one menu, owned by 辅助. The request gives its point in the button's own
    // coordinates, while popup expects screen coordinates.
    connect(m_import, &QWidget::customContextMenuRequested, this,
            [this, menu](const QPoint &at) { menu->popup(m_import->mapToGlobal(at)); });
}

QString TFrmAVehicle::currentPlate() const
{
    // A closed or empty list, or one without a VIN field, gives an empty plate, which callers take
    // as no current vehicle.
    if (!QryMain()->Active() || QryMain()->IsEmpty())
        return QString();
    const TField *vin = QryMain()->FindField(QStringLiteral("VIN"));
    return vin ? vin->AsString() : QString();
}

void TFrmAVehicle::RefreshHistory()
{
    if (tabs()->currentIndex() == 0)
        return;
    const QString plate = currentPlate();
    // The same plate with the bills open means the panes are already filled. Clearing
    // m_historyPlate beforehand makes a non-empty plate differ here and so forces a new read.
    if (plate == m_historyPlate && m_bills->Active())
        return;
    m_historyPlate = plate;
    try {
        // The three reads share one try block: the first failure is shown and the reads after it
        // are skipped.
        const Dialect &d = AccountDatabase().dialect();
        openStatement(*m_bills, historyBills(plate, d));
        openStatement(*m_services, historyServiceLines(plate, d));
        openStatement(*m_materials, historyMaterialLines(plate, d));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmAVehicle::readOnFirstShow()
{
    TMasterListWindow::readOnFirstShow();
    const int height = VehicleMaster::readPaneHeight(incIni(), kDesignedPaneHeight);
    // Keeps at least 100 for the list above. With a height of 220, a splitter 600 high is split
    // 380 to 220; one only 250 high is counted as 320 and split 100 to 220, which QSplitter then
    // scales to the real space.
    const int total = qMax(m_splitter->height(), height + 100);
    m_splitter->setSizes({total - height, height});
}

void TFrmAVehicle::hideEvent(QHideEvent *event)
{
    // Until the window has been shown, the tabs have no laid-out height worth keeping.
    if (wasShown()) {
        // Caught here because an exception must not leave a Qt event handler; the base class still
        // gets its event after a failed write.
        try {
            VehicleMaster::writePaneHeight(incIni(), tabs()->height());
        } catch (const std::exception &e) {
            showDataError(e);
        }
    }
    TMasterListWindow::hideEvent(event);
}

void TFrmAVehicle::openNewEntry()
{
    TFrmAVehicleEdit editor(this);
    // The dialog gets the list's own query rather than a separate one. It is modal and lives on
    // the stack, so it is gone when this method returns.
    editor.editNew(QryMain());
    editor.exec();
}

void TFrmAVehicle::PrintClick()
{
    // Forces a new read, so the print does not use history fetched earlier for the same plate.
    m_historyPlate.clear();
    const int tab = tabs()->currentIndex();
    // RefreshHistory does nothing on tab 0, so a history tab is selected for the read and the
    // user's tab is put back afterwards.
    if (tab == 0)
        tabs()->setCurrentIndex(1); // the details are read for the print
    // Needed when a history tab was already showing and no tab change fired. After a switch from
    // tab 0 that has read the plate, this call finds it unchanged and returns.
    RefreshHistory();
    tabs()->setCurrentIndex(tab);
    PrintReport(windowTitle(), QryMain(), m_bills, m_services, m_materials);
}

void TFrmAVehicle::ChangeCodeClick()
{
    // Supplies the vehicle's part of the shared code change: the key field, the captions, the
    // question for a plate that has bills, the test for such bills, and the change itself, which
    // runs in the transaction it is given.
    changeCurrentCode<CustomerError>(
        {QStringLiteral("VIN"), QStringLiteral("修改车号"), QStringLiteral("车号"),
         QStringLiteral("此车号已有维修记录，是否要继续修改。"),
         [](Database &db, const QString &plate) { return VehicleMaster(db).hasBills(plate); },
         [](Transaction &tx, Database &db, const QString &oldPlate, const QString &newPlate) {
             VehicleMaster(db).changePlate(tx, oldPlate, newPlate);
         }});
}

void TFrmAVehicle::rereadAfterCodeChange()
{
    // Cleared before the base class rereads, so that a refresh set off by that reread does not
    // take the old panes as current.
    m_historyPlate.clear();
    TMasterListWindow::rereadAfterCodeChange();
}

void TFrmAVehicle::RunHistoryReport(const QString &reportName)
{
    const QString plate = currentPlate();
    if (plate.isEmpty())
        return;
    const QString cs = dmdataUnit() ? dmdataUnit()->connectionText() : QString();
    // The history reports are the report centre's, filed under its name.
    CallQueryWithCondition(cs, cs, appSession().currentUserCode, reportCentreFormName(), reportName, {plate});
}

void TFrmAVehicle::dbgHisMstDblClick()
{
    // The settlement-bill editor belongs to the front office: nothing
    // happens while it is not there.
    const QString editorClass = QStringLiteral("TFrmReceptionRct");
    // Without an open, non-empty bill query there is no current BillNo to pass on, so the double
    // click is ignored.
    if (!IsWindowClassRegistered(editorClass) || !m_bills->Active() || m_bills->IsEmpty())
        return;
    if (!CheckShellRight(QStringLiteral("工单录入"), QStringLiteral("修改")))
        return;
    const QString billNo = m_bills->FindField(QStringLiteral("BillNo"))->AsString();
    QWidget *w = CreateRegisteredWindow(editorClass, this);
    // The cast gives null both when no window was created and when it is not a dialog; deleting a
    // null pointer is harmless, so one branch covers both.
    auto *editor = qobject_cast<QDialog *>(w);
    if (!editor) {
        delete w;
        return;
    }
    // The editor's class is known here only by its registered name, so its inputs are passed as
    // named properties, and before exec so that they are in place when it opens. An invalid QTime
    // with a valid date makes midnight.
    editor->setProperty("WorkDate", QDateTime(Clock::today(), QTime()));
    editor->setProperty("OldBillNo", billNo);
    // The dialog deletes itself on closing, so editor must not be used after exec returns.
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    editor->exec();
    // The bill may have been changed in the editor, so the same plate has to be read again.
    m_historyPlate.clear();
    RefreshHistory();
}

} // namespace qz
