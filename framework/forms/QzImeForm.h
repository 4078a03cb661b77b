#pragma once

#include "framework/controls/QzImeSettings.h"
#include "framework/data/widgets/DlgBase.h"

#include <QString>
#include <memory>

namespace qz {

class Database;
class TDataSource;
class TQZDBGrid;
class TQZEdit;
class TQZPanel;
class TQzMemTable;

// The rows of one look-up search, in the columns the kind shows (编号 and
// 名称, or the name alone), read into `rows` (made anew). Throws DbError
// when the search fails; nothing is read without a connection.
void RunImeLookup(Database *db, const QString &kind, TImeType mode, const QString &code, TQzMemTable &rows);

// The name look-up "拼音五笔输入": the names of one kind whose input code (or,
// in the standard mode, whose name) begins with the typed text, on every
// change of the text. Enter or a double click picks the current row, F6
// steps the input-code mode, F10 goes back to the code, Esc closes with no
// result. The form frees itself when it closes.
class TFrmIME : public TFrmDlgBase {
    Q_OBJECT
public:
    static constexpr int MaxLength = 20;

    explicit TFrmIME(QWidget *parent = nullptr);
    ~TFrmIME() override;

    // The kind searched ("ICName"...), the caller's field, the text to start with.
    void SetLookup(const QString &kind, const QString &field, const QString &text);
    QString Kind() const { return m_kind; }
    QString Field() const { return m_field; }

    TQZEdit *EdtIME() const { return m_edit; }
    TQZDBGrid *dbgrid() const { return m_grid; }
    TQzMemTable *QryIME() const { return m_rows.get(); }
    TQZPanel *BottomPanel() const { return m_bottom; }

    // Searches with the edit's text in the current mode.
    void Search();
    // Takes the current row's first column (empty without rows) as the
    // result and closes.
    void Pick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void DoShown() override;

private:
    QString m_kind;
    QString m_field;
    std::unique_ptr<TQzMemTable> m_rows;
    std::unique_ptr<TDataSource> m_source;
    TQZEdit *m_edit;
    TQZDBGrid *m_grid;
    TQZPanel *m_bottom;
};

// The name picked in the last look-up; empty when nothing was picked.
QString ImeLookupResult();

// Shows the look-up for a kind of ImeLookupKinds (case ignored) modally,
// starting with `text`; other kinds do nothing. The caller reads
// ImeLookupResult afterwards; `field` is the caller's, the form writes no
// field.
void ShowImeLookup(const QString &kind, const QString &field, const QString &text);

// Makes the input-code paths work in this program, once at start: the two
// connections the look-up searches (the material names on `system`, the
// other names on `business`), the look-up behind the framework edits' find
// button ("BPYWB"), and the mode caption of a "BtnIme" button on the main
// window. The first call reads the program folder's Ime.DCT and warns when
// it is damaged (a missing one stays silent).
void InstallImeLookup(Database *system, Database *business);

} // namespace qz
