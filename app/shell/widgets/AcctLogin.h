#pragma once

#include "app/shell/widgets/ABase.h"

#include <memory>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace qz {

class AccountSets;
class Database;

// 用户验证: the check before an account set is removed. Only the built-in
// administrator with its password is verified.
class TFrmAcctLogin : public TFrmABase {
    Q_OBJECT
public:
    TFrmAcctLogin(AccountSets &sets, const QString &dbName, QWidget *parent = nullptr);
    ~TFrmAcctLogin() override;

    bool verified() const { return m_verified; }

    QComboBox *CbxUsercode;
    QLineEdit *EditPassword;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void verify();

    AccountSets &m_sets;
    QString m_dbName;
    std::unique_ptr<Database> m_db;
    bool m_verified = false;
    bool m_filled = false;
};

} // namespace qz
