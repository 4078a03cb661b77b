#pragma once

#include "app/admin/SystemSetup.h"
#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/ABusinessBase.h"

class QCheckBox;
class QLineEdit;
class QTabWidget;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// 系统设置: the options row and INC.ini (SystemSetup saves them), and the
// regeneration of the names' input codes.
class TFrmSystemSetup : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmSystemSetup(QWidget *parent = nullptr);

    SetupValues values() const;
    void confirmClick();
    void generateCodesClick();

private:
    void show(const SetupValues &v);
    QTabWidget *m_pages;
    QLineEdit *m_plate;
    QLineEdit *m_home;
    QCheckBox *m_fee;
    QLineEdit *m_rate;
    QCheckBox *m_reminder;
    QCheckBox *m_backup;
    QCheckBox *m_workDisc;
    QCheckBox *m_materialDisc;
    QLineEdit *m_points;
    QLineEdit *m_corpName;
    QLineEdit *m_corpTel;
    QLineEdit *m_corpFax;
    QLineEdit *m_corpAddr;
    QLineEdit *m_linkMen;
    bool m_useStock = false;
};

// 基本定义: the small lookup tables in one editable grid; the grid shows
// the table's own columns under the captions, so edited rows are written
// back to the table.
class TFrmAShareBase : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmAShareBase(QWidget *parent = nullptr);

    struct LookupTable {
        QString button;
        QString table;
        QList<std::pair<QString, QString>> columns; // column, caption
    };
    static const QList<LookupTable> &lookupTables();

    TQZADOQuery *query() const { return m_query; }
    TQZDBGrid *grid() const { return m_grid; }
    void showTable(int index);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void postPending();
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
};

} // namespace qz
