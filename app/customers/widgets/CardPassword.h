#pragma once

#include "app/shell/widgets/ABase.h"

class QLineEdit;
class QPushButton;

namespace qz {

// The card password prompt "输入密码": one masked edit and 确定. The answer
// is true only once the typed text equals the card's stored password
// exactly; a wrong entry says "密码错误!" and stays open, an unknown card
// closes, Esc closes. The answer starts false at every showing.
class TFrmReaderpw : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmReaderpw(QWidget *parent = nullptr);

    void setCardNo(const QString &cardNo) { m_cardNo = cardNo; }
    bool confirmed() const { return m_confirmed; }

    QLineEdit *EdtPassword() const { return m_edit; }
    QPushButton *BtnOk() const { return m_ok; }

    // 确定 or Enter in the edit.
    void BtnOkClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QString m_cardNo;
    QLineEdit *m_edit;
    QPushButton *m_ok;
    bool m_confirmed = false;
};

// Asks the password of the card on the account set; true when it was
// confirmed. The settlement bills ask only for a card that has a password;
// the receipt asks for every card (an empty entry confirms a card without
// password).
bool AskCardPassword(const QString &cardNo, QWidget *owner = nullptr);

} // namespace qz
