#pragma once

#include "app/finance/StockMovementReport.h"
#include "app/shell/widgets/ABusinessBase.h"

class QDateEdit;
class QLineEdit;

namespace qz {

class TDataSource;
class TQZDBGrid;
class TQzMemTable;

// What the two stock statistics share: the period, item, category, shop
// and warehouse edits with their pickers, a result table and its grid.
class StockStatWindow : public TFrmABusinessBase {
    Q_OBJECT
public:
    QDateEdit *DateFrom() const { return m_from; }
    QDateEdit *DateTo() const { return m_to; }
    QLineEdit *EdtItemCode() const { return m_item; }
    QLineEdit *EdtItemSort() const { return m_sort; }
    QLineEdit *EdtShop() const { return m_shop; }
    QLineEdit *Edtck() const { return m_storage; }
    TQzMemTable *result() const { return m_table; }
    TQZDBGrid *DBGrid1() const { return m_grid; }

    // The filter of the edits; the category is the key held with its edit.
    StockFilter filter() const;
    void setCategory(const QString &code, const QString &name, const QString &key);
    void EdtItemCodeButtonClick();
    void EdtItemSortButtonClick();
    void EdtckButtonClick();
    // 查询 of the window.
    virtual void BtnCheckClick() = 0;
    void BtPrintClick();

protected:
    StockStatWindow(QWidget *parent, const QString &name, const QString &caption,
                    const QList<QPair<QString, QString>> &columns);
    void FormShow() override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    QWidget *footer() const { return m_footer; }

private:
    QDateEdit *m_from, *m_to;
    QLineEdit *m_item, *m_sort, *m_shop, *m_storage;
    QString m_sortKey;
    TQzMemTable *m_table;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QWidget *m_footer;
    bool m_shown = false;
};

// "进销存明细统计": the movements of the period with the running balance.
class TFrmTotalStkDlt : public StockStatWindow {
    Q_OBJECT
public:
    explicit TFrmTotalStkDlt(QWidget *parent = nullptr);
    void BtnCheckClick() override;
};

// "进销存汇总统计": one row per item with opening, in, out and closing.
class TFrmTotalStk : public StockStatWindow {
    Q_OBJECT
public:
    explicit TFrmTotalStk(QWidget *parent = nullptr);
    void BtnCheckClick() override;
    // 明细查询: the detail of the current row, with this window's period,
    // shop and warehouse; nothing without a current row.
    void BtnTotalClick();
    QLineEdit *footerField(const QString &name) const;

private:
    QList<QLineEdit *> m_sums;
};

} // namespace qz
