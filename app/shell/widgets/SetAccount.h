#pragma once

#include "app/shell/AccountSets.h"
#include "app/shell/widgets/ABase.h"

class QPushButton;
class QStandardItemModel;
class QTableView;

namespace qz {

// 帐套选择: the list of account sets to choose from at start, with 新建 and
// 删除 on the server's own computer.
class TFrmSetAccount : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmSetAccount(const ServerConfig &config, QWidget *parent = nullptr);

    // The confirmed account set (valid after the window closed with true).
    bool confirmed() const { return m_confirmed; }
    const AccountSetRow &chosen() const { return m_chosen; }

    QTableView *DBGrid1;
    QPushButton *BtnOk;
    QPushButton *BtnCancel;
    QPushButton *BtnNew;
    QPushButton *BtnDelete;

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void connectAndPrune();
    // Every button first reaches the catalogue again when it was not
    // opened or its server went away; false after the connection message.
    bool ensureCatalogue();
    void requery();
    void confirm();
    void cancel();
    void newSet();
    void deleteSet();
    int currentRow() const;

    AccountSets m_sets;
    QList<AccountSetRow> m_rows;
    QStandardItemModel *m_model;
    AccountSetRow m_chosen;
    bool m_confirmed = false;
    bool m_shown = false;
};

// Shows the selection modally; true when an account set was confirmed, and
// then AccountDBName and AccountName of the session are set.
bool SelectAccountSet();

} // namespace qz
