#pragma once

#include "app/customers/CardTimes.h"
#include "app/documents/DocumentRecord.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/HeadLinesEditor.h"
#include "app/shell/widgets/KeyedListWindow.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace qz {

class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;

// The card type editor "会员卡类型编辑": the type's presets and its gifted
// services. Typing the name of another stored type opens that type.
class TFrmACardTypeFileEdit : public THeadLinesEditor {
    Q_OBJECT
public:
    explicit TFrmACardTypeFileEdit(QWidget *parent = nullptr);

    QCheckBox *ChkTimeCard() const { return m_time; }
    QCheckBox *ChkDateCard() const { return m_date; }

    void LoadCardType() { Load(); }
    bool SaveCardType() { return SaveRecord(); }

protected:
    void LoadRecord() override;
    bool SaveRecord() override;
    void headText(TField *field, const QString &text) override;
    void lineText(TField *field, const QString &text) override;
    void pickLine() override;

private:
    QCheckBox *m_time;
    QCheckBox *m_date;
};

// The card type list "会员卡类型".
class TFrmACardTypeFileBrow : public TKeyedListWindow {
    Q_OBJECT
public:
    explicit TFrmACardTypeFileBrow(QWidget *parent = nullptr);

    TQZADOQuery *QryMain() const { return m_query; }
    void BtnPrintClick() override;

protected:
    void openList(const QString &where, const QVariantList &values) override;
    QString currentKey() const override;
    void editRecord(const QString &type) override;
    void removeRecord(Transaction &tx, const QString &type) override;

private:
    TQZADOQuery *m_query;
    TQZADOQuery *m_totals;
    TDataSource *m_source;
};

// The card editor "会员卡": issues a new card or edits a stored one with its
// vehicles. F4 approves (会员卡-审核).
class TFrmACardVinEdit : public THeadLinesEditor {
    Q_OBJECT
public:
    explicit TFrmACardVinEdit(QWidget *parent = nullptr);

    TQZDBEDIT *edit(const QString &field) const;
    QLineEdit *EdtConfirm() const { return m_confirm; }
    QCheckBox *ChkTimeCard() const { return m_time; }
    QCheckBox *ChkDateCard() const { return m_date; }
    QComboBox *CbState() const { return m_state; }

    void LoadCard() { Load(); }
    bool SaveCard() { return SaveRecord(); }
    // Leaving 卡类型 (also after the type lookup).
    void CardTypeExit();
    // The customer picker on the head.
    void PickClient();
    // The type lookup of 卡类型, then the type's presets.
    void PickCardType();

protected:
    void LoadRecord() override;
    bool SaveRecord() override;
    void Audit() override;
    void headText(TField *field, const QString &text) override;
    // The vehicle grid's cell button: the column's lookup.
    void pickLine() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void kindBoxChanged();
    void showKindBoxes();
    void setHead(const DocumentRecord &values);

    QList<TQZDBEDIT *> m_edits;
    QLineEdit *m_confirm;
    QComboBox *m_state;
    QCheckBox *m_time;
    QCheckBox *m_date;
    QString m_appliedType; // the type whose presets the head holds
    bool m_pickingCustomer = false; // the customer picker copies into the head
    DocumentRecord m_loadedHead;    // the stored card as loaded; empty for a new one
};

// The gifted-count editor "会员卡赠送" of one card: the card read-only above,
// its counts in the grid.
class TFrmACardTimeEdit : public THeadLinesEditor {
    Q_OBJECT
public:
    explicit TFrmACardTimeEdit(QWidget *parent = nullptr);

    // The quick bill's viewing mode: only the grid, read-only.
    void setGridOnly();
    bool SaveCardTimes() { return SaveRecord(); }
    void LoadCardTimes() { Load(); }

protected:
    void LoadRecord() override;
    bool SaveRecord() override;
    void lineText(TField *field, const QString &text) override;
    void pickLine() override;

private:
    QList<GiftedLine> m_loaded;
    QWidget *m_headPanel = nullptr;
};

// Opens the card windows for a card: the editors the card list and the
// card query call.
bool EditCard(const QString &cardNo, bool viewing, QWidget *owner);
bool EditCardTimes(const QString &cardNo, bool viewing, QWidget *owner);

} // namespace qz
