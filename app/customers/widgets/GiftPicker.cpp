/*
 * Offers gifts in a searchable modal list and copies the chosen one into a data set of the caller.
 * SelectGiftItem() sets the mode and the target on the dialog before running it; showEvent() then
 * makes the first search, and typing makes further ones. pick() writes the fields both sides share
 * into the target and closes, while closing by the button leaves the target as it was.
 */
#include "app/customers/widgets/GiftPicker.h"

#include "app/customers/CardBooks.h"
#include "app/customers/widgets/CardWindowSupport.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

using namespace cardwindows;

TFrmaSelectZsItem::TFrmaSelectZsItem(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmaSelectZsItem"));
    setWindowTitle(QStringLiteral("选择赠送项目"));
    pnlleft()->hide();
    m_query = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(client());
    auto *form = new QFormLayout;
    m_text = formEdit(form, QStringLiteral("赠送项目"), QStringLiteral("EdtText"));
    layout->addLayout(form);
    TQZDBGrid *grid = makeDataGrid(client(), QStringLiteral("dbgSelect"), m_source,
                                   {{QStringLiteral("SItemCode"), QStringLiteral("赠送编码")},
                                    {QStringLiteral("SItemName"), QStringLiteral("赠送名称")},
                                    {QStringLiteral("DecVal"), QStringLiteral("积分值")},
                                    {QStringLiteral("Remark"), QStringLiteral("说明")}});
    grid->OnDblClick = [this](QObject *) { pick(); };
    grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(grid, 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    connect(dialogButton(row, client(), QStringLiteral("关闭(Esc)"), QStringLiteral("BtnClose")), &QPushButton::clicked, this,
            &QDialog::reject);
    layout->addLayout(row);
    // Each change of the text runs the query again, so the list narrows while the user types.
    connect(m_text, &QLineEdit::textChanged, this, [this] { search(); });
}

void TFrmaSelectZsItem::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    loadGridLayouts(this, windowTitle());
    // The first search waits for the show because Mode is set after the constructor has run;
    // searching there would use the default of 2.
    search();
}

void TFrmaSelectZsItem::search()
{
    try {
        // The statement and its values come as a pair from GiftCatalogue, which gets the mode and
        // the search text as they are.
        const GiftCatalogue::Pick p = GiftCatalogue::pickQuery(AccountDatabase(), Mode, m_text->text());
        openStatement(*m_query, {p.sql, p.values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmaSelectZsItem::pick()
{
    if (!m_query->Active() || m_query->IsEmpty())
        return;
    if (TargetDataSet) {
        // A target already in edit or insert state is filled in place; otherwise a new row is
        // appended. The row is not posted here, that is left to the caller.
        if (!isEditState(TargetDataSet->State()))
            TargetDataSet->Append();
        for (const char *name : {"SItemCode", "SItemName", "DecVal"}) {
            TField *to = TargetDataSet->FindField(QString::fromLatin1(name));
            TField *from = m_query->FindField(QString::fromLatin1(name));
            // A name missing on either side is skipped, so a target may hold fewer than the three
            // fields.
            if (to && from)
                to->setValue(from->Value());
        }
    }
    saveGridLayouts(this, windowTitle());
    accept();
}

bool TFrmaSelectZsItem::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F12) {
        search();
        return true;
    }
    // Enter picks the current row except while the search box has the focus, where the key goes on
    // to the base class.
    if (isEnterKey(event) && !m_text->hasFocus()) {
        pick();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

void SelectGiftItem(TDataSet *target, int mode, QWidget *owner)
{
    TFrmaSelectZsItem dialog(owner);
    dialog.Mode = mode;
    // The target is borrowed: it has to outlive the modal run, and the caller keeps ownership.
    dialog.TargetDataSet = target;
    dialog.exec();
}

} // namespace qz
