// Painting of the vertical grid: the record indicator, the field titles
// and the value cells.
#include "framework/data/widgets/QzDBVGrid.h"

#include "framework/data/widgets/QzGridImages.h"

#include <QPainter>

namespace qz {

// An edit or insert in progress takes precedence over a mark on the record. Without an active
// dataset the name is empty, and DrawCell then paints just the background.
QString TQZCustomDBVGrid::IndicatorImageName() const
{
    TDataSet *ds = DataSet();
    if (!ds || !ds->Active())
        return QString();
    switch (ds->State()) {
    case TDataSetState::dsEdit:
        return QStringLiteral("DBVEDIT");
    case TDataSetState::dsInsert:
        return QStringLiteral("DBVINSERT");
    default:
        break;
    }
    const bool marked = (m_dbOptions & dgMultiSelect) && !ds->IsEmpty()
        && m_marked.contains(ds->BookmarkIdentity(ds->GetBookmark()));
    return marked ? QStringLiteral("DBVMULTIARROW") : QStringLiteral("DBVGARROW");
}

// Rows above indicatorOffset() hold the indicator, columns left of titleOffset() the titles, the
// rest values. aCol serves to pick the region and find the current cell; text and mark come from
// the record the dataset stands on, so the dataset must be positioned before the call.
void TQZCustomDBVGrid::DrawCell(QPainter &p, int aCol, int aRow, const QRect &rect, TSWGridDrawState state)
{
    const int index = indexOfRow(aRow);
    if (aRow < indicatorOffset()) {
        p.fillRect(rect, FixedColor());
        const QString name = aCol >= titleOffset() ? IndicatorImageName() : QString();
        if (!name.isEmpty()) {
            const QImage image = LoadGridBitmap(name);
            // Centred by integer division: a 12 pixel image in a 20 pixel cell starts 4 pixels in.
            p.drawImage(QPoint(rect.x() + (rect.width() - image.width()) / 2,
                               rect.y() + (rect.height() - image.height()) / 2),
                        image);
        }
        return;
    }
    if (aCol < titleOffset()) {
        QRect r = rect;
        // The smaller rectangle is paired with a smaller inset, so the title starts 2 pixels from
        // the cell's edge either way: 1 + 1 when shrunk, 0 + 2 when not.
        const bool shrink = (m_dbOptions & dgColLines) && (m_dbOptions & dgRowLines) && !(m_dbOptions & dgReceiptMode);
        if (shrink)
            r.adjust(1, 1, -1, -1);
        p.fillRect(rect, FixedColor());
        TVColumn *c = RowColumn(index);
        p.setFont(m_titleFont);
        p.setPen(c && c->TitleColor.isValid() ? c->TitleColor : m_titleColor);
        const int inset = shrink ? 1 : 2;
        p.drawText(r.adjusted(inset, inset, -inset, 0), Qt::AlignLeft | Qt::AlignTop, RowTitle(index));
        return;
    }
    TDataSet *ds = DataSet();
    TField *f = RowField(index);
    QString text = f ? f->DisplayText() : QString();
    const bool current = aRow == Row() && aCol == Col();
    bool highlight = (current && (hasFocus() || (m_dbOptions & dgAlwaysShowSelection)))
        || (ds && ds->Active() && !ds->IsEmpty() && m_marked.contains(ds->BookmarkIdentity(ds->GetBookmark())));
    p.fillRect(rect, highlight ? palette().color(QPalette::Highlight) : Color());
    p.setPen(highlight ? palette().color(QPalette::HighlightedText) : palette().color(QPalette::Text));
    p.setFont(font());
    Qt::Alignment align = Qt::AlignLeft;
    if (f) {
        if (f->Alignment() == TAlignment::taRightJustify)
            align = Qt::AlignRight;
        else if (f->Alignment() == TAlignment::taCenter)
            align = Qt::AlignHCenter;
    }
    // With default drawing off, the handlers below must draw the text; background, pen and font
    // are already set for them.
    if (m_defaultDrawing)
        p.drawText(rect.adjusted(2, 2, -3, 0), align | Qt::AlignTop, text);
    TVColumn *column = RowColumn(index);
    // This handler serves rows without a column; the next one runs for both kinds and must accept
    // a null column.
    if (!column && OnDrawDataCell)
        OnDrawDataCell(this, p, rect, f, state);
    if (OnDrawColumnCell)
        OnDrawColumnCell(this, p, rect, 0, column, state);
    // Drawn last so that a handler's painting does not cover it.
    if (current && hasFocus())
        DrawFocusRect(p, rect);
}

} // namespace qz
