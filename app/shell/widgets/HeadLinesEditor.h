#pragma once

#include "app/shell/widgets/ABase.h"

#include <QVariantList>

class QFormLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

namespace qz {

class TDataSet;
class TDataSource;
class TField;
class TQzMemTable;
class TQZDBGrid;

// The editor dialog of a record with lines (a card with its vehicles, a
// card type with its gifted services, a card's gifted counts): the head and
// the lines in memory tables built from the stored rows, one text rule per
// table on every field, 保存增加 (F2), 保存退出 (F3), 审核 (F4), the line
// grid (F6), 打印 (F9) and Esc with "是否取消退出。". A key acts through its
// button also when the button is hidden. The grid's layout is kept in the
// program folder under the title + grid name + ".dbg". In viewing mode
// nothing saves or approves.
class THeadLinesEditor : public TFrmABase {
    Q_OBJECT
public:
    THeadLinesEditor(const QString &caption, QWidget *parent);
    ~THeadLinesEditor() override;

    // The stored record to edit; empty for a new one. Set before showing.
    QString OpeningKey;

    TQzMemTable *head() const { return m_head; }
    TQzMemTable *lines() const { return m_lines; }
    TDataSource *headSource() const { return m_headSource; }
    TQZDBGrid *grid() const { return m_grid; }
    QWidget *content() const { return m_content; }
    QLabel *legend() const { return m_legend; }
    QPushButton *BtnSaveAdd() const { return m_saveAdd; }
    QPushButton *BtnSaveExit() const { return m_saveExit; }
    QPushButton *BtnCancel() const { return m_cancel; }
    QPushButton *BtnPrint() const { return m_print; }
    QPushButton *BtnAudit() const { return m_audit; }

    // Viewing mode: 保存增加, 保存退出, 审核 and the legend hidden, the
    // content disabled; no key saves.
    void setViewing(bool on);
    bool viewing() const { return m_viewing; }

    // Loads the tables for OpeningKey (also done when the window shows).
    void Load();
    bool SaveAddClick();
    bool SaveExitClick();
    void CancelExitClick();
    void AuditClick();
    void PrintClick();

public slots:
    void done(int result) override;

protected:
    QFormLayout *headForm() const { return m_form; }
    // A head with many fields goes on in a further column beside the first,
    // so the editor and its grid fit the smallest counter screen: the rows
    // added to the form returned from then on.
    QFormLayout *startHeadColumn();
    // The grid's columns: field and title.
    void setGridColumns(const QList<QPair<QString, QString>> &columns);

    // Fills `table` with the rows of `sql` (its structure that of `shapeTable`).
    void fillTable(TQzMemTable *table, const QString &shapeTable, const QString &sql, const QVariantList &values);
    // Puts the head into edit (a new record when it has none) and the text
    // rules on every field.
    void startEditing();

    // The window's own load and save; the save answers whether it stored
    // (after its message when not).
    virtual void LoadRecord() = 0;
    virtual bool SaveRecord() = 0;
    // F4; nothing by default.
    virtual void Audit() {}
    // A field's text as typed; the rules set the field themselves.
    virtual void headText(TField *field, const QString &text);
    virtual void lineText(TField *field, const QString &text);
    // The grid's cell button and double click.
    virtual void pickLine() {}
    // Title and data sets for 打印.
    virtual QString printClass() const { return windowTitle(); }

    // Posts a pending edit of the table; the grid's empty new row is dropped.
    static void postPending(TDataSet *table);
    bool loading() const { return m_loading; }

    bool FormKeyDown(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void hookFields(TQzMemTable *table, bool head);

    TQzMemTable *m_head;
    TQzMemTable *m_lines;
    TDataSource *m_headSource;
    TDataSource *m_lineSource;
    TQZDBGrid *m_grid;
    QWidget *m_content;
    QFormLayout *m_form;
    QHBoxLayout *m_headColumns;
    QLabel *m_legend;
    QPushButton *m_saveAdd, *m_saveExit, *m_cancel, *m_print, *m_audit;
    bool m_viewing = false;
    bool m_loading = false;
    bool m_shown = false;
};

} // namespace qz
