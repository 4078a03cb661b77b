#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/ABusinessBase.h"

class QLineEdit;

namespace qz {

class TDataSource;
class TQZADOQuery;

// The gift catalogue "赠送礼品设置" with its edit page.
class TFrmACardZsItem : public TFrmABusinessBase {
    Q_OBJECT
public:
    explicit TFrmACardZsItem(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    QLineEdit *pageEdit(int i) const { return m_page.value(i); }
    void BtnAddClick();
    void BtnEditClick();
    // 保存: the edit page's values stored on the current row.
    bool BtnSaveClick();
    void BtnDeleteClick();
    void BtnPrintClick();
    void requery();

protected:
    void FormShow() override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void showCurrent();
    TQZADOQuery *m_query;
    TDataSource *m_source;
    QList<QLineEdit *> m_page;
    qlonglong m_shownId = -1;   // the row the page shows
    bool m_pageChanged = false; // the page was edited since
    bool m_loaded = false;
};

// The entry dialog "录入赠送礼品".
class TFrmACardZsItemEdit : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmACardZsItemEdit(QWidget *parent = nullptr);
    QLineEdit *edit(int i) const { return m_edits.value(i); }
    // The code rule: false (after its message) for a code a stored gift has.
    bool CheckGiftCode();
    bool SaveAddClick();
    bool SaveExitClick();

private:
    bool save();
    QList<QLineEdit *> m_edits;
};

} // namespace qz
