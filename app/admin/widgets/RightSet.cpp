/*
 * Manages the operators on one page and the rights of a single operator on a second. A single
 * OperatorRights object carries the state between clicks: grantClick() begins an edit in it, the
 * four move buttons change its two lists and redraw them, and confirmClick() saves the result,
 * while cancelClick() only turns the page back. Adding, deleting and changing a shop number each
 * run in their own unit of work and then reload the operator grid from the database.
 */
#include "app/admin/widgets/RightSet.h"

#include "app/shell/AppOptions.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// The caption doubles as the object name, mnemonic included, so the confirm button is found as
// 确定(&Y). Changing a caption therefore changes the name for any lookup by object name.
QPushButton *button(QWidget *parent, const QString &caption, QLayout *into)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(caption);
    into->addWidget(b);
    return b;
}

} // namespace

TFrmRightSet::TFrmRightSet(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmRightSet"));
    setWindowTitle(QStringLiteral("操作员及权限"));
    m_pages = new QStackedWidget(client());
    auto *outer = new QVBoxLayout(client());
    outer->addWidget(m_pages);

    // Page User.
    auto *user = new QWidget(m_pages);
    user->setObjectName(QStringLiteral("User"));
    auto *userRow = new QHBoxLayout(user);
    m_operators = new QTableWidget(0, 2, user);
    m_operators->setObjectName(QStringLiteral("OperatorGrid"));
    m_operators->setHorizontalHeaderLabels({QStringLiteral("用户"), QStringLiteral("店号")});
    m_operators->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_operators->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_operators->setSelectionMode(QAbstractItemView::SingleSelection);
    m_operators->horizontalHeader()->setStretchLastSection(true);
    m_operators->verticalHeader()->hide();
    userRow->addWidget(m_operators, 1);
    auto *userButtons = new QVBoxLayout;
    connect(button(user, QStringLiteral("增加"), userButtons), &QPushButton::clicked, this, &TFrmRightSet::addClick);
    connect(button(user, QStringLiteral("删除"), userButtons), &QPushButton::clicked, this, &TFrmRightSet::deleteClick);
    connect(button(user, QStringLiteral("授权"), userButtons), &QPushButton::clicked, this, &TFrmRightSet::grantClick);
    connect(button(user, QStringLiteral("改店号"), userButtons), &QPushButton::clicked, this,
            &TFrmRightSet::changeShopClick);
    userButtons->addStretch();
    userRow->addLayout(userButtons);
    m_pages->addWidget(user);

    // Page Right.
    auto *right = new QWidget(m_pages);
    right->setObjectName(QStringLiteral("Right"));
    auto *rightRow = new QHBoxLayout(right);
    auto *left = new QVBoxLayout;
    auto *label = new QLabel(QStringLiteral("已有权限"), right);
    m_granted = new QListWidget(right);
    m_granted->setObjectName(QStringLiteral("GrantedRights"));
    label->setBuddy(m_granted);
    left->addWidget(label);
    left->addWidget(m_granted);
    rightRow->addLayout(left, 1);
    auto *moves = new QVBoxLayout;
    moves->addStretch();
    // The row number is handed to the rules as it stands, and is -1 when no row is current. It is
    // right only while the list shows the entries in the order of rules().available(), which
    // showRights() restores after each move.
    connect(button(right, QStringLiteral("<<增权"), moves), &QPushButton::clicked, this, [this] {
        rules().grant(m_catalogue->currentRow());
        showRights();
    });
    connect(button(right, QStringLiteral("去权>>"), moves), &QPushButton::clicked, this, [this] {
        rules().withdraw(m_granted->currentRow());
        showRights();
    });
    connect(button(right, QStringLiteral("<<全部"), moves), &QPushButton::clicked, this, [this] {
        rules().grantAll();
        showRights();
    });
    connect(button(right, QStringLiteral("全部>>"), moves), &QPushButton::clicked, this, [this] {
        rules().withdrawAll();
        showRights();
    });
    moves->addSpacing(20);
    connect(button(right, QStringLiteral("确定(&Y)"), moves), &QPushButton::clicked, this, &TFrmRightSet::confirmClick);
    connect(button(right, QStringLiteral("取消(&N)"), moves), &QPushButton::clicked, this, &TFrmRightSet::cancelClick);
    moves->addStretch();
    rightRow->addLayout(moves);
    m_catalogue = new QListWidget(right);
    m_catalogue->setObjectName(QStringLiteral("RightsCatalogue"));
    m_catalogue->setAccessibleName(QStringLiteral("权限目录"));
    rightRow->addWidget(m_catalogue, 1);
    m_pages->addWidget(right);

    resize(638, 450);
    // A database error is shown and the constructor goes on, so the window opens with an empty
    // grid.
    try {
        reloadOperators();
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
    m_pages->setCurrentIndex(0);
}

// Creates the rule object at the first call and returns the same one from then on. It has to live
// as long as the window, because the rights being edited are held there between clicks. If
// creating it throws, m_rules stays null and the next call tries again.
OperatorRights &TFrmRightSet::rules()
{
    if (!m_rules)
        m_rules = std::make_unique<OperatorRights>(AccountDatabase());
    return *m_rules;
}

// Refills the grid and puts the selection back by user code, not by row number. Without an
// argument it keeps the present operator. With A, B and C listed and B just deleted, no row
// matches and the first one, A, is selected; an empty list selects nothing.
void TFrmRightSet::reloadOperators(const QString &select)
{
    // Read before the rows are replaced, as the loop below overwrites the items it comes from.
    const QString keep = select.isEmpty() ? currentOperator() : select;
    const QList<OperatorEntry> list = rules().operators();
    m_operators->setRowCount(int(list.size()));
    int current = list.isEmpty() ? -1 : 0;
    for (int i = 0; i < list.size(); ++i) {
        m_operators->setItem(i, 0, new QTableWidgetItem(list[i].userCode));
        m_operators->setItem(i, 1, new QTableWidgetItem(list[i].shopNo));
        if (list[i].userCode == keep)
            current = i;
    }
    if (current >= 0)
        m_operators->selectRow(current);
}

// An empty result means that no row is current; the click handlers take it as nothing to do.
QString TFrmRightSet::currentOperator() const
{
    const int row = m_operators->currentRow();
    if (row < 0 || !m_operators->item(row, 0))
        return {};
    return m_operators->item(row, 0)->text();
}

// Redraws both lists from the rules, since a move can change either one. The move buttons pass on
// row numbers, so the entries must not be sorted or filtered here.
void TFrmRightSet::showRights()
{
    m_granted->clear();
    m_granted->addItems(rules().granted());
    m_catalogue->clear();
    m_catalogue->addItems(rules().available());
}

// Asks for the code and then the shop number, and writes nothing until both boxes are confirmed.
// The shop number starts as that of the current session.
void TFrmRightSet::addClick()
{
    bool ok = false;
    const QString code = QInputDialog::getText(this, QStringLiteral("请输入新增用户代号"),
                                               QStringLiteral("请输入新增用户代号"), QLineEdit::Normal, {}, &ok);
    // A cancelled box adds nobody.
    if (!ok || code.trimmed().isEmpty())
        return;
    const QString shop = QInputDialog::getText(this, QStringLiteral("请输入分店号"), QStringLiteral("请输入分店号"),
                                               QLineEdit::Normal, appSession().currentShopNo, &ok);
    if (!ok)
        return;
    try {
        const bool added =
            runUnit(AccountDatabase(), [&](Transaction &tx) { return rules().addOperator(tx, code, shop); });
        // The grid is searched for the trimmed code, so an entry of " a1 " selects a1. When nobody
        // was added, the empty string keeps the present selection.
        reloadOperators(added ? code.trimmed() : QString());
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

void TFrmRightSet::deleteClick()
{
    const QString code = currentOperator();
    if (code.isEmpty())
        return;
    try {
        // The refusal is carried out of the unit of work as text and shown only after the unit has
        // ended, so no message box holds it open. An empty text means there is nothing to report;
        // the grid is reloaded in both cases.
        const QString refusal =
            runUnit(AccountDatabase(), [&](Transaction &tx) { return rules().removeOperator(tx, code); });
        if (!refusal.isEmpty())
            ShowInfo(refusal);
        reloadOperators();
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

void TFrmRightSet::changeShopClick()
{
    const QString code = currentOperator();
    if (code.isEmpty())
        return;
    bool ok = false;
    // The box starts with the shop number in the grid. Reading the item relies on the check above:
    // a code that is not empty proves that a row is current.
    const QString shop =
        QInputDialog::getText(this, QStringLiteral("请输入修改后的分店号"), QStringLiteral("请输入修改后的分店号"),
                              QLineEdit::Normal, m_operators->item(m_operators->currentRow(), 1)->text(), &ok);
    // A cancelled box keeps the shop number.
    if (!ok)
        return;
    try {
        runUnit(AccountDatabase(), [&](Transaction &tx) { rules().changeShop(tx, code, shop); });
        reloadOperators(code);
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

// The catalogue is put together anew at each call, so it takes in the report centre's present rule
// names. The second page appears only after beginGrant() has accepted the operator and both lists
// are filled; a refusal or a database error leaves the operator page in view.
void TFrmRightSet::grantClick()
{
    const QString code = currentOperator();
    if (code.isEmpty())
        return;
    try {
        const QString refusal =
            rules().beginGrant(code, operatorRightsCatalogue(ReportCentreRuleNames(AccountDatabase())));
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            return;
        }
        showRights();
        m_pages->setCurrentIndex(1);
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

// The page turns back before the save, so a database error is reported over the operator list.
// This is the only place in the window where the edited rights are saved; the move buttons work on
// the rule object alone.
void TFrmRightSet::confirmClick()
{
    m_pages->setCurrentIndex(0);
    try {
        runUnit(AccountDatabase(), [&](Transaction &tx) { rules().save(tx); });
    } catch (const DbError &e) {
        ShowDatabaseFailure(e);
    }
}

// Saves nothing. What was moved stays in the rule object, but grantClick() calls beginGrant()
// again before the rights page is shown the next time.
void TFrmRightSet::cancelClick()
{
    m_pages->setCurrentIndex(0);
}

} // namespace qz
