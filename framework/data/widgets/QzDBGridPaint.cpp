// Painting of the data grid: indicator, titles in levels, data cells.
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzGridImages.h"
#include "platform/Field.h"

#include <QPainter>

namespace qz {

namespace {

// The values are indexes into the names in indicatorName, so both lists must keep the same order.
enum IndicatorImage { ArrowImage, EditImage, InsertImage, MultiDotImage, MultiArrowImage };

QString indicatorName(int index)
{
    static const char *const names[] = {"SWDBGARROW", "SWDBEDIT", "SWDBINSERT", "SWDBMULTIDOT", "SWDBMULTIARROW"};
    // The index is used unchecked and has to be an IndicatorImage value, 0 to 4.
    return QString::fromLatin1(names[index]);
}

void drawCentredText(QPainter &p, const QRect &rect, const QString &text)
{
    p.save();
    // Intersecting keeps the clip the painter already had, so a long caption is cut at its cell
    // and cannot spill over its neighbours.
    p.setClipRect(rect, Qt::IntersectClip);
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

} // namespace

QImage TQZCustomDBGrid::indicatorImage(int index)
{
    return LoadGridBitmap(indicatorName(index));
}

QColor TQZCustomDBGrid::fixedTextColor() const
{
    return palette().color(QPalette::WindowText);
}

void TQZCustomDBGrid::DrawFlatCheckBox(QPainter &p, const QRect &rect, bool checked, const QColor &frame,
                                       const QColor &face)
{
    constexpr int size = 13;
    // Centres the box with whole-number division: in a cell of 40 by 21 at the origin it starts at
    // 27 / 2 = 13 and 8 / 2 = 4.
    const QRect box(rect.x() + (rect.width() - size) / 2, rect.y() + (rect.height() - size) / 2, size, size);
    p.save();
    p.fillRect(box, face);
    p.fillRect(QRect(box.left(), box.top(), size, 1), frame);
    p.fillRect(QRect(box.left(), box.bottom(), size, 1), frame);
    p.fillRect(QRect(box.left(), box.top(), 1, size), frame);
    p.fillRect(QRect(box.right(), box.top(), 1, size), frame);
    // The tick is built from seven upright strokes, each 3 high. The first three start at 5, 6 and
    // 7 and the other four at 6, 5, 4 and 3, so it fills offsets 3 to 9 both ways and sits in the
    // middle of the 13 pixels.
    if (checked) {
        // A tick two pixels thick from the left middle down and up to the right.
        for (int i = 0; i < 3; ++i) {
            p.fillRect(QRect(box.left() + 3 + i, box.top() + 5 + i, 1, 3), frame);
        }
        for (int i = 0; i < 4; ++i) {
            p.fillRect(QRect(box.left() + 6 + i, box.top() + 6 - i, 1, 3), frame);
        }
    }
    p.restore();
}

void TQZCustomDBGrid::DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state)
{
    // Cells arrive in raw coordinates, with indicator column and title row counted. The two
    // offsets split them into corner, indicator, title and data; the part painters turn them into
    // data rows and columns.
    if (aCol < m_indicatorOffset) {
        if (aRow < m_titleOffset) {
            // The corner over the indicator.
            p.fillRect(rect, FixedColor());
            // Receipt mode leaves out the raised edges, here as in the indicator and title cells.
            if (!(m_dbOptions & dgReceiptMode)) {
                QPalette pal = palette();
                pal.setColor(QPalette::Button, FixedColor());
                DrawEdge(p, rect, false, pal);
            }
        } else {
            DrawIndicatorCell(p, aRow, rect);
        }
        return;
    }
    if (aRow < m_titleOffset)
        DrawTitleCell(p, RawToDataColumn(aCol), rect);
    else
        DrawDataCellOf(p, aCol, aRow, rect, state);
}

void TQZCustomDBGrid::DrawIndicatorCell(QPainter &p, int aRow, const QRect &rect)
{
    p.fillRect(rect, FixedColor());
    if (!(m_dbOptions & dgReceiptMode)) {
        QPalette pal = palette();
        pal.setColor(QPalette::Button, FixedColor());
        DrawButtonFace(p, rect, aRow == m_indicatorPressedRow, pal);
    }
    const TDataSet *ds = DataSet();
    if (!m_dataLink->Active() || !ds)
        return;
    const int dataRow = RawToDataRow(aRow);
    const bool selected = m_selectedRows.Count() > 0 && m_selectedRows.Contains(ds->viewBookmark(dataRow));
    // Rows that are neither current nor marked get no image. The edit and insert images below rely
    // on this, because the data set's state says something about the current row only.
    if (dataRow != ds->viewCurrentRow() && !selected)
        return;
    int index = ArrowImage;
    // A mark wins over the state, so a marked row being edited shows the dot and not the edit
    // image.
    if (selected)
        index = MultiDotImage;
    else if (ds->State() == TDataSetState::dsEdit)
        index = EditImage;
    else if (ds->State() == TDataSetState::dsInsert)
        index = InsertImage;
    const QImage image = indicatorImage(index);
    // Leaves one pixel free at the right: a cell 12 wide at 0 with an image 6 wide draws it at 12
    // - 1 - 6 = 5.
    const int x = rect.x() + rect.width() - 1 - image.width();
    const int y = rect.y() + (rect.height() - image.height()) / 2;
    p.drawImage(x, y, image);
}

void TQZCustomDBGrid::DrawTitleCell(QPainter &p, int dataCol, const QRect &rect)
{
    const TQZColumn *column = dataCol >= 0 && dataCol < m_columns->Count() ? m_columns->GetColumn(dataCol) : nullptr;
    // The title tree is built over the visible columns, so the position among those is needed, not
    // the data index; a missing or hidden column gives -1.
    const int visible = column ? int(m_visibleColumns.indexOf(const_cast<TQZColumn *>(column))) : -1;
    const TitleNode *leaf = m_titleTree.LeafOf(visible);
    p.fillRect(rect, FixedColor());
    // Without a leaf only the background is painted.
    if (!leaf)
        return;
    const bool receipt = m_dbOptions & dgReceiptMode;
    QPalette pal = palette();
    pal.setColor(QPalette::Button, FixedColor());
    p.setFont(m_titleFont);
    p.setPen(fixedTextColor());

    // Bands are measured up from the bottom of the title row.
    const int bottom = rect.y() + rect.height();
    // In a title row from 0 to 60, a leaf 20 high takes 40 to 60. A leaf higher than the row is
    // cut at the top, so its bottom edge stays in place.
    QRect band(rect.x(), bottom - leaf->height, rect.width(), leaf->height);
    band.setTop(std::max(band.top(), rect.top()));
    p.fillRect(band, FixedColor());
    drawCentredText(p, band, leaf->caption);
    if (!receipt)
        DrawEdge(p, band, false, pal);

    // Every group above the column, spanning all its columns.
    for (const TitleNode *group = leaf->parent; group && group->parent; group = group->parent) {
        // The loop climbs from the leaf's parent and stops before the root, which has no parent
        // and no band of its own. The group's ends are positions among the visible columns and are
        // turned into raw columns here.
        const int first = DataToRawColumn(m_visibleColumns.at(group->firstColumn())->Index());
        const int last = DataToRawColumn(m_visibleColumns.at(group->lastColumn())->Index());
        // The band is drawn over the group's full width from each of its columns, so the caption
        // is centred over the whole group whichever column is being painted.
        const QRect span = BoxRect(first, 0, last, 0);
        if (span.isEmpty())
            continue;
        // The band starts at the top of the area its parent keeps for children. With the row
        // ending at 60, an area of 40 and a group height of 20, it runs from 20 to 40, and what
        // lies below is left to the titles under it.
        QRect groupRect(span.x(), bottom - group->parent->childrenArea, span.width(), group->height);
        groupRect.setTop(std::max(groupRect.top(), rect.top()));
        if (groupRect.height() <= 0)
            continue;
        p.fillRect(groupRect, FixedColor());
        p.setPen(fixedTextColor());
        drawCentredText(p, groupRect, group->caption);
        if (!receipt && (m_dbOptions & dgColLines) && (m_dbOptions & dgRowLines))
            DrawEdge(p, groupRect, false, pal);
        // The bottom pixel row parts the group from the titles below it, in receipt mode too,
        // where the edges are missing.
        p.fillRect(QRect(groupRect.left(), groupRect.bottom(), groupRect.width(), 1),
                   receipt ? LineColor() : QColor(Qt::black));
    }
}

bool TQZCustomDBGrid::HighlightCell(int, int dataRow, const QString &, TSWGridDrawState state)
{
    bool result = false;
    // Marked rows are highlighted whole, with or without the focus.
    if ((m_dbOptions & dgMultiSelect) && m_dataLink->Active() && m_selectedRows.Count() > 0)
        result = m_selectedRows.Contains(DataSet()->viewBookmark(dataRow));
    // Otherwise only the selected cell qualifies, and only while the grid has the focus or always
    // shows its selection. During an update it is held back unless whole rows are selected.
    if (!result)
        result = (state & gdSelected) && ((m_dbOptions & dgAlwaysShowSelection) || IsActiveControl())
            && (m_updateLock == 0 || (m_dbOptions & dgRowSelect));
    return result;
}

void TQZCustomDBGrid::WriteCellText(QPainter &p, const QRect &rect, const QString &text, TAlignment alignment)
{
    if (text.isEmpty())
        return;
    QRect r = rect;
    int flags = Qt::AlignVCenter | Qt::TextSingleLine;
    switch (alignment) {
    case TAlignment::taLeftJustify:
        // The text keeps 2 pixels from the left edge or 3 from the right. Only the text box
        // shrinks; the clip below still uses the whole cell.
        r.adjust(2, 0, 0, 0);
        flags |= Qt::AlignLeft;
        break;
    case TAlignment::taRightJustify:
        r.adjust(0, 0, -3, 0);
        flags |= Qt::AlignRight;
        break;
    case TAlignment::taCenter:
        flags |= Qt::AlignHCenter;
        break;
    }
    p.save();
    p.setClipRect(rect, Qt::IntersectClip);
    p.drawText(r, flags, text);
    p.restore();
}

void TQZCustomDBGrid::DrawFieldCell(QPainter &p, const QRect &rect, TField *field, TSWGridDrawState)
{
    if (!field)
        return;
    TAlignment alignment = field->Alignment();
    // In a right-to-left layout left and right change places; centred text stays as it is.
    if (layoutDirection() == Qt::RightToLeft) {
        if (alignment == TAlignment::taLeftJustify)
            alignment = TAlignment::taRightJustify;
        else if (alignment == TAlignment::taRightJustify)
            alignment = TAlignment::taLeftJustify;
    }
    WriteCellText(p, rect, field->DisplayText(), alignment);
}

void TQZCustomDBGrid::DrawDataCellOf(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state)
{
    const int dataCol = RawToDataColumn(aCol);
    const int dataRow = RawToDataRow(aRow);
    TQZColumn *column = dataCol < m_columns->Count() ? m_columns->GetColumn(dataCol) : nullptr;
    TDataSet *ds = DataSet();
    // The cell is painted from inside viewReadRow, because the field values read here must be
    // those of the row being drawn, not of the current record. The colour steps below run in order
    // and later ones override earlier ones.
    auto paint = [&] {
        TField *field = column->GetField();
        QFont font = column->QtFont();
        QColor text = column->FontColor();
        QColor back = column->DisplayColor();
        QString value = field ? field->DisplayText() : QString();
        const bool frozen = dataCol < m_frozenCols;
        const bool rowSelected = m_selectedRows.Count() > 0 && m_selectedRows.Contains(ds->viewBookmark(dataRow));
        // Frozen columns are never highlighted, so they keep looking like part of the frame.
        if (!frozen && HighlightCell(dataCol, dataRow, value, state)) {
            back = palette().color(QPalette::Highlight);
            text = palette().color(QPalette::HighlightedText);
        }
        if (rowSelected && (m_dbOptions & dgSelectedBar)) {
            back = ColorToQColor(cl3DLight, palette());
            text = Qt::black;
        }
        QColor styled = text;
        if (field)
            GetCellTextStyle(field->FieldName(), value, styled);
        // A changed colour is the only sign that GetCellTextStyle wants emphasis. Returning the
        // colour it was given leaves font and background alone.
        if (styled != text) {
            font.setBold(true);
            back = ColorToQColor(cl3DLight, palette());
            text = styled;
        }
        if (!isEnabled())
            text = palette().color(QPalette::Disabled, QPalette::Text);
        // Comes last, so a frozen cell gets the grid's colour and black text whatever was chosen
        // above; only the bold font of a styled cell remains.
        if (frozen) {
            back = Color();
            text = Qt::black;
        }
        p.setFont(font);
        p.setPen(text);
        p.setBrush(back);
        // Font, pen and brush are set before this test, so handlers that draw the cell themselves
        // start with the cell's colours even when default drawing is off.
        if (m_dbDefaultDrawing) {
            p.fillRect(rect, back);
            // A Boolean field shows a box instead of text, and a null value shows it without a
            // tick.
            if (field && field->DataType() == TFieldType::ftBoolean)
                DrawFlatCheckBox(p, rect, !field->IsNull() && field->AsBoolean(), text,
                                 palette().color(QPalette::Base));
            else
                WriteCellText(p, rect, value, column->GetAlignment());
        }
        // Both handlers run after the default drawing and so paint over it. DrawDataCell is for
        // columns that are not persistent; DrawColumnCell follows for either kind.
        if (!column->IsPersistent())
            DrawDataCell(p, rect, field, state);
        DrawColumnCell(p, rect, dataCol, column, state);
        // The focus frame goes on last, above whatever the handlers painted. It needs the grid to
        // be the active control and is left out with row selection and during an update.
        if (m_dbDefaultDrawing && (state & gdSelected)
            && ((m_dbOptions & dgAlwaysShowSelection) || IsActiveControl()) && !(m_dbOptions & dgRowSelect)
            && m_updateLock == 0 && IsActiveControl())
            DrawFocusRect(p, rect);
    };
    // The tests run from left to right, so the painting code never meets a null column or data
    // set. When the row cannot be read, as below the last record, the cell is filled with the
    // grid's colour.
    if (!column || !m_dataLink->Active() || !ds || !ds->viewReadRow(dataRow, paint))
        p.fillRect(rect, Color());
}

void TQZCustomDBGrid::DrawDataCell(QPainter &p, const QRect &rect, TField *field, TSWGridDrawState state)
{
    if (OnDrawDataCell)
        OnDrawDataCell(this, p, rect, field, state);
}

void TQZCustomDBGrid::DrawColumnCell(QPainter &p, const QRect &rect, int dataCol, TQZColumn *column,
                                     TSWGridDrawState state)
{
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, dataCol, column, state);
}

} // namespace qz
