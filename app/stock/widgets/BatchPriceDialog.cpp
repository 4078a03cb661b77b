/*
 * Supplies the window setup, the confirm row and the Enter handling that concrete batch price
 * dialogs build on, plus the tool button that opens one from a list window. The virtual OkClick()
 * is reached through the button row's callback.
 */
#include "app/stock/widgets/BatchPriceDialog.h"

#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/OkCancelButtons.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QMenu>
#include <QToolButton>

namespace qz {

TBatchPriceDialog::TBatchPriceDialog(const QString &objectName, QWidget *parent) : TFrmABase(parent)
{
    setObjectName(objectName);
    setWindowTitle(QStringLiteral("批量调价"));
    pnlleft()->hide();
}

void TBatchPriceDialog::addOkCancelRow(QVBoxLayout *layout)
{
    addOkCancelButtons(this, layout, [this] { OkClick(); });
}

bool TBatchPriceDialog::FormKeyDown(QKeyEvent *event)
{
    // Focus on anything but a combo box casts to null, so Enter there goes on to the base class.
    if (isEnterKey(event) && m_basisBoxes.contains(qobject_cast<QComboBox *>(QApplication::focusWidget()))) {
        focusNextControl();
        return true;
    }
    return TFrmABase::FormKeyDown(event);
}

void addBatchPriceButton(TFrmABusinessBase *list, const std::function<void()> &batchPrice)
{
    QToolButton *price = list->addToolButton(QStringLiteral("调价"));
    auto *menu = new QMenu(price);
    QObject::connect(menu->addAction(QStringLiteral("批量调价")), &QAction::triggered, list, batchPrice);
    price->setMenu(menu);
    // The button has no click action of its own, so a press opens the menu at once.
    price->setPopupMode(QToolButton::InstantPopup);
}

} // namespace qz
