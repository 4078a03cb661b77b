#pragma once

#include "app/shell/widgets/ABase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace qz {

class TQZEdit;

// The memo editor "备注": the caller puts the text into Memo1, shows the
// dialog and takes the text back when it closed with OK.
class TFrmClientMemo : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmClientMemo(QWidget *parent = nullptr);
    QPlainTextEdit *Memo1() const { return m_memo; }

private:
    QPlainTextEdit *m_memo;
};

// The new-code entry "修改编号": NewCode holds the trimmed text of EdtCode,
// stored on Enter and when the edit loses the focus.
class TFrmAEditCode : public TFrmABase {
    Q_OBJECT
public:
    explicit TFrmAEditCode(QWidget *parent = nullptr);
    QLabel *LbCap() const { return m_lbCap; }
    TQZEdit *EdtCode() const { return m_edtCode; }
    QString NewCode() const { return m_newCode; }

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void storeCode();

    QLabel *m_lbCap;
    TQZEdit *m_edtCode;
    QString m_newCode;
};

// An OK / Cancel row for the small dialogs.
QWidget *okCancelRow(QDialog *dialog, const QString &ok, const QString &cancel);

} // namespace qz
