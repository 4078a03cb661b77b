/*
 * Builds two small entry dialogs, one for a memo and one for a new code, and the button row they
 * share. The memo dialog leaves its text in the edit for the caller to read. The code dialog
 * copies its text into m_newCode at set moments, so a caller sees the last stored text, not what
 * is being typed.
 */
#include "app/shell/widgets/SmallDialogs.h"

#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

// The row belongs to the dialog as its child, but the caller still has to put it into a layout.
QWidget *okCancelRow(QDialog *dialog, const QString &ok, const QString &cancel)
{
    auto *row = new QWidget(dialog);
    auto *l = new QHBoxLayout(row);
    l->addStretch(1);
    auto *bOk = new TQZBitBtn(ok, row);
    auto *bCancel = new TQZBitBtn(cancel, row);
    bOk->setObjectName(QStringLiteral("BtnOk"));
    bCancel->setObjectName(QStringLiteral("BtnCancel"));
    // Without auto-default, Enter in an edit does not press a button by itself.
    bOk->setAutoDefault(false);
    bCancel->setAutoDefault(false);
    l->addWidget(bOk);
    l->addWidget(bCancel);
    QObject::connect(bOk, &QPushButton::clicked, dialog, &QDialog::accept);
    QObject::connect(bCancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

TFrmClientMemo::TFrmClientMemo(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmClientMemo"));
    setWindowTitle(QStringLiteral("备注"));
    pnlleft()->hide();
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor(255, 251, 240)); // cream
    setPalette(p);
    resize(420, 300);
    m_memo = new QPlainTextEdit(client());
    m_memo->setObjectName(QStringLiteral("Memo1"));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *l = new QVBoxLayout(client());
    l->addWidget(m_memo, 1);
    l->addWidget(okCancelRow(this, QStringLiteral("确定(&O)"), QStringLiteral("取消(&C)")));
}

TFrmAEditCode::TFrmAEditCode(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmAEditCode"));
    setWindowTitle(QStringLiteral("修改编号"));
    pnlleft()->hide();
    resize(320, 130);
    m_lbCap = new QLabel(QStringLiteral("材料编码："), client());
    m_lbCap->setObjectName(QStringLiteral("LbCap"));
    m_edtCode = new TQZEdit(client());
    m_edtCode->setObjectName(QStringLiteral("EdtCode"));
    m_lbCap->setBuddy(m_edtCode);
    // Needed for eventFilter below to see the edit lose the focus.
    m_edtCode->installEventFilter(this);
    auto *row = new QHBoxLayout;
    row->addWidget(m_lbCap);
    row->addWidget(m_edtCode, 1);
    auto *l = new QVBoxLayout(client());
    l->addLayout(row);
    l->addWidget(okCancelRow(this, QStringLiteral("确定"), QStringLiteral("取消")));
}

void TFrmAEditCode::storeCode()
{
    m_newCode = m_edtCode->text().trimmed();
}

// The code is stored before the base class gets the key, so NewCode is up to date whatever Enter
// then leads to.
bool TFrmAEditCode::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event) && QApplication::focusWidget() == m_edtCode)
        storeCode();
    return TFrmABase::FormKeyDown(event);
}

// Only looks on: the base class still decides whether the event goes further.
bool TFrmAEditCode::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edtCode && event->type() == QEvent::FocusOut)
        storeCode();
    return TFrmABase::eventFilter(watched, event);
}

} // namespace qz
