/*
 * Declares the dialog with its boxes and buttons as public members, open to the calling code,
 * while the steps that use them stay private.
 */
#pragma once

#include "app/shell/widgets/ABase.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace qz {

class AccountSets;

// 新建帐套: a new account set from the template, or the sample set.
class TFrmNewAccount : public TFrmABase {
    Q_OBJECT
public:
    // The two names are the starting texts of their boxes.
    TFrmNewAccount(AccountSets &sets, const QString &dbName, const QString &acctName, QWidget *parent = nullptr);

    // Qt deletes these widgets with their parents; callers must not.
    QLineEdit *EditDBName;
    QLineEdit *EditAccount;
    QCheckBox *ChkSample;
    QLineEdit *EditUserId;
    QLineEdit *EditPassword;
    QLineEdit *EditCorp;
    QLineEdit *EditTel;
    QLineEdit *EditAddr;
    QDateEdit *DTPDate;
    QProgressBar *ProgressBar1;
    QPushButton *BtnCreate;
    QPushButton *BtnCancel;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void sampleToggled(bool on);
    void create();
    void showProgress(int value);

    AccountSets &m_sets;
    // Set by the first show and not cleared again.
    bool m_activated = false;
};

} // namespace qz
