/*
 * Asks for an operator and password, checks them against the account database and records the
 * accepted operator and shop in the session. Two pages share the dialog: the login page and,
 * behind the password change button, a page for a new password. Both the login and the change go
 * through checkTyped and then takeOperator, so a new password can be entered only after the
 * present one was accepted. Database errors are caught in the handlers and shown, and the dialog
 * stays open.
 */
#include "app/shell/widgets/ALogin.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/Operators.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/DbError.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QThread>
#include <QVBoxLayout>

namespace qz {

namespace {

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new TQZBitBtn(caption, parent);
    b->setObjectName(QLatin1String(name));
    // QDialog would otherwise let Enter press one of these buttons; here Enter is left to
    // FormKeyDown, which moves the focus on.
    b->setAutoDefault(false);
    return b;
}

QLineEdit *maskedEdit(QWidget *parent, const char *name)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setEchoMode(QLineEdit::Password);
    return e;
}

} // namespace

TFrmALogin::TFrmALogin(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmALogin"));
    setWindowTitle(QStringLiteral("请输入口令"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    // The dialog has its own buttons below the fields, so the command panel is hidden and client()
    // takes the full width.
    pnlleft()->hide();
    resize(340, 170);

    m_pages = new QStackedWidget(client());
    m_pages->setObjectName(QStringLiteral("Notebook1"));

    // The login page.
    auto *change = new QWidget(m_pages);
    // The object names of the two pages are the keys showPage searches for and ActivePage returns;
    // renaming one here means changing the callers too.
    change->setObjectName(QStringLiteral("Change"));
    m_user = new QComboBox(change);
    m_user->setObjectName(QStringLiteral("CbxUsercode"));
    m_user->setEditable(false);
    m_password = maskedEdit(change, "EdtPassword");
    m_shop = new QLineEdit(change);
    m_shop->setObjectName(QStringLiteral("EdtShop"));
    m_shop->setReadOnly(true);
    auto *loginForm = new QFormLayout;
    loginForm->addRow(QStringLiteral("用户名称："), m_user);
    loginForm->addRow(QStringLiteral("用户口令："), m_password);
    loginForm->addRow(QStringLiteral("店  号："), m_shop);
    auto *loginButtons = new QHBoxLayout;
    QPushButton *login = button(change, "BtnLogin", QStringLiteral("登陆"));
    QPushButton *cancel = button(change, "BtnCancel", QStringLiteral("取消"));
    QPushButton *changePw = button(change, "BtnChange", QStringLiteral("更改口令"));
    loginButtons->addStretch();
    loginButtons->addWidget(login);
    loginButtons->addWidget(cancel);
    loginButtons->addWidget(changePw);
    auto *loginLayout = new QVBoxLayout(change);
    loginLayout->addLayout(loginForm);
    loginLayout->addLayout(loginButtons);

    // The new-password page.
    auto *fresh = new QWidget(m_pages);
    fresh->setObjectName(QStringLiteral("Default"));
    m_new = maskedEdit(fresh, "Edit2");
    m_confirm = maskedEdit(fresh, "Edit3");
    auto *newForm = new QFormLayout;
    newForm->addRow(QStringLiteral("输入新的口令："), m_new);
    newForm->addRow(QStringLiteral("确 认  口 令："), m_confirm);
    auto *newButtons = new QHBoxLayout;
    QPushButton *newOk = button(fresh, "BtnNewOk", QStringLiteral(" 确定"));
    QPushButton *newCancel = button(fresh, "BtnNewCancel", QStringLiteral("取消"));
    newButtons->addStretch();
    newButtons->addWidget(newOk);
    newButtons->addWidget(newCancel);
    auto *newLayout = new QVBoxLayout(fresh);
    newLayout->addLayout(newForm);
    newLayout->addLayout(newButtons);

    m_pages->addWidget(change);
    m_pages->addWidget(fresh);
    auto *l = new QVBoxLayout(client());
    l->addWidget(m_pages);

    // Choosing another name looks up that operator's shop at once. The lambda drops the index
    // because the handler reads the combo box itself.
    connect(m_user, &QComboBox::currentIndexChanged, this, [this] { CbxUsercodeChange(); });
    connect(login, &QPushButton::clicked, this, &TFrmALogin::BtnLoginClick);
    connect(cancel, &QPushButton::clicked, this, &TFrmALogin::BtnCancelClick);
    connect(changePw, &QPushButton::clicked, this, &TFrmALogin::BtnChangeClick);
    connect(newOk, &QPushButton::clicked, this, &TFrmALogin::BtnNewOkClick);
    connect(newCancel, &QPushButton::clicked, this, &TFrmALogin::BtnNewCancelClick);
}

QString TFrmALogin::ActivePage() const
{
    return m_pages->currentWidget()->objectName();
}

void TFrmALogin::showPage(const QString &name)
{
    // A name that matches no page leaves the current page in front.
    for (int i = 0; i < m_pages->count(); ++i)
        if (m_pages->widget(i)->objectName() == name)
            m_pages->setCurrentIndex(i);
}

void TFrmALogin::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_filled)
        return;
    // Set before the query, so the list is read at the first show only. Later shows keep the names
    // and the choice made, and a failed read is not repeated.
    m_filled = true;
    try {
        // Adding names to an empty combo box selects the first one, which would start a shop
        // lookup for an operator nobody chose. The blocker ends with the try block, also when the
        // query throws.
        const QSignalBlocker quiet(m_user);
        m_user->addItems(operatorCodes(AccountDatabase()));
        // Nobody is chosen until the operator picks a name.
        m_user->setCurrentIndex(-1);
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
    }
}

void TFrmALogin::CbxUsercodeChange()
{
    try {
        if (const auto shop = operatorShop(AccountDatabase(), m_user->currentText()))
            m_shop->setText(*shop);
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
    }
}

// Each failure shows its own message and returns false, so callers just stop. The session is not
// touched here; that is left to takeOperator after a true result.
bool TFrmALogin::checkTyped()
{
    LoginCheck check;
    try {
        check = checkLogin(AccountDatabase(), m_user->currentText(), m_password->text());
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
        return false;
    }
    if (check == LoginCheck::UnknownUser) {
        ShowPlainMessage(QStringLiteral("此用户不存在"));
        return false;
    }
    if (check == LoginCheck::WrongPassword) {
        ShowPlainMessage(QStringLiteral("口令不对请重新输入"));
        return false;
    }
    return true;
}

void TFrmALogin::takeOperator()
{
    // Reads the fields as they stand, so it must follow a successful checkTyped. The shop is the
    // text the last lookup put into the read-only field.
    appSession().currentUserCode = m_user->currentText();
    appSession().currentShopNo = m_shop->text();
}

void TFrmALogin::BtnLoginClick()
{
    // Cleared before the check, so a failed attempt leaves no operator in the session.
    // BtnCancelClick relies on this: it ends the program only while the code is empty.
    appSession().currentUserCode.clear();
    if (!checkTyped())
        return;
    takeOperator();
    accept();
}

void TFrmALogin::BtnCancelClick()
{
    // An operator who is logged in leaves through the close box.
    if (!appSession().currentUserCode.isEmpty())
        return;
    // Marks that the operator asked to end the program, which the plain rejection below would not
    // tell. The exit that follows is made only when an event loop is running on this thread.
    m_endRequested = true;
    reject();
    // The program's loops end with it (also during 更换用户).
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(0);
}

void TFrmALogin::BtnChangeClick()
{
    if (!checkTyped())
        return;
    // The session has its operator from here on, before a new password is saved, so BtnCancel does
    // nothing until another login attempt clears the code.
    takeOperator();
    // Entries left from an earlier change must not stand in the masked fields.
    m_new->clear();
    m_confirm->clear();
    showPage(QStringLiteral("Default"));
    m_new->setFocus();
}

void TFrmALogin::BtnNewOkClick()
{
    // Two different entries write nothing and leave the page open for another try.
    if (!sameTextIgnoringLatinCase(m_new->text(), m_confirm->text()))
        return;
    try {
        // The operator is still the one checked in BtnChangeClick, because the combo box is on the
        // other page. If saving fails, the return below keeps this page open with both entries.
        changeOperatorPassword(AccountDatabase(), m_user->currentText(), m_new->text());
    } catch (const EDatabaseError &e) {
        ShowDatabaseFailure(e);
        return;
    }
    // Back to the login page without closing the dialog: the operator still has to log in, and the
    // password field there holds what was typed before the change.
    showPage(QStringLiteral("Change"));
}

void TFrmALogin::BtnNewCancelClick()
{
    showPage(QStringLiteral("Change"));
}

bool TFrmALogin::FormKeyDown(QKeyEvent *event)
{
    if (TFrmABase::FormKeyDown(event))
        return true;
    // The key handling covers the plain edits, including the read-only shop field. With the focus
    // on a button or the combo box it returns false, so Up still moves through the names.
    auto *edit = qobject_cast<QLineEdit *>(focusWidget());
    // The combo box's own edit is not a plain edit.
    if (!edit || qobject_cast<QComboBox *>(edit->parentWidget()))
        return false;
    if (isEnterKey(event)) {
        // Returning true eats the key before the edit sees it; Enter goes forward and Up goes
        // back.
        focusNextControl(true);
        return true;
    }
    if (event->key() == Qt::Key_Up) {
        focusNextControl(false);
        return true;
    }
    return false;
}

void RegisterLoginWindow()
{
    // Has to run before the login window is requested by this class name; main does it ahead of
    // starting the program.
    RegisterWindowClass<TFrmALogin>(QStringLiteral("TFrmALogin"));
}

} // namespace qz
