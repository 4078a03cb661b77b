#pragma once

#include "app/shell/widgets/ABase.h"

class QLabel;
class QMdiSubWindow;
class QToolButton;

namespace qz {

// The base of every list window: a maximised MDI child of the main form with
// 退出 at the top of the widened tool panel and 保存格式 lower down (the
// window's own buttons go between them: addToolButton), a white title band
// showing the caption, and a white band at the bottom. The window's grids
// and controls go into body().
class TFrmABusinessBase : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmABusinessBase(QWidget *parent = nullptr);

    QLabel *lblBillType() const { return m_lblBillType; }
    QToolButton *BtnClose() const { return m_btnClose; }
    QToolButton *SpeedButton2() const { return m_btnSaveLayout; }
    QWidget *body() const { return m_body; }
    QFrame *Panel3() const { return m_panel3; }

    // Adds a command button to the tool panel, below the ones added before.
    QToolButton *addToolButton(const QString &caption);

    // The MDI frame around the window, when it has one.
    QMdiSubWindow *mdiSubWindow() const;
    // Closes the window (and its MDI frame); it frees itself.
    void closeWindow();

    // 退出 and 保存格式 (the columns of every data grid of the window, in
    // creation order, each to its layout file; no message unless a file
    // cannot be written).
    void BtnCloseClick();
    void SpeedButton2Click();
    // Where 保存格式 writes a grid's layout: the title text + the grid's
    // name + ".dbg" in the program folder (a "/" in the title still gives
    // a file there).
    QString layoutFileName(const QString &gridName) const;

public slots:
    // Ending it like a dialog (Esc, accept, reject) closes the window with
    // its MDI frame, so no empty frame stays behind to be brought forward.
    void done(int result) override;

protected:
    // The show handler: the title band shows the caption at size 14.
    virtual void FormShow();
    void showEvent(QShowEvent *event) override;

private:
    QLabel *m_lblBillType;
    QToolButton *m_btnClose;
    QToolButton *m_btnSaveLayout;
    QWidget *m_body;
    QFrame *m_panel3;
};

} // namespace qz
