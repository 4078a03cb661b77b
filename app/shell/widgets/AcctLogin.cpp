/*
 * Asks for an operator and password of one named account set and checks them as an
 * administrator's. The first showing opens a connection of its own to that set and fills the
 * operator list from it. The OK button runs verify() on that connection and then closes the
 * dialog, and done() gives the connection up.
 */
#include "app/shell/widgets/AcctLogin.h"

#include "app/shell/AccountSets.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/Operators.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace qz {

TFrmAcctLogin::TFrmAcctLogin(AccountSets &sets, const QString &dbName, QWidget *parent)
    : TFrmABase(parent), m_sets(sets), m_dbName(dbName)
{
    setObjectName(QStringLiteral("FrmAcctLogin"));
    setWindowTitle(QStringLiteral("用户验证"));
    pnlleft()->hide();
    CbxUsercode = new QComboBox(client());
    CbxUsercode->setObjectName(QStringLiteral("CbxUsercode"));
    CbxUsercode->setEditable(false);
    EditPassword = new QLineEdit(client());
    EditPassword->setObjectName(QStringLiteral("EditPassword"));
    EditPassword->setEchoMode(QLineEdit::Password);
    BtnOk = new TQZBitBtn(QStringLiteral("确定"), client());
    BtnCancel = new TQZBitBtn(QStringLiteral("取消"), client());

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("用户编码："), CbxUsercode);
    form->addRow(QStringLiteral("用户口令:"), EditPassword);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *col = new QVBoxLayout(client());
    col->setContentsMargins(24, 20, 24, 16);
    col->addLayout(form);
    col->addStretch();
    col->addLayout(buttons);
    resize(320, 160);

    connect(BtnOk, &QPushButton::clicked, this, [this] {
        // The dialog is accepted whatever verify() found, so the outcome is in m_verified and not
        // in the dialog's result.
        verify();
        accept();
    });
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

TFrmAcctLogin::~TFrmAcctLogin() = default;

void TFrmAcctLogin::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // The list is filled once. Since done() drops the connection, one dialog serves one showing.
    if (m_filled)
        return;
    m_filled = true;
    try {
        m_db = m_sets.openAccountSet(m_dbName);
        CbxUsercode->addItems(operatorCodes(*m_db));
    } catch (const DbError &e) {
        // Also drops a connection that opened but could not list its operators; verify() then
        // refuses.
        m_db.reset();
        ShowDatabaseFailure(e);
    }
    CbxUsercode->setFocus();
}

bool TFrmAcctLogin::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event) && focusWidget() == EditPassword) {
        focusNextControl();
        return true;
    }
    return false;
}

void TFrmAcctLogin::verify()
{
    // Cleared first, so that a missing connection, an empty code or a database error all leave the
    // check failed.
    m_verified = false;
    const QString code = CbxUsercode->currentText();
    if (!m_db || code.isEmpty())
        return;
    try {
        m_verified = verifyAdministrator(*m_db, code, EditPassword->text());
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

void TFrmAcctLogin::done(int result)
{
    // Both accept() and reject() come through here, so each way of answering releases the
    // connection before the caller goes on.
    m_db.reset(); // the set is about to be removed: no session may stay on it
    TFrmABase::done(result);
}

} // namespace qz
