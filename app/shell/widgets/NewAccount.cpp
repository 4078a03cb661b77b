/*
 * Gathers the names, login and company data of a new account set and has AccountSets make it. The
 * constructor builds the boxes, the first show sets the date and the focus, and create() copies
 * the boxes into a request and runs it with showProgress as its callback. A refused or failed
 * creation leaves the dialog open with its entries; a successful one closes it as accepted.
 */
#include "app/shell/widgets/NewAccount.h"

#include "app/shell/AccountSets.h"
#include "app/shell/DmData.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/Clock.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>

namespace qz {

namespace {

QLineEdit *edit(QWidget *parent, const char *name, const QString &text = QString(), int maxLength = 60)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(QLatin1String(name));
    // QLineEdit cuts a text longer than this, the starting text included.
    e->setMaxLength(maxLength);
    return e;
}

} // namespace

// The dialog keeps only a reference to `sets`, which must outlive it.
TFrmNewAccount::TFrmNewAccount(AccountSets &sets, const QString &dbName, const QString &acctName, QWidget *parent)
    : TFrmABase(parent), m_sets(sets)
{
    setObjectName(QStringLiteral("FrmNewAccount"));
    setWindowTitle(QStringLiteral("新建帐套"));
    pnlleft()->hide();

    auto *setBox = new QGroupBox(QStringLiteral("新建帐套"), client());
    // The names are not cut to the catalogue's length as they are typed or
    // pasted: a longer name is refused, with the limit, when the set is made.
    EditDBName = edit(setBox, "EditDBName", dbName, AccountSets::MaxDbNameLength * 4);
    EditAccount = edit(setBox, "EditAccount", acctName, AccountSets::MaxAcctNameLength * 4);
    ChkSample = new QCheckBox(QStringLiteral("创建例子帐套"), setBox);
    ChkSample->setObjectName(QStringLiteral("ChkSample"));
    EditUserId = edit(setBox, "EditUserId", QStringLiteral("sa"));
    EditPassword = edit(setBox, "EditPassword");
    EditPassword->setEchoMode(QLineEdit::Password);
    auto *setForm = new QFormLayout(setBox);
    setForm->addRow(QStringLiteral("数据库名："), EditDBName);
    setForm->addRow(QStringLiteral("帐套名称："), EditAccount);
    setForm->addRow(QString(), ChkSample);
    setForm->addRow(QStringLiteral("服务器用户："), EditUserId);
    setForm->addRow(QStringLiteral("用户密码："), EditPassword);

    auto *paramBox = new QGroupBox(QStringLiteral("帐套参数"), client());
    EditCorp = edit(paramBox, "EditCorp", QStringLiteral("XX汽车美容服务中心"), 100);
    EditTel = edit(paramBox, "EditTel", QString(), 50);
    EditAddr = edit(paramBox, "EditAddr", QString(), 100);
    DTPDate = new QDateEdit(paramBox);
    DTPDate->setObjectName(QStringLiteral("DTPDate"));
    DTPDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    DTPDate->setCalendarPopup(true);
    auto *paramForm = new QFormLayout(paramBox);
    paramForm->addRow(QStringLiteral("公司名称："), EditCorp);
    paramForm->addRow(QStringLiteral("公司电话："), EditTel);
    paramForm->addRow(QStringLiteral("公司地址："), EditAddr);
    paramForm->addRow(QStringLiteral("建帐日期："), DTPDate);

    auto *note = new QLabel(QStringLiteral("注意:数据库名必须输入以英文字母开头的字母或数字!"), client());
    note->setStyleSheet(QStringLiteral("color: red"));
    ProgressBar1 = new QProgressBar(client());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // Progress values are expected within 0 to 100; QProgressBar ignores a value outside its
    // range.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->hide();
    BtnCreate = new TQZBitBtn(QStringLiteral("创建"), client());
    BtnCancel = new TQZBitBtn(QStringLiteral("取消"), client());

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnCreate);
    buttons->addWidget(BtnCancel);
    auto *col = new QVBoxLayout(client());
    col->setContentsMargins(16, 12, 16, 12);
    col->addWidget(setBox);
    col->addWidget(paramBox);
    col->addWidget(note);
    col->addWidget(ProgressBar1);
    col->addStretch();
    col->addLayout(buttons);
    resize(420, 440);

    connect(ChkSample, &QCheckBox::toggled, this, &TFrmNewAccount::sampleToggled);
    connect(BtnCreate, &QPushButton::clicked, this, &TFrmNewAccount::create);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFrmNewAccount::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    // A show event comes each time the dialog is shown. Only the first sets the date and focus, so
    // a date chosen before hiding the dialog is kept.
    if (m_activated)
        return;
    m_activated = true;
    DTPDate->setDate(Clock::today());
    EditDBName->setFocus();
}

bool TFrmNewAccount::FormKeyDown(QKeyEvent *event)
{
    // Enter in the database name box moves on to the next control; returning true reports the key
    // as handled. Every other key gives false, without asking the base class.
    if (isEnterKey(event) && focusWidget() == EditDBName) {
        focusNextControl();
        return true;
    }
    return false;
}

void TFrmNewAccount::sampleToggled(bool on)
{
    // Switching either way overwrites what was typed: on fills in the sample's two names, off
    // empties both boxes. The company name is set in both cases.
    EditDBName->setText(on ? AccountStore::sampleName() : QString());
    EditAccount->setText(on ? AccountSets::sampleAcctName() : QString());
    EditCorp->setText(QStringLiteral("XX汽车美容服务公司"));
}

void TFrmNewAccount::showProgress(int value)
{
    // The value is set before the bar appears, so a second try does not flash the value of the
    // first.
    ProgressBar1->setValue(value);
    ProgressBar1->show();
    ProgressBar1->repaint();
    // The creation runs inside the click handler, so the window gets its events only here. User
    // input is held back, or a click on 创建 or 取消 would run in the middle of the creation.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TFrmNewAccount::create()
{
    NewAccountRequest r;
    // The texts go over as typed, without trimming; names are refused by way of the
    // AccountSetError caught below.
    r.dbName = EditDBName->text();
    r.acctName = EditAccount->text();
    r.userId = EditUserId->text();
    r.password = EditPassword->text();
    r.corpName = EditCorp->text();
    r.corpTel = EditTel->text();
    r.corpAddr = EditAddr->text();
    r.startDate = DTPDate->date();
    // Read once, so the call made and the message shown at the end speak of the same kind of set.
    const bool sample = ChkSample->isChecked();
    const auto progress = [this](int v) { showProgress(v); };
    try {
        if (sample)
            m_sets.createSample(r, progress);
        else
            m_sets.create(r, progress);
    } catch (const AccountSetError &e) {
        ProgressBar1->hide();
        // The detail goes to the log only; the user sees the message.
        if (!e.detail().isEmpty())
            qWarning("%s", qPrintable(e.detail()));
        ShowInfo(e.message());
        using K = AccountSetError::Kind;
        // The focus goes to the box whose name was refused. Errors of other kinds leave it where
        // it was.
        if (e.kind() == K::DuplicateAcctName || e.kind() == K::EmptyAcctName || e.kind() == K::AcctNameTooLong)
            EditAccount->setFocus();
        else if (e.kind() == K::DuplicateDbName || e.kind() == K::InvalidDbName || e.kind() == K::DbNameTooLong)
            EditDBName->setFocus();
        // Returning without accept() keeps the dialog open, so the entries can be corrected and 创建
        // pressed again.
        return;
    } catch (const DbError &e) {
        // The catalogue itself failed (a lost server).
        ProgressBar1->hide();
        // The database's own text is logged, while the user gets the general failure message for
        // the kind of set asked for.
        qWarning("%s", qPrintable(e.message()));
        ShowInfo(sample ? AccountSetError::messageOf(AccountSetError::Kind::SampleFailed)
                        : AccountSetError::messageOf(AccountSetError::Kind::CreateFailed));
        return;
    }
    ProgressBar1->hide();
    ShowInfo(sample ? QStringLiteral("例子帐套设置成功！") : QStringLiteral("创建成功!"));
    // Reached only after a creation without an exception, so QDialog::Accepted from this path
    // means that the set was made.
    accept();
}

} // namespace qz
