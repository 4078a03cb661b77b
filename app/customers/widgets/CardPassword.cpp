/*
 * Prompts for a card's password and checks the entry through CardLedger. AskCardPassword hands the
 * number over before it runs the dialog and afterwards reads the confirmed flag. BtnOkClick alone
 * sets that flag, from the button or from Enter, which FormKeyDown sends the same way.
 */
#include "app/customers/widgets/CardPassword.h"

#include "app/customers/CardLedger.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "platform/MessageService.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TFrmReaderpw::TFrmReaderpw(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmReaderpw"));
    setWindowTitle(QStringLiteral("输入密码"));
    pnlleft()->hide();
    resize(300, 120);
    auto *label = new QLabel(QStringLiteral("请输入密码:"), client());
    m_edit = new QLineEdit(client());
    m_edit->setObjectName(QStringLiteral("Edit1"));
    m_edit->setEchoMode(QLineEdit::Password);
    m_edit->setMaxLength(15);
    label->setBuddy(m_edit);
    m_ok = new QPushButton(QStringLiteral("确定"), client());
    m_ok->setObjectName(QStringLiteral("BtnOk"));
    m_ok->setDefault(true);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    auto *l = new QVBoxLayout(client());
    l->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    l->addLayout(buttons);
    connect(m_ok, &QPushButton::clicked, this, &TFrmReaderpw::BtnOkClick);
}

void TFrmReaderpw::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // Cleared at each showing, so an earlier yes or an earlier entry does not carry over when the
    // dialog is shown again.
    m_confirmed = false;
    m_edit->clear();
    m_edit->setFocus();
}

void TFrmReaderpw::BtnOkClick()
{
    m_confirmed = false;
    try {
        CardLedger ledger(AccountDatabase());
        // No balance means no such card, so the prompt closes unconfirmed instead of asking again.
        if (!ledger.balance(m_cardNo)) {
            reject();
            return;
        }
        if (ledger.checkPassword(m_cardNo, m_edit->text())) {
            m_confirmed = true;
            accept();
            return;
        }
    } catch (const std::exception &e) {
        // A failed read is no answer: the prompt stays open with the entry kept and the flag
        // false.
        showDataError(e);
        return;
    }
    showMessage(QString(), QStringLiteral("密码错误!"), MsgKind::Information, MsgOk);
    m_edit->clear();
    m_edit->setFocus();
}

bool TFrmReaderpw::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event)) {
        BtnOkClick();
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

bool AskCardPassword(const QString &cardNo, QWidget *owner)
{
    TFrmReaderpw dialog(owner);
    dialog.setCardNo(cardNo);
    // The dialog's result is not needed, since the flag is true only after a matching password.
    dialog.exec();
    return dialog.confirmed();
}

} // namespace qz
