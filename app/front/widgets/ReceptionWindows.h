#pragma once

#include "app/front/ServiceHistory.h"
#include "app/front/SettlementBillModel.h"
#include "app/front/widgets/BillEntryWindow.h"
#include "app/shell/widgets/ABase.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class TQzMemTable;

// What the editor edits: the settlement bill, or the special bill on its
// own tables (no card, warehouse, package, history or receipt).
struct ReceptionVariant {
    QString caption = QStringLiteral("美容结算单");
    BillKind kind = BillKind::standard();
    bool specialBill = false;
    static ReceptionVariant special();
};

// The settlement bill editor "美容结算单": the caller sets WorkDate and
// OldBillNo (empty: a new bill) and shows it modally. The rules are the
// model's; the save is the bill service's.
class TFrmReceptionRct : public TBillEntryWindow {
    Q_OBJECT
public:
    explicit TFrmReceptionRct(QWidget *parent = nullptr);
    TFrmReceptionRct(QWidget *parent, const ReceptionVariant &variant);
    ~TFrmReceptionRct() override;

    // The caller hides a head edit with its label (the list hides 折扣
    // while the discount is entered per line).
    Q_INVOKABLE void hideHeadControl(const QString &field);
    TQZDBGrid *serviceGrid() const { return m_serviceGrid; }
    TQZDBGrid *materialGrid() const { return m_materialGrid; }
    QLineEdit *storageNoEdit() const { return m_storageNo; }
    QLineEdit *storageNameEdit() const { return m_storageName; }

    void PrintClick() override;
    void PackageClick();
    void HistoryClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;
    void beforeSave() override;
    bool receiptFollowsSave() const override;

private:
    // BillEntryUi
    void pickServiceItems(TDataSet *lines, const QString &text) override;
    void pickStockItems(TDataSet *lines, const QString &text, const QString &storageNo) override;
    void addCustomer(const QString &code) override;

    TQZDBEDIT *addEdit(const QString &caption, const QString &field, int row, int column);
    void buildGrids();
    void wireHead();
    void postLines();
    void pickWarehouse();
    void gridPick(bool service);
    void applyRightsAndOptions();
    void loadLayouts();
    void saveLayouts();
    QString layoutFile(const QString &grid, bool costVariant) const;

    ReceptionVariant m_variant;
    TDataSource *m_serviceSource, *m_materialSource;
    QHash<QString, QLabel *> m_labels;
    TQZDBGrid *m_serviceGrid = nullptr;
    TQZDBGrid *m_materialGrid = nullptr;
    QLineEdit *m_storageNo, *m_storageName;
    QComboBox *m_fwType;
    TQzMemTable *m_printDetail;
    bool m_shown = false;
    bool m_layoutsSaved = false;
};

// The history window "美容历史查询" of one plate and its customer.
class TFrmDayInWx : public TFrmABase {
    Q_OBJECT
    Q_PROPERTY(QString VIN MEMBER m_plate)
    Q_PROPERTY(QString CCode MEMBER m_customer)
public:
    explicit TFrmDayInWx(QWidget *parent = nullptr);

    void setVehicle(const QString &plate, const QString &customer)
    {
        m_plate = plate;
        m_customer = customer;
    }
    QDateEdit *fromEdit() const { return m_from; }
    QDateEdit *toEdit() const { return m_to; }
    QTabWidget *tabs() const { return m_tabs; }
    TQZADOQuery *query() const { return m_query; }
    TQZDBGrid *grid(int tab) const { return m_grids.value(tab); }

    // 查询 (F12): the active tab's query with the current dates, when its right is granted.
    void QueryClick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;
    void done(int result) override;

private:
    QString m_plate, m_customer;
    QDateEdit *m_from, *m_to;
    QTabWidget *m_tabs;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    QList<TQZDBGrid *> m_grids;
    bool m_shown = false;
};

} // namespace qz
