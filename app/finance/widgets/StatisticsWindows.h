#pragma once

#include "app/shell/BoundStatement.h"
#include "app/shell/widgets/ABusinessBase.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QListWidget;
class QTabWidget;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQzMemTable;

// The statistic windows' date pickers: long date, calendar drop-down.
QDateEdit *makeStatDate(QWidget *parent, const QString &name);

// "财务统计": the profit-and-cash statement of a period in MMtnj.
class TFrmtj : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmtj(QWidget *parent = nullptr);

    TQzMemTable *MMtnj() const { return m_table; }
    QDateEdit *dtpBegin() const { return m_begin; }
    QDateEdit *dtpEnd() const { return m_end; }
    QLineEdit *EdtNo() const { return m_shop; }

    // 统计: the statement anew; nothing changes when a read fails.
    void BtnnjClick();
    void BtnprintClick();

protected:
    void FormShow() override;

private:
    TQzMemTable *m_table;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QDateEdit *m_begin, *m_end;
    QLineEdit *m_shop;
    bool m_shown = false;
};

// "统计分析": 日记账, 月营业统计 and 年营业统计 of the settlement bills.
class TFrmTotal : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmTotal(QWidget *parent = nullptr);

    TQZADOQuery *QryTotal() const { return m_query; }
    QCheckBox *ChkDate() const { return m_chkDate; }
    QDateEdit *DTPDate() const { return m_date; }
    QLineEdit *EdtNo() const { return m_shop; }

    void BtnTotalClick();
    void BtOkClick();
    // The month as answered in "输入月份" (the window asks when none is given).
    void BtnMonthTotalClick(const QString *answer = nullptr);
    void BtnYearTotalClick();
    void SpeedButton1Click();

protected:
    void FormShow() override;

private:
    void switchView(const QString &title);
    void showDayControls(bool on);
    void run(const BoundStatement &st);

    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QCheckBox *m_chkDate;
    QDateEdit *m_date;
    QWidget *m_dayBand;
    QLineEdit *m_shop;
    bool m_shown = false;
};

// "分类统计": the settlement bills counted by customer, contact, plate and model.
class TFrmTotal2 : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmTotal2(QWidget *parent = nullptr);

    QTabWidget *pages() const { return m_pages; }
    QListWidget *lbxField() const { return m_fields; }
    TQZADOQuery *QryTotal2() const { return m_query; }
    QLineEdit *edit(const QString &column) const;
    QComboBox *comparison(const QString &column) const;
    QCheckBox *cbxrq() const { return m_chkDates; }

    void QZBitBtn1Click();
    void SpeedButton3Click();

private:
    QTabWidget *m_pages;
    QListWidget *m_fields;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QList<QPair<QLineEdit *, QComboBox *>> m_filters; // VIN, CCode, linkMen, Model
    QCheckBox *m_chkDates;
    QDateEdit *m_from, *m_to;
};

// "美容派工统计": hours and commissions per worker.
class TFrmpgtj : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmpgtj(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    QLineEdit *Edtgs() const { return m_hours; }
    QLineEdit *Edttc() const { return m_amount; }
    QDateEdit *dtpBegin() const { return m_begin; }
    QDateEdit *dtpEnd() const { return m_end; }
    QLineEdit *EdtNo() const { return m_shop; }

    void BtnnjClick();
    void BtpgmxClick();
    void BtnprintClick();

protected:
    void FormShow() override;

private:
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
    QDateEdit *m_begin, *m_end;
    QLineEdit *m_shop, *m_hours, *m_amount;
    bool m_shown = false;
};

} // namespace qz
