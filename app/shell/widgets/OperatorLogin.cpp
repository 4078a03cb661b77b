/*
 * Lets an operator pick a code, checks the typed password against the account database and, on a
 * match, records the code in the application session. The user list is read once, while the dialog
 * is built; the password is read afresh at each attempt. Registration under a window class name
 * happens only when that name is still free.
 */
#include "app/shell/widgets/OperatorLogin.h"

#include "app/shell/AppSession.h"
#include "app/shell/Operators.h"
#include "app/shell/ShellServices.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "platform/DbError.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TFrmOperatorLogin::TFrmOperatorLogin(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmALogin"));
    setWindowTitle(QStringLiteral("请输入口令"));
    pnlleft()->hide();
    resize(320, 150);
    m_user = new QComboBox(client());
    m_user->setObjectName(QStringLiteral("CbxUsercode"));
    m_password = new QLineEdit(client());
    m_password->setObjectName(QStringLiteral("EdtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户:"), m_user);
    form->addRow(QStringLiteral("口令:"), m_password);
    QWidget *buttons = okCancelRow(this, QStringLiteral("登陆"), QStringLiteral("取消"));
    auto *ok = buttons->findChild<QPushButton *>(QStringLiteral("BtnOk"));
    // Drops whatever okCancelRow connected from this button to the dialog, so a click runs
    // BtnLoginClick alone and cannot close the dialog before the password is checked.
    ok->disconnect(this);
    connect(ok, &QPushButton::clicked, this, &TFrmOperatorLogin::BtnLoginClick);
    auto *l = new QVBoxLayout(client());
    l->addLayout(form);
    l->addWidget(buttons);
    // A database failure is reported here and not passed on, so the dialog still opens, with an
    // empty user list.
    try {
        m_user->addItems(operatorCodes(AccountDatabase()));
    } catch (const DbError &e) {
        error(QStringLiteral("提示"), e.message());
    }
}

// Each failed step shows its message and returns with the dialog still open, so the operator can
// try again.
void TFrmOperatorLogin::BtnLoginClick()
{
    const QString code = m_user->currentText();
    std::optional<QString> pw;
    try {
        pw = operatorPassword(AccountDatabase(), code);
    } catch (const DbError &e) {
        error(QStringLiteral("提示"), e.message());
        return;
    }
    // The empty optional means there is no such operator, which gets a message different from that
    // for a wrong password.
    if (!pw) {
        inform(QStringLiteral("提示"), QStringLiteral("此用户不存在"));
        return;
    }
    if (!sameTextIgnoringLatinCase(*pw, m_password->text())) {
        inform(QStringLiteral("提示"), QStringLiteral("口令不对请重新输入"));
        return;
    }
    // Set before accept(), so the code that continues after the dialog closes already finds the
    // new user.
    appSession().currentUserCode = code;
    accept();
}

void RegisterOperatorLoginIfMissing()
{
    if (!IsWindowClassRegistered(QStringLiteral("TFrmALogin")))
        RegisterWindowClass<TFrmOperatorLogin>(QStringLiteral("TFrmALogin"));
}

} // namespace qz
