#pragma once

// The data grid's columns: TQZColumn with its title TQZColumnTitle, the
// collection TQZDBGridColumns and the carrier TQZColumnsWrapper through which
// a collection is written to and read from a layout file (".dbg") as a
// component stream.
//
// Values keep an "assigned" flag: an unassigned value is taken from its
// default (the field, the grid), and only assigned values are written.

#include "platform/Collection.h"
#include "platform/ClassRegistry.h"
#include "platform/DataSetTypes.h"
#include "platform/widgets/Graphics.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QStringList>

class QIODevice;

namespace qz {

class TField;
class TQZCustomDBGrid;
class TQZColumn;
class TQZDBGridColumns;

// A picture property written as "<Name>.Data": a 4-byte byte count followed
// by a complete bitmap file.
class TQZGlyph : public QObject, public Streamable {
    Q_OBJECT
public:
    explicit TQZGlyph(QObject *owner) : QObject(owner) {}
    QImage Image() const { return m_image; }
    void SetImage(const QImage &image, bool builtIn = false);
    bool Empty() const { return m_image.isNull(); }
    // A picture the grid chose by itself (from the button style): not written.
    bool BuiltIn() const { return m_builtIn; }

    void defineProperties(PropertyFiler &filer) override;
    static QByteArray encode(const QImage &image);
    // Raises StreamError for a damaged picture.
    static QImage decode(const QByteArray &data);

signals:
    void changed();

private:
    QImage m_image;
    bool m_builtIn = false;
};

class TQZColumnTitle : public QObject, public Streamable {
    Q_OBJECT
    Q_PROPERTY(qz::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(qz::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(qz::TFont *Font READ Font)

public:
    explicit TQZColumnTitle(TQZColumn *column);

    TQZColumn *Column() const { return m_column; }
    // The assigned caption, else the field's display label, else the field name.
    QString GetCaption() const;
    QString Caption() const { return GetCaption(); }
    // On a persistent column it assigns the caption; on a default column it
    // sets the bound field's display label instead.
    void SetCaption(const QString &caption);
    QString DefaultCaption() const;
    TAlignment GetAlignment() const;
    TAlignment Alignment() const { return GetAlignment(); }
    void SetAlignment(TAlignment alignment);
    qz::TColor Color() const;
    void SetColor(qz::TColor color);
    TFont *Font() const;
    QFont QtFont() const;
    bool IsCaptionAssigned() const { return m_assigned & CaptionValue; }
    void RestoreDefaults();
    void Assign(const TQZColumnTitle &source);

    bool isPropertyStored(const QMetaProperty &p) const override;

private:
    enum Value { AlignmentValue = 1, CaptionValue = 2, ColorValue = 4, FontValue = 8 };
    friend class TQZColumn;
    void refreshFont() const;

    TQZColumn *m_column;
    QString m_caption;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    qz::TColor m_color = clBtnFace;
    TFont *m_font;
    int m_assigned = 0;
};

class TQZColumn : public TCollectionItem, public Streamable {
    Q_OBJECT
public:
    enum TQZColumnButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
    Q_ENUM(TQZColumnButtonStyle)
    enum TImeMode { imDisable, imClose, imOpen, imDontCare, imSAlpha, imAlpha, imHira, imSKata, imKata,
                    imChinese, imSHanguel, imHanguel };
    Q_ENUM(TImeMode)

private:
    Q_PROPERTY(qz::TAlignment Alignment READ Alignment WRITE SetAlignment)
    Q_PROPERTY(TQZColumnButtonStyle ButtonStyle READ ButtonStyle WRITE SetButtonStyle)
    Q_PROPERTY(qz::TColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int DropDownRows READ DropDownRows WRITE SetDropDownRows)
    Q_PROPERTY(bool Expanded READ Expanded WRITE SetExpanded)
    Q_PROPERTY(QString FieldName READ FieldName WRITE SetFieldName)
    Q_PROPERTY(qz::TFont *Font READ Font)
    Q_PROPERTY(TImeMode ImeMode READ ImeMode WRITE SetImeMode)
    Q_PROPERTY(QString ImeName READ ImeName WRITE SetImeName)
    Q_PROPERTY(QStringList PickList READ PickList WRITE SetPickList)
    Q_PROPERTY(QObject *PopupMenu READ PopupMenu WRITE SetPopupMenu)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE SetReadOnly)
    Q_PROPERTY(qz::TQZColumnTitle *Title READ Title)
    Q_PROPERTY(int Width READ AssignedWidth WRITE SetWidth)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)
    Q_PROPERTY(qz::TQZGlyph *Glyph READ Glyph)
    Q_PROPERTY(bool FixedColumns READ FixedColumns WRITE SetFixedColumns)
    Q_PROPERTY(bool TabStop READ TabStop WRITE SetTabStop)
    Q_PROPERTY(bool IMEControl READ IMEControl WRITE SetIMEControl)
    Q_CLASSINFO("qz.default.ButtonStyle", "cbsAuto")
    Q_CLASSINFO("qz.default.DropDownRows", "7")

public:
    explicit TQZColumn(TCollection *collection);
    ~TQZColumn() override;

    TQZDBGridColumns *Columns() const;
    TQZCustomDBGrid *Grid() const;
    // Made by the user, the designer or a layout file (not by the grid for a field).
    bool IsPersistent() const { return !m_default; }
    void SetDefaultColumn(bool on) { m_default = on; }

    // The bound field, looked up by name once the grid's data set is open.
    TField *GetField() const;
    TField *Field() const { return GetField(); }
    void SetField(TField *field);
    QString FieldName() const { return m_fieldName; }
    void SetFieldName(const QString &name);

    TAlignment GetAlignment() const;
    TAlignment Alignment() const { return GetAlignment(); }
    void SetAlignment(TAlignment alignment);
    TQZColumnButtonStyle ButtonStyle() const { return m_buttonStyle; }
    void SetButtonStyle(TQZColumnButtonStyle style);
    qz::TColor Color() const;
    void SetColor(qz::TColor color);
    // The background as drawn (the grid's colour when none is assigned).
    QColor DisplayColor() const;
    int DropDownRows() const { return m_dropDownRows; }
    void SetDropDownRows(int rows) { m_dropDownRows = rows; }
    // True only for an expanded column whose field holds fields of its own.
    bool Expanded() const { return m_expanded && Expandable(); }
    void SetExpanded(bool on);
    bool Expandable() const { return false; }
    TFont *Font() const;
    // The font as drawn (the grid's when none is assigned).
    QFont QtFont() const;
    QColor FontColor() const;
    TImeMode ImeMode() const;
    void SetImeMode(TImeMode mode);
    QString ImeName() const;
    void SetImeName(const QString &name);
    QStringList &GetPickList() { return m_pickList; }
    QStringList PickList() const { return m_pickList; }
    void SetPickList(const QStringList &list) { m_pickList = list; }
    QObject *PopupMenu() const { return m_popupMenu; }
    void SetPopupMenu(QObject *menu) { m_popupMenu = menu; }
    bool ReadOnly() const;
    void SetReadOnly(bool on);
    TQZColumnTitle *Title() const { return m_title; }
    // -1 when the column is not showing; else the assigned or the default width.
    int GetWidth() const;
    int Width() const { return GetWidth(); }
    void SetWidth(int width);
    int DefaultWidth() const;
    // The width as assigned (kept while the column is hidden).
    int AssignedWidth() const { return m_width; }
    bool GetVisible() const { return m_visible; }
    bool Visible() const { return m_visible; }
    void SetVisible(bool on);
    // Visible, not expanded, and every parent column expanded.
    bool Showing() const { return m_visible && !Expanded(); }
    TQZGlyph *Glyph() const { return m_glyph; }
    bool FixedColumns() const { return m_fixedColumns; }
    void SetFixedColumns(bool on) { m_fixedColumns = on; }
    bool TabStop() const { return m_tabStop; }
    void SetTabStop(bool on);
    bool IMEControl() const { return m_imeControl; }
    void SetIMEControl(bool on) { m_imeControl = on; }

    void RestoreDefaults();
    void Assign(const TCollectionItem &source) override;
    bool isPropertyStored(const QMetaProperty &p) const override;

    // The built-in button picture of a field type for cbsEllipsis.
    static QImage ButtonGlyphFor(const TField *field);

private:
    enum Value {
        ColorValue = 1, WidthValue = 2, FontValue = 4, AlignmentValue = 8, ReadOnlyValue = 16,
        ImeModeValue = 32, ImeNameValue = 64
    };
    friend class TQZColumnTitle;
    friend class TQZCustomDBGrid; // binds fields during layout without reporting it
    void changed(bool allItems);
    void refreshFont() const;

    QString m_fieldName;
    mutable QPointer<TField> m_field;
    bool m_default = false;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    TQZColumnButtonStyle m_buttonStyle = cbsAuto;
    qz::TColor m_color = clWindow;
    int m_dropDownRows = 7;
    bool m_expanded = true;
    TFont *m_font;
    TImeMode m_imeMode = imDontCare;
    QString m_imeName;
    QStringList m_pickList;
    QPointer<QObject> m_popupMenu;
    bool m_readOnly = false;
    TQZColumnTitle *m_title;
    int m_width = 64;
    bool m_visible = true;
    TQZGlyph *m_glyph;
    bool m_fixedColumns = false;
    bool m_tabStop = true;
    bool m_imeControl = false;
    int m_assigned = 0;
};

using TQZColumnButtonStyle = TQZColumn::TQZColumnButtonStyle;

// The column collection of one grid. It is customized when its first column
// is persistent; then the grid shows exactly these columns. In the default
// state the grid makes one column per visible field each time it lays out.
class TQZDBGridColumns : public TCollection {
    Q_OBJECT
public:
    enum TDBGridColumnsState { csDefault, csCustomized };

    explicit TQZDBGridColumns(TQZCustomDBGrid *grid, QObject *owner = nullptr);

    TQZCustomDBGrid *Grid() const { return m_grid; }
    TQZColumn *GetColumn(int index) const { return ItemAs<TQZColumn>(index); }
    TQZColumn *operator[](int index) const { return GetColumn(index); }
    // Appends a persistent column.
    TQZColumn *Add();
    // Appends a column the grid made for a field.
    TQZColumn *AddDefault();
    TDBGridColumnsState State() const;
    // Customized: one persistent column per field of the data set; default: none.
    void SetState(TDBGridColumnsState state);
    void RestoreDefaults();
    void RebuildColumns();
    // Copies another collection (clear, then a copy of every column) in one update.
    void Assign(const TCollection &source) override;

    // Nested pairs report one change to the grid at the outermost end.
    void BeginUpdate();
    void EndUpdate();
    int UpdateCount() const { return m_updateCount; }
    void Changed(TQZColumn *column, bool allItems);

    // The layout file: the collection as the component stream of one
    // TQZColumnsWrapper. Saving goes through a temporary file, so a failed
    // write leaves the old file; reading goes into a scratch collection that
    // replaces the grid's columns only when complete. Both raise StreamError.
    void SaveToFile(const QString &fileName) const;
    void LoadFromFile(const QString &fileName);
    void SaveToStream(QIODevice *device) const;
    void LoadFromStream(QIODevice *device);

private:
    friend class TQZCustomDBGrid;
    TQZCustomDBGrid *m_grid;
    int m_updateCount = 0;
    bool m_pending = false;
    bool m_pendingAll = false;
};

// Carries a column collection through a component stream.
class TQZColumnsWrapper : public QObject {
    Q_OBJECT
    Q_PROPERTY(qz::TCollection *Columns READ Columns)
public:
    explicit TQZColumnsWrapper(QObject *owner = nullptr) : QObject(owner) {}
    TCollection *Columns() const { return m_columns; }
    void SetColumns(TCollection *columns) { m_columns = columns; }

private:
    TCollection *m_columns = nullptr;
};

// Registers the stream value types the columns use (colours, character
// sets, alignments) with the process-wide class registry; safe to repeat.
void RegisterGridStreamTypes();

} // namespace qz
