#pragma once

#include "app/shell/widgets/ABase.h"

#include <QList>
#include <functional>

class QComboBox;
class QVBoxLayout;

namespace qz {

class TFrmABusinessBase;

// What the batch price changes "批量调价" of the materials and of the
// service items share: the window, 确定 (OkClick) and 取消 under the
// dialog's own rows, and Enter in a basis box going on to the next box.
class TBatchPriceDialog : public TFrmABase {
    Q_OBJECT
public:
    // Applies the dialog's rows; the dialog closes itself when it is done.
    virtual void OkClick() = 0;

protected:
    TBatchPriceDialog(const QString &objectName, QWidget *parent);

    // 确定 (OkClick) and 取消, as the last row of `layout`.
    void addOkCancelRow(QVBoxLayout *layout);
    // A box whose Enter goes on to the next box instead of closing.
    void addBasisBox(QComboBox *box) { m_basisBoxes << box; }

    bool FormKeyDown(QKeyEvent *event) override;

private:
    QList<QComboBox *> m_basisBoxes;
};

// 调价 on a list window's tool panel, with its one entry 批量调价.
void addBatchPriceButton(TFrmABusinessBase *list, const std::function<void()> &batchPrice);

} // namespace qz
