#pragma once

#include "app/admin/Reminders.h"
#include "app/shell/widgets/ABase.h"

class QDateEdit;
class QLabel;
class QLineEdit;
class QTabWidget;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBGrid;

// 每日提醒: eight tabs over one query, a date range (today to today + 2 at
// first) and one filter, a code or a name (entering one edit empties the
// other). F12 runs 查询, Esc closes.
class TFrmAlerk : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAlerk(QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }
    QDateEdit *fromDate() const { return m_from; }
    QDateEdit *toDate() const { return m_to; }
    QLineEdit *codeEdit() const { return m_code; }
    QLineEdit *nameEdit() const { return m_name; }
    TQZADOQuery *query() const { return m_query; }
    void queryClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    ReminderTab currentTab() const;
    QTabWidget *m_tabs;
    QDateEdit *m_from;
    QDateEdit *m_to;
    QLabel *m_codeLabel;
    QLabel *m_nameLabel;
    QLabel *m_dateLabel;
    QLabel *m_toLabel;
    QLineEdit *m_code;
    QLineEdit *m_name;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    QList<TQZDBGrid *> m_grids;
};

// 关于本软件: the version and the company of the account set; a click or
// Esc closes it.
class Taboutform : public QDialog {
    Q_OBJECT
public:
    explicit Taboutform(QWidget *parent = nullptr);
    QLabel *LbDate() const { return m_date; }
    QLabel *LbName() const { return m_name; }

protected:
    void mousePressEvent(QMouseEvent *event) override;

private:
    QLabel *m_date;
    QLabel *m_name;
};

} // namespace qz
