#pragma once

// The services every data grid carries: the pop-up menu of its title row,
// the find edit over the current column (Ctrl+F), marking every row, the
// designed column layout kept for "恢复设置", and the look-ups of columns
// that windows call.

#include "platform/DataSet.h"

#include <QLineEdit>
#include <QPointer>
#include <functional>

class QMenu;

namespace qz {

class TQZCustomDBGrid;
class TQZColumn;
class TField;

// What other modules lend the grids. The menu shows "数据输出" and
// "数据图表" only while their hook is installed.
struct DBGridHooks {
    // The selection look-up of the cell button on a grid that has no
    // handler of its own (it acts only for a bill structure).
    std::function<void(TQZCustomDBGrid *grid)> showSelect;
    // The export dialog for the grid.
    std::function<void(TQZCustomDBGrid *grid)> showTranOut;
    // The chart window for the grid.
    std::function<void(TQZCustomDBGrid *grid)> showGridChart;
};
void SetDBGridHooks(DBGridHooks hooks);
const DBGridHooks &CurrentDBGridHooks();

// Date, time and date-and-time fields (they take the date picker, not the find edit).
bool IsDateTimeField(const TField *field);
// The values of `fields` in the current record: one value for one field,
// else a list (as Locate and Lookup take key values).
QVariant FieldValues(const QList<TField *> &fields);
// The plus key of the numeric keypad.
bool IsKeypadPlus(int key, Qt::KeyboardModifiers shift);

// The first column whose FieldName / title caption equals `name`, letters
// A to Z compared without regard to case; nullptr when none does.
TQZColumn *FindColumnByFieldName(const TQZCustomDBGrid *grid, const QString &fieldName);
TQZColumn *FindColumnByCaption(const TQZCustomDBGrid *grid, const QString &caption);

// The find edit: laid over the current column's title, it makes the first
// record whose value begins with the typed text (in either case) current.
// Enter keeps the record found, Esc goes back to the record current when it
// opened; other keys move the grid while the edit keeps the focus.
class TFindEdit : public QLineEdit {
    Q_OBJECT
public:
    enum TLeave { lvNotYet, lvAccepted, lvCancelled };

    TFindEdit(TQZCustomDBGrid *grid, QWidget *host);

    TQZCustomDBGrid *Grid() const { return m_grid; }
    TLeave Leave() const { return m_leave; }
    bool IsOpen() const { return m_open; }
    // Places, empties, shows and focuses the edit and keeps the current record.
    void Open();
    // Accepted, cancelled or left by the focus (lvNotYet).
    void Close(TLeave how);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusOutEvent(QFocusEvent *e) override;

private:
    void search(const QString &text);

    QPointer<TQZCustomDBGrid> m_grid;
    TLeave m_leave = lvNotYet;
    TBookmark m_saved;
    bool m_open = false;
};

class TQZDBGridServices : public QObject {
    Q_OBJECT
public:
    // The tags of the menu entries.
    enum MenuTag {
        mtColumns = 0, mtTransfer = 1, mtFind = 2, mtSelectAll = 3, mtClearSelection = 4,
        mtSaveLayout = 5, mtRestoreLayout = 6, mtSeparator2 = 7, mtExport = 8, mtChart = 9, mtSeparator1 = 10
    };

    explicit TQZDBGridServices(TQZCustomDBGrid *grid);
    // Takes the find edit with it: it may sit on the grid's parent and must
    // never reach back into a grid that is being taken apart.
    ~TQZDBGridServices() override;

    // The menu, rebuilt each time it is shown; nullptr before the first time.
    QMenu *Menu() const { return m_menu; }
    void BuildMenu();
    void PopupMenu(const QPoint &globalPos);
    void MenuClick(int tag);

    // Opens the find edit; false when refused (no record: with the beep; a
    // date or time column: silently).
    bool ShowFindEdit();
    TFindEdit *FindEdit() const { return m_findEdit; }

    // Marks every record; the current record stays current.
    void SelectAll();

    // Remembers the columns as they are now as the window's designed layout
    // (only the first call counts: before a layout file is read, or when the
    // menu is first shown).
    void KeepDesignedLayout();
    bool HasDesignedLayout() const { return m_designedKept; }
    // "恢复设置": the designed columns again.
    void RestoreDesignedLayout();

private:
    friend class TFindEdit;
    void gridKeyDown(int &key, Qt::KeyboardModifiers shift);

    TQZCustomDBGrid *m_grid;
    QMenu *m_menu = nullptr;
    QPointer<TFindEdit> m_findEdit;
    bool m_designedKept = false;
    bool m_designedDefault = false;
    QByteArray m_designed;
};

} // namespace qz
