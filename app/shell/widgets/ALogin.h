#pragma once

#include "app/shell/widgets/ABase.h"

class QComboBox;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace qz {

// The operator login "请输入口令": the page "Change" chooses the operator,
// takes the password and shows the operator's shop; 登陆 sets
// CurrentUserCode and CurrentShopNo and closes. 更改口令 checks the same way
// and opens the page "Default", where the operator types the new password
// twice. 取消 with nobody logged in ends the program.
class TFrmALogin : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmALogin(QWidget *parent = nullptr);

    QComboBox *CbxUsercode() const { return m_user; }
    QLineEdit *EdtPassword() const { return m_password; }
    QLineEdit *EdtShop() const { return m_shop; }
    QLineEdit *Edit2() const { return m_new; }
    QLineEdit *Edit3() const { return m_confirm; }
    // "Change" or "Default".
    QString ActivePage() const;
    // Whether 取消 asked the program to end.
    bool EndRequested() const { return m_endRequested; }

    void CbxUsercodeChange();
    void BtnLoginClick();
    void BtnCancelClick();
    void BtnChangeClick();
    void BtnNewOkClick();
    void BtnNewCancelClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    // Steps shared by 登陆 and 更改口令: false (with the message) when the
    // operator or the password is wrong.
    bool checkTyped();
    void takeOperator();
    void showPage(const QString &name);

    QStackedWidget *m_pages;
    QComboBox *m_user;
    QLineEdit *m_password;
    QLineEdit *m_shop;
    QLineEdit *m_new;
    QLineEdit *m_confirm;
    bool m_filled = false;
    bool m_endRequested = false;
};

// Installs TFrmALogin as the login the main form runs.
void RegisterLoginWindow();

} // namespace qz
