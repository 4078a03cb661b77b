/*
 * Lets the user choose, create or delete an account set before work starts. The first show opens
 * the catalogue and fills the list; each of confirm, newSet and deleteSet calls ensureCatalogue
 * first, so a failed connection can be tried again from the same window. m_rows and the model hold
 * the same sets in the same order, and requery refreshes both, which is why a grid row can index
 * m_rows. Only confirm writes to the session, and SelectAccountSet reports the result through the
 * confirmed flag.
 */
#include "app/shell/widgets/SetAccount.h"

#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/StorageFailure.h"
#include "app/shell/widgets/AcctLogin.h"
#include "app/shell/widgets/NewAccount.h"
#include "app/shell/widgets/PictureText.h"
#include "app/shell/widgets/ShowProcMess.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/MessageService.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace qz {

namespace {

// The picture on the left of the window.
QPixmap sidePicture()
{
    QPixmap pm(150, 310);
    QPainter g(&pm);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient bg(0, 0, 0, pm.height());
    bg.setColorAt(0, QColor(181, 232, 227));
    bg.setColorAt(1, QColor(32, 110, 120));
    g.fillRect(pm.rect(), bg);
    g.setPen(QPen(QColor(255, 255, 255, 200), 2));
    // Three outlines, each 8 to the right of and 10 above the one before: their corners lie at
    // (35, 70), (43, 60) and (51, 50).
    for (int i = 0; i < 3; ++i) // stacked ledgers
        g.drawRoundedRect(QRectF(35 + i * 8, 70 - i * 10, 64, 84), 4, 4);
    QFont f(QStringLiteral("Noto Sans CJK SC"));
    f.setPixelSize(22);
    drawThickText(g, QRect(0, 180, pm.width(), 34), QStringLiteral("帐套选择"), f, Qt::white);
    f.setPixelSize(12);
    g.setFont(f);
    g.setPen(Qt::white);
    g.drawText(QRect(0, 216, pm.width(), 20), Qt::AlignCenter, QStringLiteral("晨帆汽车美容快修"));
    return pm;
}

QPushButton *button(QWidget *parent, const QString &text, const char *name)
{
    auto *b = new TQZBitBtn(text, parent);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

TFrmSetAccount::TFrmSetAccount(const ServerConfig &config, QWidget *parent) : TFrmABase(parent), m_sets(config)
{
    setObjectName(QStringLiteral("FrmSetAccount"));
    setWindowTitle(QStringLiteral("帐套选择"));
    pnlleft()->hide();

    auto *picture = new QLabel(client());
    picture->setPixmap(sidePicture());
    picture->setFixedWidth(150);
    picture->setScaledContents(true);

    m_model = new QStandardItemModel(0, 2, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("帐套名称"), QStringLiteral("数据库")});
    DBGrid1 = new QTableView(client());
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The captions' sections have set sizes before the header sees them,
    // and the caption of the chosen set's row is not highlighted. Sized
    // from their captions, the header measures each in bold (room for a
    // highlighted section), and a highlighted caption is drawn in bold:
    // either loads the bold face of the Chinese font, a second large file,
    // before the first window can show.
    const int headerHeight = DBGrid1->horizontalHeader()->fontMetrics().height() +
                             2 * DBGrid1->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr,
                                                               DBGrid1->horizontalHeader());
    const int widths[] = {181, 150};
    for (int c = 0; c < 2; ++c) {
        QStandardItem *caption = m_model->horizontalHeaderItem(c);
        caption->setSizeHint(QSize(widths[c], headerHeight));
        caption->setForeground(QColor(0, 0, 128)); // navy
    }
    DBGrid1->setModel(m_model);
    DBGrid1->horizontalHeader()->setHighlightSections(false);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the list for the buttons; it never moves the chosen set.
    DBGrid1->setTabKeyNavigation(false);
    DBGrid1->verticalHeader()->hide();
    for (int c = 0; c < 2; ++c)
        DBGrid1->setColumnWidth(c, widths[c]);

    BtnOk = button(client(), QStringLiteral("确定"), "BtnOk");
    BtnCancel = button(client(), QStringLiteral("取消"), "BtnCancel");
    BtnNew = button(client(), QStringLiteral("新建"), "BtnNew");
    BtnDelete = button(client(), QStringLiteral("删除"), "BtnDelete");
    // In a dialog an auto-default button would answer Enter; here Enter in the list is handled by
    // FormKeyDown.
    for (QPushButton *b : {BtnOk, BtnCancel, BtnNew, BtnDelete})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(BtnNew);
    buttons->addWidget(BtnDelete);
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    auto *right = new QVBoxLayout;
    right->addWidget(DBGrid1, 1);
    right->addLayout(buttons);
    auto *row = new QHBoxLayout(client());
    row->setContentsMargins(0, 0, 0, 0);
    right->setContentsMargins(0, 10, 10, 10);
    row->addWidget(picture);
    row->addLayout(right, 1);
    resize(520, 310);

    connect(BtnOk, &QPushButton::clicked, this, &TFrmSetAccount::confirm);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmSetAccount::cancel);
    connect(BtnNew, &QPushButton::clicked, this, &TFrmSetAccount::newSet);
    connect(BtnDelete, &QPushButton::clicked, this, &TFrmSetAccount::deleteSet);
    connect(DBGrid1, &QTableView::doubleClicked, this, &TFrmSetAccount::confirm);
}

// The server is contacted on the first show only. A window can get further show events, and
// without m_shown each would open and prune the catalogue again.
void TFrmSetAccount::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    const bool here = m_sets.canCreateAndRemove();
    BtnNew->setEnabled(here);
    BtnDelete->setEnabled(here);
    connectAndPrune();
    DBGrid1->setFocus();
}

// After a failure the window stays open with an empty list, and the next button press tries again
// through ensureCatalogue.
void TFrmSetAccount::connectAndPrune()
{
    try {
        m_sets.open();
        m_sets.prune();
    } catch (const DbError &e) {
        ShowServerFailure(e);
        return;
    }
    // A restore the program was ended in left its work beside the set.
    m_sets.removeRestoreLeftovers();
    requery();
}

// True says that the catalogue is open, not that it lists a set, so callers still check m_rows.
// The list is read again only when the connection had to be made anew.
bool TFrmSetAccount::ensureCatalogue()
{
    if (m_sets.isReachable())
        return true;
    try {
        m_sets.open();
        m_sets.prune();
    } catch (const DbError &e) {
        ShowServerFailure(e);
        return false;
    }
    requery();
    return true;
}

void TFrmSetAccount::requery()
{
    // The choice is remembered by id, before m_rows is replaced, because positions shift. With ids
    // 3, 5, 8 and 8 chosen, a list that comes back as 3, 8 selects row 1. When the id is gone, the
    // first row is selected.
    const int keep = currentRow() >= 0 ? m_rows.at(currentRow()).id : 0;
    // A list that cannot be read keeps what it showed: an empty list would
    // look like a server without account sets.
    try {
        // If rows() throws, the assignment does not take place, so m_rows still matches the rows
        // on screen.
        m_rows = m_sets.rows();
    } catch (const DbError &e) {
        ShowServerFailure(e);
        return;
    }
    // Removing the rows, rather than clearing the model, keeps the caption items with their sizes
    // and colour.
    m_model->removeRows(0, m_model->rowCount());
    int select = 0;
    for (const AccountSetRow &r : m_rows) {
        // Before the append, rowCount() is the index this set is about to get.
        if (r.id == keep)
            select = m_model->rowCount();
        m_model->appendRow({new QStandardItem(r.acctName), new QStandardItem(r.dbName)});
    }
    if (!m_rows.isEmpty())
        DBGrid1->selectRow(select);
}

// An index into m_rows: the grid's current row, or 0 when the grid has none. It is -1 only for an
// empty list, so callers test for that before using it with at().
int TFrmSetAccount::currentRow() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() && i.row() < m_rows.size() ? i.row() : (m_rows.isEmpty() ? -1 : 0);
}

// Enter confirms only while the list has the focus; for every other key the answer is false,
// without asking the base class.
bool TFrmSetAccount::FormKeyDown(QKeyEvent *event)
{
    if (isEnterKey(event) && focusWidget() == DBGrid1) {
        confirm();
        return true;
    }
    return false;
}

void TFrmSetAccount::confirm()
{
    if (!ensureCatalogue())
        return;
    if (m_rows.isEmpty()) {
        ShowPlainMessage(QStringLiteral("请选择一个帐套!"));
        BtnCancel->setFocus();
        return;
    }
    const AccountSetRow chosen = m_rows.at(currentRow());
    // A set that cannot be written is not worked in: every save would fail.
    // The selection stays open while the cause is put right.
    try {
        m_sets.checkWritable(chosen.dbName);
    } catch (const StorageFailure &e) {
        qWarning("set %s not writable: %s", qPrintable(chosen.dbName), qPrintable(e.message()));
        ShowInfo(QStringLiteral("帐套“%1”不能使用:\n%2").arg(chosen.acctName, e.message()));
        DBGrid1->setFocus();
        return;
    }
    // The session is filled only after the write check has passed, so a refused set leaves the
    // earlier session values alone.
    m_chosen = chosen;
    appSession().accountDBName = m_chosen.dbName;
    appSession().accountName = m_chosen.acctName;
    m_sets.close();
    m_confirmed = true;
    accept();
}

void TFrmSetAccount::cancel()
{
    m_sets.close();
    m_confirmed = false;
    reject();
}

void TFrmSetAccount::newSet()
{
    if (!ensureCatalogue())
        return;
    // One more than the number of listed sets: with two in the list, name and database are
    // proposed for number 3.
    const int n = int(m_rows.size()) + 1;
    {
        TFrmNewAccount dlg(m_sets, AccountSets::proposedDbName(n), AccountSets::proposedAcctName(n), this);
        dlg.exec();
    }
    // Read again whatever the dialog answered; the block above has already destroyed it.
    requery();
}

// Deletes the current set after three steps: the question, an accepted login for that set's
// database, and a login that was verified. Stopping at any of them leaves the set untouched.
void TFrmSetAccount::deleteSet()
{
    if (!ensureCatalogue() || m_rows.isEmpty())
        return;
    // A copy, so the set asked about, logged in to and removed is the same one throughout.
    const AccountSetRow row = m_rows.at(currentRow());
    if (!askOkCancel(QStringLiteral("提示！"), QStringLiteral("是否确定删除此帐套,\r\r请确定无人使用帐套？"), true)) {
        requery();
        return;
    }
    // Both results are copied out because the login window is destroyed at the end of the block.
    // They differ: a cancelled login ends quietly, while an accepted one that was not verified
    // gets a message.
    bool verified = false;
    int answer = QDialog::Rejected;
    {
        TFrmAcctLogin login(m_sets, row.dbName, this);
        answer = login.exec();
        verified = login.verified();
    }
    if (answer != QDialog::Accepted)
        return;
    if (!verified) {
        ShowPlainMessage(QStringLiteral("输入错误,不能通过验证!"));
        return;
    }
    {
        TFrmShowProcMess progress(QStringLiteral("正在删除帐套，请梢候... ..."), this);
        // Must be shown before the first setPosition, which paints only a visible window.
        progress.show();
        progress.setPosition(10);
        try {
            // remove reports its progress through this callback. setPosition handles events but
            // leaves user input waiting, so no button of this window is pressed halfway through
            // the removal.
            m_sets.remove(row, [&](int v) { progress.setPosition(v); });
        } catch (const AccountSetError &e) {
            // Taken away first, so that the progress window does not stand beside the message.
            progress.hide();
            if (!e.detail().isEmpty())
                qWarning("%s", qPrintable(e.detail()));
            // A set that could not be put back: say where its database is.
            ShowInfo(e.kind() == AccountSetError::Kind::RestoreFailed ? e.message() + QLatin1Char('\n') + e.detail()
                                                                      : e.message());
            DBGrid1->setFocus();
            return;
        }
    }
    requery();
}

// Answers with the flag that confirm sets, so a window closed in any other way counts as not
// confirmed.
bool SelectAccountSet()
{
    TFrmSetAccount dlg(appSession().server);
    dlg.exec();
    return dlg.confirmed();
}

} // namespace qz
