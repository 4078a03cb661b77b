#pragma once

#include "framework/data/widgets/QzCellButtonEdit.h"

#include <QElapsedTimer>
#include <QListWidget>
#include <QPointer>
#include <QVariant>

namespace qz {

class TQZCustomDBGrid;
class TQZColumn;
class TField;

// The drop-down list of a cell: a borderless list floating over the screen
// that never takes the focus (the cell editor keeps it and hands it keys).
// Typing searches it: characters typed within two seconds of each other
// build a search text (up to 32 characters), and the first item starting
// with it, in either case, is marked; Backspace and Esc clear the search.
class TPopupListbox : public QListWidget {
    Q_OBJECT
public:
    explicit TPopupListbox(QWidget *owner);

    // A character typed while the list is open.
    void TypeChar(QChar ch);
    // A navigation key while the list is open (Up, Down, PgUp, PgDn, Home, End).
    void KeyDown(int key);
    QString SearchText() const { return m_search; }
    // The rows of `field`'s look-up data set: each row's result text, with
    // its key value (a list of them for several key fields) as the item's
    // data; the row of the field's current keys is marked, none when it is
    // not there. Empty while the look-up set is not open.
    void FillLookup(const TField *field);
    // A press going over to the list: true when `global` is over it, and the
    // item there, if any, is marked.
    bool MarkItemAt(const QPoint &global);

signals:
    // The mouse was released over the list: the cell takes the marked item.
    void released();

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;

private:
    QString m_search;
    QElapsedTimer m_lastChar;
};

// Writes the key value of a look-up item (FillLookup's item data) into the
// key fields.
void SetLookupKeys(const QList<TField *> &keys, const QVariant &itemKey);

// The data grid's cell editor. From the current column it takes a cell
// button (ellipsis), a pick list or a look-up list, shows a check box
// instead of text for a Boolean field, and opens the grid's input-code pad
// for columns with IMEControl. Its background is the tooltip colour.
class TQZDBGridInplaceEdit : public TCellButtonEdit {
    Q_OBJECT
public:
    explicit TQZDBGridInplaceEdit(TQZCustomDBGrid *grid);
    ~TQZDBGridInplaceEdit() override;

    bool IsBoolean() const { return m_boolean; }
    bool ListVisible() const { return m_listVisible; }
    TPopupListbox *ActiveList() const { return m_activeList; }

    void UpdateContents() override;
    void DropDown() override;
    void CloseUp(bool accept) override;

protected:
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &ch) override;
    void KeyUp(int &key, Qt::KeyboardModifiers shift) override;
    void BoundsChanged() override;

    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;
    void hideEvent(QHideEvent *e) override;
    bool eventFilter(QObject *watched, QEvent *e) override;
    TPopupListbox *openList() const override { return m_listVisible ? m_activeList : nullptr; }
    void ButtonClick() override;

private:
    TQZCustomDBGrid *dbGrid() const;
    TQZColumn *column() const;
    TField *field() const;
    TPopupListbox *makeList();
    bool canModifyBoolean() const;
    void toggleBoolean();
    void fillPickList(TPopupListbox *list);
    void acceptLookup(const QVariant &key);
    void showImePad();
    void imePicked(int itemIndex);

    bool m_boolean = false;
    QPointer<TPopupListbox> m_pickList;
    QPointer<TPopupListbox> m_dataList;
    TPopupListbox *m_activeList = nullptr;
    bool m_listVisible = false;
    bool m_dropChar = false;  // the character of a key handled on key-down
    bool m_ctrlAlone = false; // Ctrl is down and no other key came with it
    bool m_imeConnected = false;
};

} // namespace qz
