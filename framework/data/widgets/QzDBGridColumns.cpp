/*
 * Keeps the columns of a data grid: their field binding, look, titles and button pictures, and how
 * these are saved and loaded. Column and title hold a bit mask of explicitly set values; a getter
 * whose bit is clear derives its answer from the field or the grid, and the same bits decide what
 * is streamed. Setters report through the column to the collection, which passes the change to the
 * grid or, between BeginUpdate and EndUpdate, holds it back for one layout at the end. Loading
 * fills a scratch collection first and then assigns it to the real one.
 */
#include "framework/data/widgets/QzDBGridColumns.h"

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridImages.h"
#include "platform/ComponentStream.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/ValueStream.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetrics>
#include <QMetaProperty>
#include <QWidget>
#include <QtEndian>

namespace qz {

// ---------------------------------------------------------------- glyph

void TQZGlyph::SetImage(const QImage &image, bool builtIn)
{
    // The built-in mark survives only on a real picture, so an empty glyph is never taken for a
    // built-in one.
    m_image = image;
    m_builtIn = builtIn && !image.isNull();
    emit changed();
}

// The format is a four-byte little-endian length followed by that many bytes of BMP data. A null
// image saves no bytes, so it becomes just the four zero bytes of a zero length, which decode
// turns back into a null image.
QByteArray TQZGlyph::encode(const QImage &image)
{
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    QByteArray data(4, '\0');
    qToLittleEndian<quint32>(quint32(bmp.size()), data.data());
    return data + bmp;
}

QImage TQZGlyph::decode(const QByteArray &data)
{
    if (data.size() < 4)
        throw StreamError(QStringLiteral("Stream read error: picture data too short"));
    // The length comes from the stream and is checked against what follows it before use: with 10
    // bytes of data, a count up to 6 is accepted and 7 throws. Bytes beyond the count are ignored.
    const quint32 count = qFromLittleEndian<quint32>(data.constData());
    if (count > quint32(data.size() - 4))
        throw StreamError(QStringLiteral("Stream read error: picture of %1 bytes in %2").arg(count).arg(data.size() - 4));
    QImage image;
    if (count > 0 && !image.loadFromData(data.mid(4, int(count)), "BMP"))
        throw StreamError(QStringLiteral("Stream read error: the picture is not a bitmap"));
    return image;
}

void TQZGlyph::defineProperties(PropertyFiler &filer)
{
    // A built-in picture is not written, because SetButtonStyle can load it again from the field
    // type.
    filer.defineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray &data) { SetImage(decode(data)); },
        [this] { return encode(m_image); }, !m_image.isNull() && !m_builtIn);
}

// ---------------------------------------------------------------- title

TQZColumnTitle::TQZColumnTitle(TQZColumn *column)
    : QObject(column), m_column(column), m_font(new TFont(this))
{
    // Any change signalled by the font marks it as set by hand and so cuts it off from the grid's
    // title font. Code that merely refreshes the font must therefore block its signals.
    connect(m_font, &TFont::changed, this, [this] {
        m_assigned |= FontValue;
        m_column->changed(false);
    });
}

QString TQZColumnTitle::DefaultCaption() const
{
    if (const TField *field = m_column->GetField())
        return field->DisplayLabel();
    return m_column->FieldName();
}

QString TQZColumnTitle::GetCaption() const
{
    return (m_assigned & CaptionValue) ? m_caption : DefaultCaption();
}

void TQZColumnTitle::SetCaption(const QString &caption)
{
    // While the dataset is open, the caption of a non-persistent column goes to the field's
    // display label and not into the column. CaptionValue stays clear, and GetCaption finds the
    // new text through DefaultCaption.
    TQZCustomDBGrid *grid = m_column->Grid();
    if (!m_column->IsPersistent() && grid && grid->DataLink()->Active()) {
        if (TField *field = m_column->GetField()) {
            field->setDisplayLabel(caption);
            return;
        }
    }
    // Without the CaptionValue test, setting the same text as the leftover m_caption after
    // RestoreDefaults would be ignored.
    if ((m_assigned & CaptionValue) && caption == m_caption)
        return;
    m_caption = caption;
    m_assigned |= CaptionValue;
    m_column->changed(true); // captions decide the title levels
}

TAlignment TQZColumnTitle::GetAlignment() const
{
    return (m_assigned & AlignmentValue) ? m_alignment : TAlignment::taLeftJustify;
}

void TQZColumnTitle::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    m_assigned |= AlignmentValue;
    m_column->changed(false);
}

qz::TColor TQZColumnTitle::Color() const
{
    if (m_assigned & ColorValue)
        return m_color;
    const TQZCustomDBGrid *grid = m_column->Grid();
    return grid ? QColorToColor(grid->FixedColor()) : clBtnFace;
}

void TQZColumnTitle::SetColor(qz::TColor color)
{
    m_color = color;
    m_assigned |= ColorValue;
    m_column->changed(false);
}

// Brings an unassigned font up to date with the grid before it is handed out. Blocking the signals
// keeps the constructor's handler from setting FontValue, which would freeze the font at its
// present look and notify the grid from a mere read.
void TQZColumnTitle::refreshFont() const
{
    if (m_assigned & FontValue)
        return;
    const TQZCustomDBGrid *grid = m_column->Grid();
    const QSignalBlocker block(m_font);
    m_font->Assign(grid ? grid->TitleFont() : QFont(), clWindowText);
}

TFont *TQZColumnTitle::Font() const
{
    refreshFont();
    return m_font;
}

// Reads the grid's font directly instead of going through refreshFont, so measuring a title leaves
// m_font untouched.
QFont TQZColumnTitle::QtFont() const
{
    if (m_assigned & FontValue)
        return m_font->toQFont();
    const TQZCustomDBGrid *grid = m_column->Grid();
    return grid ? grid->TitleFont() : QFont();
}

void TQZColumnTitle::RestoreDefaults()
{
    m_assigned = 0;
    m_column->changed(true);
}

// Copies only what the source has assigned; a value assigned here but not in the source stays as
// it is. The font has no setter call: its FontValue bit comes from the change handler in the
// constructor.
void TQZColumnTitle::Assign(const TQZColumnTitle &source)
{
    if (source.m_assigned & AlignmentValue)
        SetAlignment(source.m_alignment);
    if (source.m_assigned & ColorValue)
        SetColor(source.m_color);
    if (source.m_assigned & CaptionValue)
        SetCaption(source.m_caption);
    if (source.m_assigned & FontValue)
        m_font->Assign(*source.m_font);
}

bool TQZColumnTitle::isPropertyStored(const QMetaProperty &p) const
{
    const QByteArray name(p.name());
    if (name == "Alignment")
        return m_assigned & AlignmentValue;
    // A caption equal to the default is left out even when assigned, so after loading it follows
    // the field's label again.
    if (name == "Caption")
        return (m_assigned & CaptionValue) && m_caption != DefaultCaption();
    if (name == "Color")
        return m_assigned & ColorValue;
    if (name == "Font")
        return m_assigned & FontValue;
    return true;
}

// ---------------------------------------------------------------- column

TQZColumn::TQZColumn(TCollection *collection)
    : TCollectionItem(collection), m_font(new TFont(this)), m_title(new TQZColumnTitle(this)),
      m_glyph(new TQZGlyph(this))
{
    // As with the title, a signalled font change sets FontValue, while a glyph change only asks
    // for this column to be redrawn.
    connect(m_font, &TFont::changed, this, [this] {
        m_assigned |= FontValue;
        changed(false);
    });
    connect(m_glyph, &TQZGlyph::changed, this, [this] { changed(false); });
}

TQZColumn::~TQZColumn() = default;

TQZDBGridColumns *TQZColumn::Columns() const
{
    return qobject_cast<TQZDBGridColumns *>(Collection());
}

TQZCustomDBGrid *TQZColumn::Grid() const
{
    const TQZDBGridColumns *columns = Columns();
    return columns ? columns->Grid() : nullptr;
}

void TQZColumn::changed(bool allItems)
{
    if (TQZDBGridColumns *columns = Columns())
        columns->Changed(this, allItems);
}

// Looks the field up on first need and caches it. A dataset with default fields is asked only
// while it is open; one with its own fields is asked at any time. A failed lookup leaves m_field
// null, so the next call tries again.
TField *TQZColumn::GetField() const
{
    if (!m_field && !m_fieldName.isEmpty()) {
        const TQZCustomDBGrid *grid = Grid();
        TDataSet *ds = grid ? grid->DataSet() : nullptr;
        if (ds && (ds->Active() || !ds->DefaultFields()))
            m_field = ds->FindField(m_fieldName);
    }
    return m_field;
}

void TQZColumn::SetField(TField *field)
{
    // Only a repeated non-null field is skipped. Passing null always notifies and keeps the field
    // name, so GetField can bind the column again later.
    if (m_field == field && field)
        return;
    m_field = field;
    if (field)
        m_fieldName = field->FieldName();
    changed(true);
}

void TQZColumn::SetFieldName(const QString &name)
{
    TField *field = nullptr;
    const TQZCustomDBGrid *grid = Grid();
    if (!name.isEmpty() && grid && grid->DataSet())
        field = grid->DataSet()->FindField(name);
    // The name is kept even if no such field exists yet. Replacing m_field as well, if need be
    // with null, stops GetField from returning the field of the former name.
    m_fieldName = name;
    m_field = field;
    changed(true);
}

TAlignment TQZColumn::GetAlignment() const
{
    if (m_assigned & AlignmentValue)
        return m_alignment;
    if (const TField *field = GetField())
        return field->Alignment();
    return TAlignment::taLeftJustify;
}

void TQZColumn::SetAlignment(TAlignment alignment)
{
    m_alignment = alignment;
    m_assigned |= AlignmentValue;
    changed(false);
}

// No field gives an empty image; types without a picture of their own share the general button
// bitmap.
QImage TQZColumn::ButtonGlyphFor(const TField *field)
{
    if (!field)
        return {};
    switch (field->DataType()) {
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp:
        return LoadGridBitmap(QStringLiteral("QZDATEBMP"));
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
        return LoadGridBitmap(QStringLiteral("QZMEMOBMP"));
    default:
        return LoadGridBitmap(QStringLiteral("QZBUTTONBMP"));
    }
}

void TQZColumn::SetButtonStyle(TQZColumnButtonStyle style)
{
    m_buttonStyle = style;
    // An ellipsis column without a picture gets one chosen by its field type; a picture already
    // present is kept. The glyph's signal is blocked because changed(false) below reports the
    // whole step once.
    if (style == cbsEllipsis && m_glyph->Empty()) {
        if (const TField *field = GetField()) {
            const QSignalBlocker block(m_glyph);
            m_glyph->SetImage(ButtonGlyphFor(field), true);
        }
    }
    changed(false);
}

qz::TColor TQZColumn::Color() const
{
    if (m_assigned & ColorValue)
        return m_color;
    const TQZCustomDBGrid *grid = Grid();
    return grid ? QColorToColor(grid->Color()) : clWindow;
}

void TQZColumn::SetColor(qz::TColor color)
{
    m_color = color;
    m_assigned |= ColorValue;
    changed(false);
}

// Resolves the colour for painting against the grid's palette, whereas Color returns the TColor
// value. An unassigned column takes the grid's colour.
QColor TQZColumn::DisplayColor() const
{
    const TQZCustomDBGrid *grid = Grid();
    if (m_assigned & ColorValue)
        return grid ? ColorToQColor(m_color, grid->palette()) : ColorToQColor(m_color);
    return grid ? grid->Color() : ColorToQColor(clWindow);
}

void TQZColumn::SetExpanded(bool on)
{
    if (on == m_expanded)
        return;
    m_expanded = on;
    // The flag is stored in any case, but the layout is redone only if the column can expand at
    // all.
    if (Expandable())
        changed(true);
}

void TQZColumn::refreshFont() const
{
    if (m_assigned & FontValue)
        return;
    const TQZCustomDBGrid *grid = Grid();
    const QSignalBlocker block(m_font);
    m_font->Assign(grid ? grid->font() : QFont(), clWindowText);
}

TFont *TQZColumn::Font() const
{
    refreshFont();
    return m_font;
}

QFont TQZColumn::QtFont() const
{
    if (m_assigned & FontValue)
        return m_font->toQFont();
    const TQZCustomDBGrid *grid = Grid();
    return grid ? grid->font() : QFont();
}

// The font's own colour counts only when the font was assigned; otherwise the text follows the
// window text colour of the grid's palette.
QColor TQZColumn::FontColor() const
{
    const TQZCustomDBGrid *grid = Grid();
    const QPalette pal = grid ? grid->palette() : QPalette();
    return ColorToQColor((m_assigned & FontValue) ? m_font->Color() : clWindowText, pal);
}

TQZColumn::TImeMode TQZColumn::ImeMode() const
{
    if (m_assigned & ImeModeValue)
        return m_imeMode;
    const TQZCustomDBGrid *grid = Grid();
    return grid ? grid->ImeMode() : imDontCare;
}

void TQZColumn::SetImeMode(TImeMode mode)
{
    m_imeMode = mode;
    m_assigned |= ImeModeValue;
    changed(false);
}

QString TQZColumn::ImeName() const
{
    if (m_assigned & ImeNameValue)
        return m_imeName;
    const TQZCustomDBGrid *grid = Grid();
    return grid ? grid->ImeName() : QString();
}

void TQZColumn::SetImeName(const QString &name)
{
    m_imeName = name;
    m_assigned |= ImeNameValue;
    changed(false);
}

// An assigned value wins in both directions: an explicit false makes this return false even if the
// grid or the field is read-only. Unassigned, either of the two is enough to make the column
// read-only.
bool TQZColumn::ReadOnly() const
{
    if (m_assigned & ReadOnlyValue)
        return m_readOnly;
    const TQZCustomDBGrid *grid = Grid();
    const TField *field = GetField();
    return (grid && grid->ReadOnly()) || (field && field->ReadOnly());
}

void TQZColumn::SetReadOnly(bool on)
{
    m_readOnly = on;
    m_assigned |= ReadOnlyValue;
    changed(false);
}

// Without a grid the width is 64. With a field it is the display width in digits plus 4 pixels,
// widened to fit a shown title: 10 digits of 7 pixels give 74, and a caption of 86 pixels raises
// that to 90. Without a field, the title alone or the grid's default width decides.
int TQZColumn::DefaultWidth() const
{
    const TQZCustomDBGrid *grid = Grid();
    if (!grid)
        return 64;
    const bool titles = grid->Options() & dgTitles;
    const int titleWidth = QFontMetrics(m_title->QtFont()).horizontalAdvance(m_title->GetCaption()) + 4;
    const TField *field = GetField();
    if (!field)
        return titles ? titleWidth : grid->DefaultColWidth();
    const QFontMetrics fm(QtFont());
    int width = field->DisplayWidth() * fm.horizontalAdvance(QLatin1Char('0')) + 4;
    if (titles)
        width = std::max(width, titleWidth);
    return width;
}

int TQZColumn::GetWidth() const
{
    // A column not showing reports -1, but m_width and its bit are untouched, so an assigned width
    // returns when the column shows again.
    if (!Showing())
        return -1;
    return (m_assigned & WidthValue) ? m_width : DefaultWidth();
}

void TQZColumn::SetWidth(int width)
{
    m_width = width;
    m_assigned |= WidthValue;
    changed(false);
}

void TQZColumn::SetVisible(bool on)
{
    if (on == m_visible)
        return;
    m_visible = on;
    changed(true);
}

void TQZColumn::SetTabStop(bool on)
{
    if (on == m_tabStop)
        return;
    m_tabStop = on;
    changed(false);
}

// Clearing the masks is enough: the old values remain in their members but are no longer
// consulted. The title's mask is cleared directly, not through its own RestoreDefaults, so the
// grid is told once. Properties without a bit, such as visibility and button style, keep their
// values.
void TQZColumn::RestoreDefaults()
{
    m_assigned = 0;
    m_title->m_assigned = 0;
    changed(true);
}

// Copies another column, taking bit-controlled values only where the source assigned them and the
// rest as they are. A source of another class is left to the base class.
void TQZColumn::Assign(const TCollectionItem &item)
{
    const auto *source = qobject_cast<const TQZColumn *>(&item);
    if (!source) {
        TCollectionItem::Assign(item);
        return;
    }
    TQZDBGridColumns *columns = Columns();
    if (columns)
        columns->BeginUpdate();
    // Ends the update on every way out, exceptions included; a missed EndUpdate would keep the
    // collection silent for good. A column outside a grid collection has nothing to end.
    struct End {
        TQZDBGridColumns *c;
        ~End()
        {
            if (c)
                c->EndUpdate();
        }
    } end{columns};
    // The field comes first because later steps use it: the title may write its caption to the
    // field's label, and SetButtonStyle picks a picture by field type.
    SetFieldName(source->m_fieldName);
    if (source->m_assigned & ColorValue)
        SetColor(source->m_color);
    if (source->m_assigned & WidthValue) {
        m_width = source->m_width;
        m_assigned |= WidthValue;
    }
    if (source->m_assigned & FontValue)
        m_font->Assign(*source->m_font);
    if (source->m_assigned & ImeModeValue)
        SetImeMode(source->m_imeMode);
    if (source->m_assigned & ImeNameValue)
        SetImeName(source->m_imeName);
    if (source->m_assigned & AlignmentValue)
        SetAlignment(source->m_alignment);
    if (source->m_assigned & ReadOnlyValue)
        SetReadOnly(source->m_readOnly);
    m_title->Assign(*source->m_title);
    m_dropDownRows = source->m_dropDownRows;
    // May load a built-in picture for the field; the source's own glyph, if it has one, replaces
    // it further down.
    SetButtonStyle(source->m_buttonStyle);
    m_pickList = source->m_pickList;
    m_popupMenu = source->m_popupMenu;
    m_expanded = source->m_expanded;
    m_visible = source->m_visible;
    if (!source->m_glyph->Empty())
        m_glyph->SetImage(source->m_glyph->Image(), source->m_glyph->BuiltIn());
    m_fixedColumns = source->m_fixedColumns;
    m_imeControl = source->m_imeControl;
    m_tabStop = source->m_tabStop;
    // Covers the members written directly above, which notify nobody themselves. It runs before
    // the guard's EndUpdate, so the layout request is pending by then.
    changed(true);
}

// Tells the streaming code which properties to write. Leaving out unassigned ones matters, since
// reading a value back through its setter would set its bit and detach the column from the grid's
// defaults.
bool TQZColumn::isPropertyStored(const QMetaProperty &p) const
{
    const QByteArray name(p.name());
    if (name == "Alignment")
        return m_assigned & AlignmentValue;
    if (name == "Color")
        return m_assigned & ColorValue;
    // Expanded is written only when it is false.
    if (name == "Expanded")
        return !Expanded();
    if (name == "Font")
        return m_assigned & FontValue;
    if (name == "ImeMode")
        return m_assigned & ImeModeValue;
    if (name == "ImeName")
        return m_assigned & ImeNameValue;
    if (name == "ReadOnly")
        return m_assigned & ReadOnlyValue;
    if (name == "Width")
        return m_assigned & WidthValue;
    if (name == "Glyph")
        return !m_glyph->Empty() && !m_glyph->BuiltIn();
    return true;
}

// ---------------------------------------------------------------- collection

TQZDBGridColumns::TQZDBGridColumns(TQZCustomDBGrid *grid, QObject *owner)
    : TCollection(&TQZColumn::staticMetaObject, factoryOf<TQZColumn>(), owner), m_grid(grid)
{
    // Changes reported by the base collection concern no single column, so they are passed on as a
    // change of all.
    connect(this, &TCollection::changed, this, [this] { Changed(nullptr, true); });
}

TQZColumn *TQZDBGridColumns::Add()
{
    return static_cast<TQZColumn *>(TCollection::Add());
}

TQZColumn *TQZDBGridColumns::AddDefault()
{
    // Inside the update, notifications only set m_pending. It is cleared before EndUpdate, so
    // adding a default column does not start another layout from within the running one.
    BeginUpdate();
    TQZColumn *column = Add();
    column->SetDefaultColumn(true);
    m_pending = false; // a default column made during layout changes nothing more
    EndUpdate();
    return column;
}

TQZDBGridColumns::TDBGridColumnsState TQZDBGridColumns::State() const
{
    // The first column speaks for the whole collection, and an empty collection counts as default.
    return Count() > 0 && GetColumn(0)->IsPersistent() ? csCustomized : csDefault;
}

void TQZDBGridColumns::SetState(TDBGridColumnsState state)
{
    if (state == State())
        return;
    // Default state here means an empty collection; no default columns are created at this point.
    if (state == csDefault) {
        Clear();
        return;
    }
    BeginUpdate();
    struct End {
        TQZDBGridColumns *c;
        ~End() { c->EndUpdate(); }
    } end{this};
    // Builds one column for each dataset field, in the dataset's order. Without a dataset or
    // fields the collection stays empty, and State goes on reporting csDefault.
    Clear();
    if (TDataSet *ds = m_grid ? m_grid->DataSet() : nullptr) {
        for (TField *field : ds->Fields())
            Add()->SetFieldName(field->FieldName());
    }
}

void TQZDBGridColumns::RestoreDefaults()
{
    BeginUpdate();
    for (int i = 0; i < Count(); ++i)
        GetColumn(i)->RestoreDefaults();
    EndUpdate();
}

void TQZDBGridColumns::RebuildColumns()
{
    // The detour through csDefault is needed because SetState returns at once when the state
    // already matches; it throws away the old columns so that new ones are built from the fields.
    SetState(csDefault);
    SetState(csCustomized);
}

void TQZDBGridColumns::Assign(const TCollection &source)
{
    BeginUpdate();
    struct End {
        TQZDBGridColumns *c;
        ~End() { c->EndUpdate(); }
    } end{this};
    TCollection::Assign(source);
}

void TQZDBGridColumns::BeginUpdate()
{
    ++m_updateCount;
}

// Only the outermost call acts: after two BeginUpdate calls the first EndUpdate goes from 2 to 1
// and returns, the second reaches 0 and lays out the grid once. If nothing was reported meanwhile,
// nothing happens.
void TQZDBGridColumns::EndUpdate()
{
    if (--m_updateCount > 0 || !m_pending)
        return;
    // Cleared before the grid is called, so an update begun and ended during the layout does not
    // see the old request and start it again.
    m_pending = false;
    m_pendingAll = false;
    if (m_grid)
        m_grid->LayoutChanged();
}

// Collects every notification of the columns and the collection. A null column means the whole
// collection. Without a grid the report is dropped; during an update it is only remembered.
void TQZDBGridColumns::Changed(TQZColumn *column, bool allItems)
{
    if (!m_grid)
        return;
    if (m_updateCount > 0) {
        m_pending = true;
        m_pendingAll = m_pendingAll || allItems;
        return;
    }
    if (allItems || !column)
        m_grid->LayoutChanged();
    else
        m_grid->ColumnChanged(column);
}

void TQZDBGridColumns::SaveToStream(QIODevice *device) const
{
    RegisterGridStreamTypes();
    TQZColumnsWrapper wrapper;
    // The wrapper takes a non-const pointer, hence the cast; it serves as the root component
    // around the columns.
    wrapper.SetColumns(const_cast<TQZDBGridColumns *>(this));
    ValueWriter writer(device);
    ComponentWriter components(writer);
    components.writeRoot(&wrapper);
    writer.flush();
}

void TQZDBGridColumns::LoadFromStream(QIODevice *device)
{
    RegisterGridStreamTypes();
    // A scratch collection that tells the grid nothing; the grid's own
    // columns change only once the whole stream was read.
    TQZDBGridColumns scratch(m_grid);
    // This update is never ended, so whatever the scratch columns report while being read stays
    // pending and does not reach the grid. The scratch collection still knows the grid, so its
    // columns can find their fields.
    scratch.BeginUpdate();
    TQZColumnsWrapper wrapper;
    wrapper.SetColumns(&scratch);
    {
        ValueReader reader(device);
        ComponentReader components(reader);
        // A column's pop-up menu is written as "<window>.<menu>": found among
        // the children of the grid's window.
        components.setReferenceResolver([this](const QString &name) -> QObject * {
            QWidget *window = m_grid ? m_grid->window() : nullptr;
            if (!window)
                return nullptr;
            // Only the part after the last dot is searched for: "Main.RowMenu" looks for
            // "RowMenu", and a name without a dot is used whole. The window part is not compared.
            const QString menu = name.section(QLatin1Char('.'), -1);
            return window->findChild<QObject *>(menu);
        });
        components.readRootInto(&wrapper);
        components.finish();
    }
    scratch.m_pending = false;
    // Reached only if reading threw nothing. Assign brackets its own update, so the grid sees the
    // new columns in one layout.
    Assign(scratch);
    // Cuts the grid off before the scratch columns are destroyed, so their removal cannot be
    // reported to it.
    scratch.m_grid = nullptr;
}

// Failures to open or commit are thrown as StreamError. If SaveToStream throws, commit is not
// reached.
void TQZDBGridColumns::SaveToFile(const QString &fileName) const
{
    WholeFile file(fileName);
    if (!file.open())
        throw StreamError(file.failure().message());
    SaveToStream(file.device());
    if (!file.commit())
        throw StreamError(file.failure().message());
}

void TQZDBGridColumns::LoadFromFile(const QString &fileName)
{
    // The columns as the window built them stay at hand for "恢复设置".
    if (m_grid)
        m_grid->Services()->KeepDesignedLayout();
    // The designed layout is put aside before this point, since LoadFromStream replaces the
    // columns. That also happens when the file then turns out not to open.
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw StreamError(QStringLiteral("Cannot open file \"%1\". %2").arg(fileName, file.errorString()));
    LoadFromStream(&file);
}

// Runs at the start of every save and load above, so it is called repeatedly during one program
// run.
void RegisterGridStreamTypes()
{
    RegisterGraphicsStreamTypes();
}

} // namespace qz
