#pragma once

// The vertical data grid: the current record of a data set as a list of
// fields, one grid row per field with its title in a fixed column on the
// left and its value beside it. Built on the grid base with the data
// grid's options; row definitions (TVColumn) describe the grid rows and the
// records are the grid's (single) value column.

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzGrids.h"
#include "framework/data/widgets/QzInplaceEdit.h"
#include "platform/Collection.h"
#include "platform/DataSource.h"

#include <QFont>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <functional>

namespace qz {

class TQZCustomDBVGrid;
class TPopupListbox;

// What leaving the current record may do.
enum TDBGridModeFlag : unsigned { dmDelete = 1u << 0, dmAppend = 1u << 1, dmInsert = 1u << 2, dmNext = 1u << 3 };
Q_DECLARE_FLAGS(TDBGridMode, TDBGridModeFlag)
Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridMode)
inline constexpr TDBGridMode DefaultDBGridMode = TDBGridMode(dmDelete | dmAppend | dmInsert);

// One grid row: the field it shows and how.
class TVColumn : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(bool ReadOnly MEMBER ReadOnly)
    Q_PROPERTY(int ButtonStyle MEMBER ButtonStyle)
    Q_PROPERTY(QStringList PickList MEMBER PickList)
    Q_PROPERTY(bool IMEControl MEMBER IMEControl)
    Q_PROPERTY(int Width MEMBER Width)

public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    // The title; empty: the field's display label.
    QString Caption;
    bool ReadOnly = false;
    int ButtonStyle = TQZColumn::cbsAuto;
    QStringList PickList;
    bool IMEControl = false;
    // Kept for stored forms; every value cell is DefaultColWidth wide.
    int Width = 0;
    // The title font colour; invalid: the grid's title font colour.
    QColor TitleColor;
};

class TQZDBVGridColumns : public TCollection {
    Q_OBJECT
public:
    explicit TQZDBVGridColumns(QObject *owner = nullptr);
    TVColumn *Column(int i) const { return ItemAs<TVColumn>(i); }
    TVColumn *AddColumn() { return static_cast<TVColumn *>(Add()); }
};

// The editor of the value cells: a Boolean row is a check box (Space or a
// click toggles it, every other key but Enter is swallowed); Down or the
// numeric-pad plus key on a row with a button runs the button's action.
class TDBVGridInplaceEdit : public TQZInplaceEdit {
    Q_OBJECT
public:
    explicit TDBVGridInplaceEdit(TQZCustomDBVGrid *grid);
    bool IsCheckBox() const;
    // The pick list of the row under the editor; the chosen entry becomes
    // the field's text.
    void DropDown();
    void CloseUp(bool accept);
    TPopupListbox *PickList() const { return m_list; }
    bool ListVisible() const;

    // The key help of the row: the pick list's and the button's.
    QString HotKeyHint() const;

protected:
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void KeyPress(QChar &ch) override;
    void focusInEvent(QFocusEvent *e) override;
    void paintEvent(QPaintEvent *e) override;
    void mousePressEvent(QMouseEvent *e) override;

private:
    void toggle();
    TQZCustomDBVGrid *m_vgrid;
    TPopupListbox *m_list = nullptr;
};

class TQZCustomDBVGrid : public TQZCustomGrid {
    Q_OBJECT
public:
    explicit TQZCustomDBVGrid(QWidget *parent = nullptr);
    ~TQZCustomDBVGrid() override;

    TDataSource *DataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    TDataSet *DataSet() const { return m_link.DataSet(); }

    // Row definitions; customised when any exist (else one row per visible field).
    TQZDBVGridColumns *Columns() const { return m_columns; }
    void SetColumns(const TQZDBVGridColumns &columns);

    TQZDBGridOptions Options() const { return m_dbOptions; }
    void SetOptions(TQZDBGridOptions options);
    TDBGridMode DBGridMode() const { return m_mode; }
    void SetDBGridMode(TDBGridMode mode) { m_mode = mode; }
    int TitlesWidth() const { return m_titlesWidth; }
    void SetTitlesWidth(int width);
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool on) { m_readOnly = on; }
    QFont TitleFont() const { return m_titleFont; }
    void SetTitleFont(const QFont &font);
    QColor TitleFontColor() const { return m_titleColor; }
    void SetTitleFontColor(const QColor &color);
    void SetValueColWidth(int width);

    // The rows as shown: field names (empty for the placeholder row) and titles.
    int FieldRowCount() const { return int(m_rowFields.size()); }
    QString RowTitle(int index) const;
    TField *RowField(int index) const;
    TVColumn *RowColumn(int index) const; // nullptr for default rows
    // The field of the current row (nullptr when none) and its index.
    TField *SelectedField() const;
    int SelectedIndex() const;
    void SetSelectedIndex(int index);
    void SetSelectedField(TField *field);

    // The records marked with dgMultiSelect, by stable identity.
    int SelectedCount() const { return int(m_marked.size()); }
    void ToggleMark();
    void ClearMarks();

    // Runs the layout pass now.
    void LayoutChanged();
    // Ctrl+Delete: deletes the marked records (by identity) or the current one.
    void DeleteRecords();
    // The button of the current row: OnEditButtonClick, else the date
    // picker for a date or time field, else the selection look-up.
    void EditButtonClick();
    // The row definition's button kind for the current row.
    bool RowHasButton(int index) const;
    bool RowHasPickList(int index) const;

    TNotifyEvent OnEditButtonClick;
    TNotifyEvent OnColEnter;
    std::function<void(QObject *, bool &canExit)> OnColExit;
    std::function<void(TVColumn *)> OnTitleClick;
    std::function<void(TVColumn *)> OnCellClick;
    // The key help of the field row the editor enters.
    std::function<void(QObject *, const QString &hint)> OnHotKeyHint;

protected:
    void DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state) override;
    void KeyDown(int &key, Qt::KeyboardModifiers shift) override;
    void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, bool doubleClick, int x, int y) override;
    void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) override;
    TQZInplaceEdit *CreateEditor() override;
    bool CanEditShow() const override;
    bool CanEditModify() const override;
    QString GetEditText(int aCol, int aRow) override;
    void SetEditText(int aCol, int aRow, const QString &value) override;
    bool SelectCell(int aCol, int aRow) override;
    void DoExit() override;

private:
    friend class TDBVGridInplaceEdit;
    class Link : public TDataLink {
    public:
        explicit Link(TQZCustomDBVGrid *grid) : m_grid(grid) {}
    protected:
        void ActiveChanged() override;
        void DataSetChanged() override;
        void LayoutChanged() override;
        void RecordChanged(TField *field) override;
        void EditingChanged() override;
        void UpdateData() override;
    private:
        TQZCustomDBVGrid *m_grid;
    };

    int indicatorOffset() const { return (m_dbOptions & dgIndicator) ? 1 : 0; }
    int titleOffset() const { return (m_dbOptions & dgTitles) ? 1 : 0; }
    int rowOfIndex(int index) const { return index + indicatorOffset(); }
    int indexOfRow(int row) const { return row - indicatorOffset(); }
    bool rowEditable(int index) const;
    bool canModify() const;
    // The record step of Left/Right/Tab: gated by the editor and DBGridMode.
    void moveRecord(int direction);
    void moveToRow(int index);
    void tabToField(bool forward);
    void writeEditor();
    void applyGridOptions();

    Link m_link{this};
    TQZDBVGridColumns *m_columns;
    QStringList m_rowFields;
    TQZDBGridOptions m_dbOptions;
    TDBGridMode m_mode = DefaultDBGridMode;
    int m_titlesWidth = 100;
    int m_valueWidth = 120;
    bool m_readOnly = false;
    QFont m_titleFont;
    QColor m_titleColor = Qt::black;
    QList<QByteArray> m_marked;
    QString m_editText;
    bool m_editChanged = false;
    int m_editIndex = -1; // the field row the pending text belongs to
    bool m_inLayout = false;
};

class TQZDBVGrid : public TQZCustomDBVGrid {
    Q_OBJECT
public:
    using TQZCustomDBVGrid::TQZCustomDBVGrid;
};

} // namespace qz
