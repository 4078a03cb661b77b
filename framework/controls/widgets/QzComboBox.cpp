/*
 * Drives the framework's combo boxes on top of QComboBox. A key goes to KeyDown first, then, when
 * it is Esc, Backspace or a printable character, to KeyPress, and reaches Qt if neither uses it
 * up. Styles without an edit part paint the closed box through the virtual DrawItem, and the
 * delegate sends the list's rows there too, so one override changes both. The focus handlers swap
 * the background for the information-tip colour and back, with m_restoreColor holding the colour
 * to return to.
 */
#include "framework/controls/widgets/QzComboBox.h"

#include "framework/controls/QzFieldKeys.h"
#include "framework/controls/widgets/QzDrawUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyledItemDelegate>
#include <QStylePainter>

namespace qz {

namespace {

// The list of an owner-drawn combo draws its items through the combo.
class ComboItemDelegate : public QStyledItemDelegate {
public:
    explicit ComboItemDelegate(TQZCustomComboBox *combo) : QStyledItemDelegate(combo), m_combo(combo) {}

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        m_combo->DrawItem(*p, option.rect, index.row(), option.state & QStyle::State_Selected, false);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        // The height comes from the combo's virtual ItemHeight, so tall pictures make the rows
        // taller.
        return QSize(QStyledItemDelegate::sizeHint(option, index).width(), m_combo->ItemHeight());
    }

private:
    TQZCustomComboBox *m_combo;
};

} // namespace

// ---------------------------------------------------------------- custom

TQZCustomComboBox::TQZCustomComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setInsertPolicy(QComboBox::NoInsert);
    // Qt's combo starts without an edit part while m_style starts as csDropDown; this call brings
    // the two into step.
    setComboStyle(csDropDown);
    m_restoreColor = color();
}

void TQZCustomComboBox::setFrameStyle(TFrameStyle sides)
{
    m_frameStyle = sides;
    update();
}

void TQZCustomComboBox::setLineColor(const QColor &color)
{
    m_lineColor = color;
    update();
}

void TQZCustomComboBox::setCtl3D(bool on)
{
    m_ctl3D = on;
    update();
}

QColor TQZCustomComboBox::color() const
{
    return palette().color(QPalette::Base);
}

void TQZCustomComboBox::setColor(const QColor &c)
{
    // The tip colour is not remembered, or losing the focus would restore it as if it were the
    // combo's own.
    if (c != InfoBkColor())
        m_restoreColor = c;
    applyColor(c);
}

void TQZCustomComboBox::applyColor(const QColor &c)
{
    if (color() == c)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, c);
    setPalette(pal);
}

void TQZCustomComboBox::setComboStyle(TComboBoxStyle style)
{
    m_style = style;
    // Qt creates or deletes the line edit here, so a lineEdit() pointer must not be kept across a
    // style change.
    setEditable(hasEditPart());
    update();
}

int TQZCustomComboBox::ItemHeight() const
{
    return fontMetrics().height() + 2;
}

void TQZCustomComboBox::DrawItem(QPainter &p, const QRect &rect, int index, bool selected, bool inBox)
{
    (void)inBox;
    p.fillRect(rect, selected ? palette().color(QPalette::Highlight) : color());
    p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    p.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

bool TQZCustomComboBox::KeyDown(QKeyEvent *e)
{
    if (IsEnterKey(e->key())) {
        // Enter acts as Tab and is used up here, so QComboBox does not see it.
        focusNextPrevChild(true);
        return true;
    }
    if (IsPadPlus(e->key(), e->modifiers())) {
        if (view()->isVisible())
            hidePopup();
        else
            showPopup();
        return true;
    }
    return false;
}

bool TQZCustomComboBox::KeyPress(QChar key)
{
    (void)key;
    return true;
}

void TQZCustomComboBox::keyPressEvent(QKeyEvent *e)
{
    if (KeyDown(e)) {
        e->accept();
        return;
    }
    const QString typed = e->text();
    const bool isEsc = e->key() == Qt::Key_Escape;
    if (isEsc || e->key() == Qt::Key_Backspace
        || (!typed.isEmpty() && typed.at(0) >= QChar(32) && !(e->modifiers() & Qt::ControlModifier))) {
        // Esc and Backspace are passed as the codes 27 and 8 whatever text the event carries;
        // KeyPress overrides compare against these numbers.
        const QChar ch = isEsc ? QChar(27) : e->key() == Qt::Key_Backspace ? QChar(8) : typed.at(0);
        if (!KeyPress(ch)) {
            if (isEsc)
                e->ignore(); // the window's (dialogs close on it)
            else
                e->accept();
            return;
        }
    }
    QComboBox::keyPressEvent(e);
}

void TQZCustomComboBox::focusInEvent(QFocusEvent *e)
{
    QComboBox::focusInEvent(e);
    // When the focus returns from the popup, the tip colour is still showing; saving it would lose
    // the real background.
    if (color() != InfoBkColor())
        m_restoreColor = color();
    applyColor(InfoBkColor());
    // Qt selects the whole edit text when Tab brings the focus, so this has to follow the base
    // handler.
    if (lineEdit())
        lineEdit()->deselect();
}

void TQZCustomComboBox::focusOutEvent(QFocusEvent *e)
{
    QComboBox::focusOutEvent(e);
    // Opening the list moves the focus to the popup, which does not count as leaving the combo.
    if (e->reason() != Qt::PopupFocusReason)
        applyColor(m_restoreColor);
}

void TQZCustomComboBox::paintEvent(QPaintEvent *e)
{
    if (hasEditPart()) {
        QComboBox::paintEvent(e);
    } else {
        // The box shows the chosen item drawn like the list's items.
        QStylePainter p(this);
        QStyleOptionComboBox opt;
        initStyleOption(&opt);
        // With no text or icon in the option, the item is drawn by DrawItem alone.
        opt.currentText.clear();
        opt.currentIcon = QIcon();
        p.drawComplexControl(QStyle::CC_ComboBox, opt);
        if (isEnabled()) {
            const QRect field =
                style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, this);
            p.fillRect(field, color());
            if (currentIndex() >= 0)
                DrawItem(p, field, currentIndex(), false, true);
        }
    }
    if (m_ctl3D)
        return;
    // The style painter ended with its block; a widget can have only one active painter at a time.
    QPainter p(this);
    const QRect r = rect();
    const QColor border = color() == QColor(Qt::white) ? palette().color(QPalette::Window)
                                                       : palette().color(QPalette::Button);
    p.fillRect(QRect(r.left(), r.top(), r.width(), 2), border);
    // bottom() is the last pixel row, so at height 20 the band covers rows 18 and 19.
    p.fillRect(QRect(r.left(), r.bottom() - 1, r.width(), 2), border);
    p.fillRect(QRect(r.left(), r.top(), 2, r.height()), border);
    p.fillRect(QRect(r.right() - 1, r.top(), 2, r.height()), border);
    PaintFrameLines(p, r.adjusted(0, 0, -1, -1), m_frameStyle, m_lineColor);
}

// ---------------------------------------------------------------- images

TQZComboBox::TQZComboBox(QWidget *parent)
    : TQZCustomComboBox(parent)
{
    setComboStyle(csOwnerDrawFixed);
    // A view does not own its delegate; the combo, passed as parent, deletes it.
    view()->setItemDelegate(new ComboItemDelegate(this));
}

void TQZComboBox::setImageList(QzImageList *images)
{
    m_imageList = images;
    update();
}

void TQZComboBox::setImageIndexes(const QStringList &indexes)
{
    m_imageIndexes = indexes;
    update();
}

// Reading can grow the list: with one entry, asking for item 2 appends two zeros and returns 0. A
// negative item adds nothing and gives 0, as does text that is no number.
int TQZComboBox::ImageIndex(int item)
{
    while (m_imageIndexes.size() <= item)
        m_imageIndexes << QStringLiteral("0");
    return item < 0 ? 0 : m_imageIndexes.at(item).toInt();
}

void TQZComboBox::setImageIndex(int item, int imageIndex)
{
    if (item < 0)
        return;
    // Called for its padding alone, so that the assignment below finds an existing entry.
    ImageIndex(item);
    m_imageIndexes[item] = QString::number(imageIndex);
    update();
}

int TQZComboBox::ItemHeight() const
{
    const int images = m_imageList ? m_imageList->size().height() : 0;
    // The picture gets the same two spare pixels as the text: a 16-pixel font with 24-pixel
    // pictures gives max(18, 26) = 26. Without an image list the text height wins.
    return qMax(TQZCustomComboBox::ItemHeight(), images + 2);
}

void TQZComboBox::DrawItem(QPainter &p, const QRect &rect, int index, bool selected, bool inBox)
{
    (void)inBox;
    p.fillRect(rect, selected ? palette().color(QPalette::Highlight) : color());
    int textLeft = rect.left() + 6;
    if (m_imageList) {
        const QImage img = m_imageList->image(ImageIndex(index));
        p.drawImage(rect.left(), rect.top() + (rect.height() - img.height()) / 2, img);
        // The column is as wide as the list's picture size, so the texts of all items line up, 22
        // pixels in for 16-pixel pictures.
        textLeft += m_imageList->size().width();
    }
    p.setPen(palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    // right() is the last pixel inside, hence the + 1: for a rectangle from 0 to 99 and text at 22
    // the width is 78.
    p.drawText(QRect(textLeft, rect.top(), rect.right() - textLeft + 1, rect.height()),
               Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, itemText(index));
}

bool TQZComboBox::KeyPress(QChar key)
{
    // KeyDown has already taken the pad's plus; this also drops a plus typed on the main keys.
    return key != QLatin1Char('+') && TQZCustomComboBox::KeyPress(key);
}

} // namespace qz
