/*
 * Lets the user browse and change the table t_CardZsItem, one window holding a grid with an edit
 * page below it and a second dialog for new entries. Rows come in through requery(), showCurrent()
 * copies the current row to the page, and giftOf() turns page or dialog text back into a GiftItem
 * for GiftCatalogue to store. The page and the query are tied by m_shownId and m_pageChanged: the
 * row on show and whether its text was typed over. Scrolling reads both before the page is
 * refilled. The dialog writes through a unit of its own, and the window reads the table again once
 * it closes.
 */
#include "app/customers/widgets/GiftCatalogueWindows.h"

#include "app/customers/CardBooks.h"
#include "app/customers/CardLedger.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/Money.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

using namespace cardwindows;

namespace {

// The position in this list is the key to the edits as well: giftOf() and showCurrent() address
// code, name, points, price and remark as 0 to 4, so a reordering has to be made there too.
const QStringList kGiftFields = {QStringLiteral("SItemCode"), QStringLiteral("SItemName"), QStringLiteral("DecVal"),
                                 QStringLiteral("Price"), QStringLiteral("Remark")};
// Runs parallel to kGiftFields, index by index; both constructors walk the two lists together.
const QStringList kGiftCaptions = {QStringLiteral("赠送编码"), QStringLiteral("赠送名称"), QStringLiteral("积分值"),
                                   QStringLiteral("价值"), QStringLiteral("备注")};

// The gift in the edits (in kGiftFields order); false after a message.
bool giftOf(const QList<QLineEdit *> &edits, GiftItem *out)
{
    // Filled as a local and handed over at the end, so *out stays untouched when a number is
    // refused.
    GiftItem g;
    g.code = edits[0]->text();
    g.name = edits[1]->text();
    // Points and price are the two numeric edits. Blank text counts as zero, and anything else
    // must parse: " 12.5 " is trimmed to "12.5" before Money::parse sees it, and a refusal shows
    // the parser's own reason.
    for (int i : {2, 3}) {
        QString why;
        const QString t = edits[i]->text().trimmed();
        const auto m = t.isEmpty() ? std::optional<Money>(Money()) : Money::parse(t, &why);
        if (!m) {
            info(why);
            return false;
        }
        (i == 2 ? g.points : g.price) = *m;
    }
    g.remark = edits[4]->text();
    *out = g;
    return true;
}

} // namespace

TFrmACardZsItem::TFrmACardZsItem(QWidget *parent) : TFrmABusinessBase(parent)
{
    setObjectName(QStringLiteral("FrmACardZsItem"));
    setWindowTitle(QStringLiteral("赠送礼品设置"));
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(body());
    QList<GridColumnDef> cols;
    for (int i = 0; i < kGiftFields.size(); ++i)
        cols << GridColumnDef{kGiftFields[i], kGiftCaptions[i]};
    TQZDBGrid *grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source, cols);
    // A double click goes the same way as the toolbar button, including its check of the right.
    grid->OnDblClick = [this](QObject *) { BtnEditClick(); };
    grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(grid, 1);
    auto *tabs = new QTabWidget(body());
    auto *page = new QWidget(tabs);
    auto *form = new QFormLayout(page);
    for (int i = 0; i < kGiftFields.size(); ++i) {
        m_page << formEdit(form, kGiftCaptions[i], QStringLiteral("edt") + kGiftFields[i]);
        // textEdited fires for typing but not for setText(), so filling the page in showCurrent()
        // does not mark it as changed.
        connect(m_page.last(), &QLineEdit::textEdited, this, [this] { m_pageChanged = true; });
    }
    tabs->addTab(page, QStringLiteral("赠送项目编辑"));
    layout->addWidget(tabs);
    connect(addToolButton(QStringLiteral("增加")), &QToolButton::clicked, this, [this] { BtnAddClick(); });
    connect(addToolButton(QStringLiteral("修改")), &QToolButton::clicked, this, [this] { BtnEditClick(); });
    connect(addToolButton(QStringLiteral("保存")), &QToolButton::clicked, this, [this] { BtnSaveClick(); });
    connect(addToolButton(QStringLiteral("删除")), &QToolButton::clicked, this, [this] { BtnDeleteClick(); });
    connect(addToolButton(QStringLiteral("打印")), &QToolButton::clicked, this, [this] { BtnPrintClick(); });
    // Moving to another row stores the page's change of the row it showed.
    m_query->AfterScroll = [this](TDataSet *) {
        // By now the query stands on the new row while m_shownId still names the old one. With 7
        // on the page, edited, and a click on row 9, changed is 7 and now is 9: the text is stored
        // on 7 and the cursor is put back on 9.
        if (m_pageChanged && m_shownId >= 0) {
            const qlonglong changed = m_shownId;
            const QVariant now = m_query->FindField(QStringLiteral("ID"))->Value();
            GiftItem g;
            // Cleared before the save, so a further scroll raised meanwhile does not store the
            // same text again.
            m_pageChanged = false;
            if (giftOf(m_page, &g) && inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g, changed); }))
                QTimer::singleShot(0, this, [this, now] {
                    m_query->Requery();
                    m_query->Locate(QStringLiteral("ID"), now);
                    showCurrent();
                });
        }
        // Has to come after the block above, since it overwrites both the typed text and
        // m_shownId.
        showCurrent();
    };
}

void TFrmACardZsItem::FormShow()
{
    // The table is read and the grid layout loaded on the first show; showing the window again
    // keeps the rows and the position it had.
    if (!m_loaded) {
        m_loaded = true;
        requery();
        loadGridLayouts(this, windowTitle());
    }
    TFrmABusinessBase::FormShow();
}

void TFrmACardZsItem::requery()
{
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM t_CardZsItem ORDER BY SItemCode"), {}});
    } catch (const std::exception &e) {
        showDataError(e);
    }
    // Also runs after a failed open, where it blanks the page if the query is not active.
    showCurrent();
}

// Makes the page mirror the current row. Without a row the edits are emptied and m_shownId becomes
// -1, which keeps the scroll handler from saving.
void TFrmACardZsItem::showCurrent()
{
    const bool row = m_query->Active() && !m_query->IsEmpty();
    m_shownId = row ? m_query->FindField(QStringLiteral("ID"))->Value().toLongLong() : -1;
    m_pageChanged = false;
    for (int i = 0; i < kGiftFields.size(); ++i) {
        TField *f = row ? m_query->FindField(kGiftFields[i]) : nullptr;
        // Positions 2 and 3, DecVal and Price, pass through Money so that they are displayed in
        // the one money format.
        m_page[i]->setText(!f ? QString() : i == 2 || i == 3 ? moneyText(Money::fromVariant(f->Value())) : f->AsString());
    }
}

void TFrmACardZsItem::BtnAddClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("增加")))
        return;
    TFrmACardZsItemEdit dialog(this);
    dialog.exec();
    // Done however the dialog was closed: gifts stored with its save-and-add button are in the
    // table even if the user then cancels.
    requery();
}

void TFrmACardZsItem::BtnEditClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("修改")))
        return;
    // Editing takes place on the page below the grid, so there is no dialog to open here.
    m_page[0]->setFocus();
}

bool TFrmACardZsItem::BtnSaveClick()
{
    if (!m_query->Active() || m_query->IsEmpty())
        return false;
    const qlonglong id = m_query->FindField(QStringLiteral("ID"))->Value().toLongLong();
    GiftItem g;
    if (!giftOf(m_page, &g))
        return false;
    if (!inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g, id); }))
        return false;
    // A changed code can move the row under ORDER BY SItemCode, so it is found again by its ID and
    // not by its position.
    m_query->Requery();
    m_query->Locate(QStringLiteral("ID"), id);
    showCurrent();
    return true;
}

void TFrmACardZsItem::BtnDeleteClick()
{
    if (!CheckShellRight(windowTitle(), QStringLiteral("删除")) || !m_query->Active() || m_query->IsEmpty())
        return;
    if (!askOkCancel(QStringLiteral("询问"), QStringLiteral("是否要删除。"), false))
        return;
    // Read after the question is answered and copied to a local, so the statement works with a
    // plain number.
    const qlonglong id = m_query->FindField(QStringLiteral("ID"))->Value().toLongLong();
    if (inUnit([&](Transaction &tx) { tx.database().exec(QStringLiteral("DELETE FROM t_CardZsItem WHERE ID = ?"), {id}); }))
        requery();
}

void TFrmACardZsItem::BtnPrintClick()
{
    PrintReport(windowTitle(), m_query);
}

bool TFrmACardZsItem::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_F2:
        BtnAddClick();
        return true;
    case Qt::Key_F3:
        BtnEditClick();
        return true;
    default:
        return TFrmABusinessBase::FormKeyDown(event);
    }
}

TFrmACardZsItemEdit::TFrmACardZsItemEdit(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmACardZsItemEdit"));
    setWindowTitle(QStringLiteral("录入赠送礼品"));
    pnlleft()->hide();
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    for (int i = 0; i < kGiftFields.size(); ++i)
        m_edits << formEdit(form, kGiftCaptions[i], QStringLiteral("edt") + kGiftFields[i]);
    layout->addLayout(form);
    auto *row = new QHBoxLayout;
    connect(dialogButton(row, client(), QStringLiteral("保存增加(&S)"), QStringLiteral("BtnSaveAdd")), &QPushButton::clicked,
            this, [this] { SaveAddClick(); });
    connect(dialogButton(row, client(), QStringLiteral("保存退出(&E)"), QStringLiteral("BtnSaveExit")), &QPushButton::clicked,
            this, [this] { SaveExitClick(); });
    connect(dialogButton(row, client(), QStringLiteral("取消退出(&C)"), QStringLiteral("BtnCancel")), &QPushButton::clicked,
            this, &QDialog::reject);
    layout->addLayout(row);
}

// Asks the catalogue before a save. A failed query counts as a refusal too, so nothing is stored
// while the code could not be checked.
bool TFrmACardZsItemEdit::CheckGiftCode()
{
    try {
        if (GiftCatalogue(AccountDatabase()).isTaken(m_edits[0]->text())) {
            info(QStringLiteral("此项目已经存在,请重新更改!"));
            return false;
        }
    } catch (const std::exception &e) {
        showDataError(e);
        return false;
    }
    return true;
}

bool TFrmACardZsItemEdit::save()
{
    GiftItem g;
    if (!CheckGiftCode() || !giftOf(m_edits, &g))
        return false;
    // No id is passed, unlike the saves from the catalogue window, which name the row they change.
    return inUnit([&](Transaction &tx) { GiftCatalogue(AccountDatabase()).save(tx, g); });
}

bool TFrmACardZsItemEdit::SaveAddClick()
{
    if (!save())
        return false;
    // Emptied after a successful save alone; after a refusal the typed values stay for correction.
    for (QLineEdit *e : m_edits)
        e->clear();
    m_edits[0]->setFocus();
    return true;
}

bool TFrmACardZsItemEdit::SaveExitClick()
{
    if (!save())
        return false;
    accept();
    return true;
}

} // namespace qz
