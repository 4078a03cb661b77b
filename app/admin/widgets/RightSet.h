#pragma once

#include "app/shell/OperatorRights.h"
#include "app/shell/widgets/ABase.h"

class QListWidget;
class QStackedWidget;
class QTableWidget;

namespace qz {

// 操作员及权限: the operators of the account set (增加, 删除, 授权, 改店号)
// and, on the second page, an operator's rights chosen from the catalogue.
// The rules are OperatorRights'; this window shows them.
class TFrmRightSet : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmRightSet(QWidget *parent = nullptr);

    QStackedWidget *pages() const { return m_pages; }
    QTableWidget *operatorGrid() const { return m_operators; }
    QListWidget *grantedList() const { return m_granted; }
    QListWidget *catalogueList() const { return m_catalogue; }

    void addClick();
    void deleteClick();
    void grantClick();
    void changeShopClick();
    void confirmClick();
    void cancelClick();

private:
    void reloadOperators(const QString &select = {});
    void showRights();
    QString currentOperator() const;
    OperatorRights &rules();

    std::unique_ptr<OperatorRights> m_rules;
    QStackedWidget *m_pages;
    QTableWidget *m_operators;
    QListWidget *m_granted;
    QListWidget *m_catalogue;
};

} // namespace qz
