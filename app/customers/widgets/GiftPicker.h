#pragma once

#include "app/shell/widgets/ABase.h"

class QLineEdit;

namespace qz {

class TDataSet;
class TDataSource;
class TQZADOQuery;

// The pick list "选择赠送项目".
class TFrmaSelectZsItem : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmaSelectZsItem(QWidget *parent = nullptr);

    int Mode = 2;
    TDataSet *TargetDataSet = nullptr;
    QLineEdit *EdtText() const { return m_text; }
    TQZADOQuery *QrySelect() const { return m_query; }
    void search();
    // Copies the current row into the target and closes.
    void pick();

protected:
    void showEvent(QShowEvent *event) override;
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QLineEdit *m_text;
    TQZADOQuery *m_query;
    TDataSource *m_source;
};

// Shows the pick list on `target`: mode 1 the redeemable service items,
// else the catalogue.
void SelectGiftItem(TDataSet *target, int mode, QWidget *owner = nullptr);

} // namespace qz
