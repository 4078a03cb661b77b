#pragma once

#include "app/shell/widgets/ABase.h"

#include <QList>

class QCheckBox;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QTabWidget;

namespace qz {

// 清理数据: empties the account set (all but the system tables, the ticked
// master data included) or only its business documents, in one unit of
// work.
class TFrmClearData : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmClearData(QWidget *parent = nullptr);
    QTabWidget *pages() const { return m_pages; }
    QList<QCheckBox *> boxes() const { return m_boxes; }
    void confirmClick();

private:
    QTabWidget *m_pages;
    QList<QCheckBox *> m_boxes;
    QProgressBar *m_bar;
};

// 升级数据: fills the account set from a backup of this system or from the
// older edition's Access file. A successful upgrade ends the program.
class TFrmUpData : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmUpData(QWidget *parent = nullptr);
    ~TFrmUpData() override;
    void chooseBackupClick();
    void chooseAccessClick();
    void upgradeClick();

protected:
    // + or F5 in a path edit chooses its file.
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void dropTemporarySet();
    QRadioButton *m_fromBackup;
    QRadioButton *m_fromAccess;
    QCheckBox *m_from2010;
    QLineEdit *m_backupFile;
    QLineEdit *m_accessFile;
    QProgressBar *m_bar;
    bool m_backupReady = false;
    bool m_accessReady = false;
};

} // namespace qz
