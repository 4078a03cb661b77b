#pragma once

#include "app/shell/FindCondition.h"
#include "app/shell/widgets/ABase.h"

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QStackedWidget;

namespace qz {

class TQZEdit;

// The query-condition dialog "查询": one page of conditions per kind of list.
// The caller picks the page by name (without regard to case), shows the
// dialog and reads Result(): cancelled (empty text), no condition ("1"), or
// " Where ..." with placeholders and the values to bind, which the list
// appends to its own SELECT. F12 runs 确定, Esc 取消.
class TFrmFind : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmFind(QWidget *parent = nullptr);

    // Shows the page of that name; false for an unknown name.
    bool setPage(const QString &name);
    QString page() const { return m_page; }
    QueryCondition Result() const { return m_result; }

    // The controls of the current page's field of that label.
    QComboBox *operatorBox(const QString &label) const;
    TQZEdit *valueEdit(const QString &label) const;
    TQZEdit *secondEdit(const QString &label) const;
    QComboBox *unitBox(const QString &label) const;
    QCheckBox *checkBox(const QString &label) const;
    QDateEdit *fromDate(const QString &label) const;
    QDateEdit *toDate(const QString &label) const;
    QComboBox *listBox(const QString &label) const;
    QButtonGroup *choiceGroup(const QString &label) const;
    // The choice of that caption.
    void choose(const QString &label, const QString &caption);

    // What the current page, or the page of that name, holds now.
    FindInput input() const { return inputOf(m_page); }
    FindInput inputOf(const QString &page) const;
    // 确定: builds the condition from every page in turn (the pages not
    // shown hold nothing) and closes; a range that is not a number keeps the
    // dialog open with a message.
    void BtnOkClick();

    // Shows the dialog on that page and returns its answer: cancelled, no
    // condition, or the condition to append to the caller's SELECT.
    static QueryCondition Ask(const QString &page, QWidget *owner = nullptr);

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Controls {
        QComboBox *op = nullptr;
        TQZEdit *value = nullptr;
        TQZEdit *value2 = nullptr;
        QComboBox *unit = nullptr;
        QCheckBox *check = nullptr;
        QDateEdit *from = nullptr;
        QDateEdit *to = nullptr;
        QComboBox *list = nullptr;
        QButtonGroup *choice = nullptr;
    };
    QWidget *buildPage(const QString &page);
    void fillLists();

    QStackedWidget *m_pages;
    QHash<QString, QHash<QString, Controls>> m_controls; // page → label → controls
    QString m_page;
    QueryCondition m_result;
};

} // namespace qz
