#pragma once

#include "app/shell/widgets/ABase.h"

class QComboBox;
class QLineEdit;

namespace qz {

// A plain operator login ("请输入口令"): operator code and password of the
// account set's operator table. Installed as TFrmALogin only while the
// program has no login dialog of its own.
class TFrmOperatorLogin : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmOperatorLogin(QWidget *parent = nullptr);
    void BtnLoginClick();

private:
    QComboBox *m_user;
    QLineEdit *m_password;
};

void RegisterOperatorLoginIfMissing();

} // namespace qz
