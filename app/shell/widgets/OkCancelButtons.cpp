/*
 * Puts a stretch and two buttons in a row below what the dialog's layout already holds. The dialog
 * is the receiver of both connections, so Qt drops them, and the copy of `ok`, once it is
 * destroyed.
 */
#include "app/shell/widgets/OkCancelButtons.h"

#include "app/shell/widgets/ABase.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

void addOkCancelButtons(TFrmABase *dialog, QVBoxLayout *layout, const std::function<void()> &ok)
{
    auto *buttons = new QHBoxLayout;
    // The stretch goes in first and takes the spare width, which pushes the buttons to the right
    // edge.
    buttons->addStretch(1);
    auto *okButton = new QPushButton(QStringLiteral("确定"), dialog->client());
    auto *cancel = new QPushButton(QStringLiteral("取消"), dialog->client());
    for (QPushButton *b : {okButton, cancel}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    QObject::connect(okButton, &QPushButton::clicked, dialog, ok);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
}

} // namespace qz
