/*
 * Draws a one-month calendar and turns mouse and keyboard input into date changes. The layout is
 * computed from the font and the options, and painting and hit testing share its rectangles, so
 * what is drawn is also what reacts. The date object holds the date and the grid of cells and
 * calls DateChanged, which repaints and informs the owner. A press on a day, an arrow or the today
 * button is recorded and acts on release, while the month menu and the year spinner open on the
 * press. Choosing and giving up are reported through OnAccept and OnCancel.
 */
#include "framework/controls/widgets/QzCalendar.h"

#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzDrawUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QStyle>
#include <cmath>
#include <utility>

// This stands outside the namespace because Q_INIT_RESOURCE does not work inside one.
static void initCalendarResources()
{
    Q_INIT_RESOURCE(QzCalendar);
}

namespace qz {

namespace {

int roundHalfEven(double v)
{
    // In the default rounding mode a half goes to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    return int(std::nearbyint(v));
}

// Replaces the family and the size and keeps the other attributes. Applying it to its own result
// changes nothing, which changeEvent relies on to stop.
QFont calendarFont(const QFont &from)
{
    QFont f(from);
    f.setFamily(QStringLiteral("Times New Roman"));
    f.setPointSize(9);
    return f;
}

QFont bold(QFont f)
{
    f.setBold(true);
    return f;
}

} // namespace

// ------------------------------------------------------ TQZCalendarColors

TQZCalendarColors::TQZCalendarColors(TQZCustomCalendar *calendar)
    : m_calendar(calendar),
      m_titles(Qt::black),
      m_weekEnd(128, 0, 0),
      m_inactive(227, 227, 227),
      m_inactiveWeekEnd(255, 255, 225),
      m_select(QApplication::palette().color(QPalette::Highlight))
{
}

void TQZCalendarColors::Set(QColor &field, const QColor &c)
{
    if (field == c)
        return;
    field = c;
    if (m_calendar)
        m_calendar->update();
}

// Copies the colours but not the calendar pointer, so each set goes on repainting its own
// calendar. The fields are written directly, which asks for one repaint instead of one per colour.
void TQZCalendarColors::Assign(const TQZCalendarColors &other)
{
    m_titles = other.m_titles;
    m_weekEnd = other.m_weekEnd;
    m_inactive = other.m_inactive;
    m_inactiveWeekEnd = other.m_inactiveWeekEnd;
    m_select = other.m_select;
    if (m_calendar)
        m_calendar->update();
}

// ------------------------------------------------------ TQZCalendarLayout

TQZCalendarLayout TQZCalendarLayout::Make(int aveCharWidth, int charHeight, TCalendarOptions options)
{
    TQZCalendarLayout l;
    // An average width of 5 and a height of 14 give a unit of 7 and a row of (14 + 1.75) * 1.2 =
    // 18.9, rounded to 19. The examples below use these numbers.
    l.unit = roundHalfEven(aveCharWidth * 1.4);
    l.rowHeight = roundHalfEven((charHeight + charHeight / 8.0) * 1.2);
    l.weekWidth = options.testFlag(coShowWeeks) ? 4 * l.unit : 0;
    l.todayButton = options.testFlag(coShowTodayBtn);
    // The eight rows are the title, the weekday names and six weeks; the today button adds a
    // ninth. Without it the height is 8 * 19 + 12 = 164.
    l.height = l.rowHeight * (l.todayButton ? 9 : 8) + 12;
    // Seven columns of three units make 21, and the week numbers take four more: 159 pixels
    // without them, 187 with them.
    l.width = (options.testFlag(coShowWeeks) ? 25 : 21) * l.unit + 12;
    return l;
}

QRect TQZCalendarLayout::PrevArrow() const
{
    return QRect(4, 2, rowHeight, rowHeight + 1);
}

QRect TQZCalendarLayout::NextArrow() const
{
    return QRect(width - 4 - rowHeight, 2, rowHeight, rowHeight + 1);
}

QRect TQZCalendarLayout::Title() const
{
    return QRect(unit + 14, 2, width - 2 * (unit + 14), rowHeight + 1);
}

QRect TQZCalendarLayout::WeekDayCell(int column) const
{
    return QRect(weekWidth + 4 + 3 * unit * column, rowHeight + 2, 3 * unit, rowHeight);
}

QRect TQZCalendarLayout::Cell(int cell) const
{
    // Cells count from 1, row by row. Cell 9 has i = 8, so it lies in column 1 of row 1, at x = 4
    // + 21 = 25 and y = 44 + 19 = 63 when no week numbers are shown.
    const int i = cell - 1;
    return QRect(weekWidth + 4 + 3 * unit * (i % 7), 2 * rowHeight + 6 + rowHeight * (i / 7), 3 * unit,
                 rowHeight);
}

QRect TQZCalendarLayout::WeekNumberCell(int row) const
{
    return QRect(4, 2 * rowHeight + 6 + rowHeight * row, weekWidth, rowHeight);
}

// Must span the same seven columns and six rows as Cell, because CellAt divides positions inside
// this area to find a cell.
QRect TQZCalendarLayout::DaysArea() const
{
    return QRect(weekWidth + 4, 2 * rowHeight + 6, 21 * unit, 6 * rowHeight);
}

QRect TQZCalendarLayout::TodayButton() const
{
    // The empty rectangle contains no point, so PartAt needs no check of its own for a missing
    // button.
    if (!todayButton)
        return {};
    return QRect(4, 8 * rowHeight + 8, width - 8, rowHeight + 2);
}

// The inverse of Cell. The point (30, 70) lies 26 pixels right of and below the area's corner (4,
// 44), which gives column 26 / 21 = 1, row 26 / 19 = 1 and cell 9. The size checks prevent a
// division by zero, and the area test keeps the result within 1 to 42.
int TQZCalendarLayout::CellAt(const QPoint &pos) const
{
    const QRect area = DaysArea();
    if (unit <= 0 || rowHeight <= 0 || !area.contains(pos))
        return TQZCalendarDate::NoCell;
    const int column = (pos.x() - area.left()) / (3 * unit);
    const int row = (pos.y() - area.top()) / rowHeight;
    return row * 7 + column + 1;
}

// ------------------------------------------------------------ TQzYearSpin

TQzYearSpin::TQzYearSpin(TQZCustomCalendar *calendar)
    : QSpinBox(calendar), m_calendar(calendar)
{
    setRange(0, 3000);
    // A year must not be shown with a thousands separator, as in "2,024".
    setGroupSeparatorShown(false);
    setFrame(false);
    setAlignment(Qt::AlignCenter);
    hide();
}

// Enter and Escape end the entry through Finished, and the listed keys keep their spin box
// behaviour. Any other key, digits included, is swallowed here and does not travel on to the
// calendar.
void TQzYearSpin::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        emit Finished(true);
        return;
    case Qt::Key_Escape:
        emit Finished(false);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_Insert:
        QSpinBox::keyPressEvent(event);
        return;
    default:
        event->accept(); // nothing can be typed
        return;
    }
}

void TQzYearSpin::focusOutEvent(QFocusEvent *event)
{
    QSpinBox::focusOutEvent(event);
    // EndYearSpin hides the spinner before it moves the focus; the focus loss this causes must not
    // report a second end.
    if (!isVisible())
        return;
    // A mouse press gives the calendar the focus before its mousePressEvent runs, and that handler
    // takes the year. Cancelling here as well would lose it, so only focus going elsewhere counts
    // as giving up.
    if (QApplication::focusWidget() != m_calendar)
        emit Finished(false);
}

// ------------------------------------------------------ TQZCustomCalendar

TQZCustomCalendar::TQZCustomCalendar(QWidget *parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), m_colors(this)
{
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would arrive only while a button is held, and the hot part
    // could not follow the pointer.
    setMouseTracking(true);
    setFont(calendarFont(font()));
    m_dayColor = palette().color(QPalette::WindowText);
    m_date.SetKeepGrid(false);
    m_date.OnChange = [this] { DateChanged(); };
    UpdateSize();
}

TQZCustomCalendar::~TQZCustomCalendar()
{
    // The callback captures this calendar, so it is removed before the members are destroyed.
    m_date.OnChange = nullptr;
}

void TQZCustomCalendar::SetOptions(TCalendarOptions options)
{
    m_options = options;
    // The grid setting is the opposite of coMonthSwitch, so the two must be changed together.
    m_date.SetKeepGrid(!options.testFlag(coMonthSwitch));
    if (options & (coShowToday | coShowTodayBtn))
        TodayImage();
    // Week numbers and the today button change the layout, so the fixed size has to be computed
    // again.
    UpdateSize();
    update();
}

void TQZCustomCalendar::SetBevel(TCalendarBevelStyle bevel)
{
    m_bevel = bevel;
    update();
}

void TQZCustomCalendar::SetWeekEnds(TWeekEnds days)
{
    m_weekEnds = days;
    update();
}

void TQZCustomCalendar::SetSelectStyle(TSelectStyle style)
{
    m_selectStyle = style;
    update();
}

void TQZCustomCalendar::SetHilightStyle(THilightStyle style)
{
    m_hilight = style;
    update();
}

void TQZCustomCalendar::SetBeginingOfWeek(TWeekDay day)
{
    m_date.SetBeginingOfWeek(day);
    update();
}

// Besides returning the size, this stores the layout that painting and hit testing use. It must
// run again after a change of font or options, or both would work with old rectangles.
void TQZCustomCalendar::CalcSize(int &height, int &width)
{
    const QFontMetrics fm(font());
    m_layout = TQZCalendarLayout::Make(fm.averageCharWidth(), fm.height(), m_options);
    height = m_layout.height;
    width = m_layout.width;
}

void TQZCustomCalendar::UpdateSize()
{
    int h = 0;
    int w = 0;
    CalcSize(h, w);
    setFixedSize(w, h);
}

QSize TQZCustomCalendar::sizeHint() const
{
    return QSize(m_layout.width, m_layout.height);
}

// The full month name is used when it fits between the arrows, here in less than 159 - 38 - 8 =
// 113 pixels; otherwise the short name is. Painting and the two part rectangles below all take
// their text from here, so they agree on which form is shown.
QString TQZCustomCalendar::TitleText() const
{
    const int month = m_date.Month();
    const QString year = QString::number(m_date.Year());
    const QString full = QStringLiteral(" %1, %2 ").arg(TQZCalendarDate::MonthName(month), year);
    const QFontMetrics fm(bold(font()));
    if (fm.horizontalAdvance(full) < m_layout.width - 2 * m_layout.rowHeight - 8)
        return full;
    return QStringLiteral("%1, %2").arg(TQZCalendarDate::ShortMonthName(month), year);
}

// Finds the left edge of the centred title by measuring it, then covers the text up to the comma.
// It must measure in the bold font that PaintTitle draws with.
QRect TQZCustomCalendar::MonthPartRect() const
{
    const QString text = TitleText();
    const QFontMetrics fm(bold(font()));
    const QRect title = m_layout.Title();
    const int left = title.center().x() - fm.horizontalAdvance(text) / 2;
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    return QRect(left, title.top(), fm.horizontalAdvance(text.left(comma)), title.height());
}

QRect TQZCustomCalendar::YearPartRect() const
{
    const QString text = TitleText();
    const QFontMetrics fm(bold(font()));
    const QRect title = m_layout.Title();
    const int width = fm.horizontalAdvance(text);
    const int left = title.center().x() - width / 2;
    // The year part begins just behind the comma, so it includes the space before the digits and
    // runs to the end of the title text.
    const int start = fm.horizontalAdvance(text.left(text.indexOf(QLatin1Char(',')) + 1));
    return QRect(left + start, title.top(), width - start, title.height());
}

// The first match wins: where a long title reaches into an arrow's rectangle, the arrow gets the
// click.
TQZCustomCalendar::Part TQZCustomCalendar::PartAt(const QPoint &pos) const
{
    if (m_layout.PrevArrow().contains(pos))
        return PrevArrowPart;
    if (m_layout.NextArrow().contains(pos))
        return NextArrowPart;
    if (MonthPartRect().contains(pos))
        return MonthPart;
    if (YearPartRect().contains(pos))
        return YearPart;
    if (m_layout.TodayButton().contains(pos))
        return TodayPart;
    if (m_layout.CellAt(pos) != TQZCalendarDate::NoCell)
        return DaysPart;
    return NoPart;
}

void TQZCustomCalendar::DateChanged()
{
    update();
    if (OnValueChange)
        OnValueChange();
}

// The calendar does not close itself; what follows a choice is up to the owner's callback, and
// without one nothing happens.
void TQZCustomCalendar::Accept()
{
    if (OnAccept)
        OnAccept();
}

void TQZCustomCalendar::Cancel()
{
    if (OnCancel)
        OnCancel();
}

// ------------------------------------------------------- month and year

void TQZCustomCalendar::ShowMonthMenu()
{
    // The menu is built on first use, belongs to the calendar and is kept. Each entry carries its
    // month number as data, so the handler does not depend on the translated or displayed name.
    if (!m_monthMenu) {
        m_monthMenu = new QMenu(this);
        for (int month = 1; month <= 12; ++month) {
            QAction *a = m_monthMenu->addAction(TQZCalendarDate::MonthName(month));
            a->setData(month);
        }
        connect(m_monthMenu, &QMenu::triggered, this, [this](QAction *a) { ChooseMonth(a->data().toInt()); });
    }
    const QRect part = MonthPartRect();
    // The menu's right edge is lined up with the end of the month name, so a menu wider than the
    // name extends to the left. popup returns at once; the choice arrives later through triggered.
    const QPoint at(part.right() + 1 - m_monthMenu->sizeHint().width(), part.bottom() + 1);
    m_monthMenu->popup(mapToGlobal(at));
}

void TQZCustomCalendar::ChooseMonth(int month)
{
    // Choosing the month already shown leaves the date untouched.
    if (month < 1 || month > 12 || month == m_date.Month())
        return;
    m_date.ForceRebuild();
    m_date.SetMonth(month);
}

void TQZCustomCalendar::ShowYearSpin()
{
    if (!m_yearSpin) {
        m_yearSpin = new TQzYearSpin(this);
        connect(m_yearSpin, &TQzYearSpin::Finished, this, &TQZCustomCalendar::EndYearSpin);
    }
    QFont f = bold(font());
    m_yearSpin->setFont(f);
    QPalette pal = m_yearSpin->palette();
    // The spinner takes the background of the calendar and the colour of the title, so it looks
    // like part of the title row.
    pal.setColor(QPalette::Base, palette().color(QPalette::Button));
    pal.setColor(QPalette::Text, m_colors.Titles());
    m_yearSpin->setPalette(pal);
    const QFontMetrics fm(f);
    const QRect part = YearPartRect();
    // Years have at most four digits, so five digit widths leave some room; the style's scroll bar
    // width is added for the up and down buttons.
    const int boxWidth = 5 * fm.horizontalAdvance(QLatin1Char('0')) + 6;
    const int buttons = m_yearSpin->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
    const int height = std::min(fm.height() + 4, m_layout.rowHeight + 1);
    m_yearSpin->setGeometry(part.left(), part.center().y() - height / 2, boxWidth + buttons, height);
    m_yearSpin->setValue(m_date.Year());
    m_yearSpin->show();
    m_yearSpin->raise();
    // The spinner needs the focus to receive keys, and also to notice in focusOutEvent that the
    // user has gone elsewhere.
    m_yearSpin->setFocus(Qt::OtherFocusReason);
}

void TQZCustomCalendar::EndYearSpin(bool takeYear)
{
    // Makes a repeated call harmless: once the spinner is hidden, a second end neither sets the
    // year nor cancels.
    if (!m_yearSpin || !m_yearSpin->isVisible())
        return;
    const int year = m_yearSpin->value();
    // The value is read first and the spinner hidden before the focus moves, because focusOutEvent
    // ignores a spinner that is no longer visible.
    m_yearSpin->hide();
    setFocus(Qt::OtherFocusReason);
    // Leaving the spinner without taking the year cancels the whole calendar, not just the year
    // entry.
    if (takeYear)
        m_date.SetYear(year);
    else
        Cancel();
}

// ---------------------------------------------------------------- input

void TQZCustomCalendar::keyPressEvent(QKeyEvent *event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    switch (event->key()) {
    case Qt::Key_PageUp:
        ctrl ? m_date.PrevYear() : m_date.PrevMonth();
        break;
    case Qt::Key_PageDown:
        ctrl ? m_date.NextYear() : m_date.NextMonth();
        break;
    case Qt::Key_Home:
        // Home moves to today without accepting, unlike the today button, which does both.
        m_date.SetDateTime(m_date.Today());
        break;
    case Qt::Key_Left:
        m_date.PrevDay();
        break;
    case Qt::Key_Right:
        m_date.NextDay();
        break;
    case Qt::Key_Up:
        m_date.PrevWeek();
        break;
    case Qt::Key_Down:
        m_date.NextWeek();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Accept();
        break;
    case Qt::Key_Escape:
        Cancel();
        break;
    default:
        // Keys not handled above go to the base class, which passes them on to the parent; the
        // handled ones are accepted below and stop here.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

// A state of 0 marks a day of the shown month. The neighbouring months' days can be picked only
// with coFullDisplay, which is also the condition under which PaintDays draws them.
bool TQZCustomCalendar::Selectable(int cell) const
{
    return cell != TQZCalendarDate::NoCell
           && (m_options.testFlag(coFullDisplay) || m_date.CellState(cell) == 0);
}

void TQZCustomCalendar::SetHot(Part part, int cell)
{
    // Mouse moves come in quick succession, so a repaint is requested only when the pointer
    // reaches another part or cell.
    if (part == m_hotPart && cell == m_hotCell)
        return;
    m_hotPart = part;
    m_hotCell = cell;
    update();
}

void TQZCustomCalendar::mousePressEvent(QMouseEvent *event)
{
    if (m_yearSpin && m_yearSpin->isVisible()) {
        // The press is used up by this and does not also pick the day or push the button under the
        // pointer.
        EndYearSpin(true); // a press on the calendar ends the spinner taking its year
        return;
    }
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    const Part part = PartAt(pos);
    switch (part) {
    case DaysPart: {
        m_pressedPart = DaysPart;
        // The selection at the time of the press is kept for a release outside the days.
        m_pressCell = m_date.SelectedCell();
        const int cell = m_layout.CellAt(pos);
        // While the button is held, PaintDays shows m_dragCell as the selected day; the date
        // itself does not change before the release.
        m_dragCell = Selectable(cell) ? cell : TQZCalendarDate::NoCell;
        update();
        break;
    }
    case PrevArrowPart:
    case NextArrowPart:
    case TodayPart:
        m_pressedPart = part;
        m_pressedDown = true;
        update();
        break;
    case MonthPart:
        if (m_options.testFlag(coShowPopups))
            ShowMonthMenu();
        break;
    case YearPart:
        if (m_options.testFlag(coShowPopups))
            ShowYearSpin();
        break;
    case NoPart:
        break;
    }
}

void TQZCustomCalendar::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // A press that began on the days drags the selection mark along and drops it over cells that
    // cannot be picked. A press on a button merely tracks whether the pointer is still over it,
    // and without a press the hot part follows the pointer.
    if (m_pressedPart == DaysPart) {
        const int cell = m_layout.CellAt(pos);
        const int drag = Selectable(cell) ? cell : TQZCalendarDate::NoCell;
        if (drag != m_dragCell) {
            m_dragCell = drag;
            update();
        }
    } else if (m_pressedPart != NoPart) {
        const bool down = PartAt(pos) == m_pressedPart;
        if (down != m_pressedDown) {
            m_pressedDown = down;
            update();
        }
    } else {
        const Part part = PartAt(pos);
        SetHot(part, part == DaysPart ? m_layout.CellAt(pos) : TQZCalendarDate::NoCell);
    }
}

void TQZCustomCalendar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || m_pressedPart == NoPart) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    const QPoint pos = event->position().toPoint();
    // The press state is cleared before anything acts on it, so callbacks run from here find no
    // press in progress.
    const Part pressed = std::exchange(m_pressedPart, NoPart);
    m_pressedDown = false;
    m_dragCell = TQZCalendarDate::NoCell;
    update();
    if (pressed == DaysPart) {
        const int cell = m_layout.CellAt(pos);
        if (cell != TQZCalendarDate::NoCell) {
            ReleaseOnDays(cell);
        } else if (!m_options.testFlag(coCancelIfOut)) {
            m_date.SelectCell(m_pressCell);
            Accept();
        }
        return;
    }
    // Moving off an arrow or the today button before the release calls the click off.
    if (PartAt(pos) != pressed)
        return;
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    if (pressed == PrevArrowPart) {
        ctrl ? m_date.PrevYear() : m_date.PrevMonth();
    } else if (pressed == NextArrowPart) {
        ctrl ? m_date.NextYear() : m_date.NextMonth();
    } else if (pressed == TodayPart) {
        m_date.SetDateTime(m_date.Today());
        Accept();
    }
}

// A negative state means a day before the shown month, a positive one a day after it. If such days
// are not displayed, a click on their blank cell can still turn the month, but it accepts nothing,
// so the calendar stays open for the real choice.
void TQZCustomCalendar::ReleaseOnDays(int cell)
{
    const int state = m_date.CellState(cell);
    if (m_options.testFlag(coFullDisplay) || state == 0) {
        m_date.SelectCell(cell);
        Accept();
    } else if (m_options.testFlag(coMonthSwitch)) {
        state < 0 ? m_date.PrevMonth() : m_date.NextMonth();
    }
}

void TQZCustomCalendar::enterEvent(QEnterEvent *event)
{
    QWidget::enterEvent(event);
    if (OnMouseEnter)
        OnMouseEnter();
    NotifySiblings(this, QzNoticeMouseEnter, 0);
}

void TQZCustomCalendar::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    // No further move events come once the pointer is outside, so the hot frame has to be removed
    // here.
    SetHot(NoPart, TQZCalendarDate::NoCell);
    if (OnMouseLeave)
        OnMouseLeave();
    NotifySiblings(this, QzNoticeMouseLeave, 0);
}

void TQZCustomCalendar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::FontChange: {
        // The calendar keeps its face and size whatever font it is given.
        const QFont fixed = calendarFont(font());
        // setFont sends another FontChange. In that nested call the font already matches, so it
        // updates the size and the spinner, and this outer call has nothing left to do.
        if (fixed != font()) {
            setFont(fixed);
            return;
        }
        UpdateSize();
        if (m_yearSpin)
            m_yearSpin->setFont(bold(font()));
        break;
    }
    case QEvent::PaletteChange:
        // DayColor uses this stored copy, which would go stale if it were not refreshed with the
        // palette.
        m_dayColor = palette().color(QPalette::WindowText);
        update();
        break;
    case QEvent::EnabledChange:
        update();
        NotifySiblings(this, QzNoticeEnabled, isEnabled() ? 1 : 0);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------- painting

const QImage &TQZCustomCalendar::TodayImage()
{
    // Loaded once and shared by all calendars. The resources have to be registered before the path
    // can be opened; if loading fails the image is null, which the painting code checks.
    static const QImage image = [] {
        initCalendarResources();
        return QImage(QStringLiteral(":/qz/calendar/today.png"));
    }();
    return image;
}

// The first matching rule decides: a disabled calendar has one colour for all days, then come days
// of other months, and last the shown month. The latter two have a separate weekend colour.
QColor TQZCustomCalendar::DayColor(int cell) const
{
    if (!isEnabled())
        return palette().color(QPalette::Disabled, QPalette::WindowText);
    const bool weekEnd = m_weekEnds & WeekDayBit(m_date.CellWeekDay(cell));
    if (m_date.CellState(cell) != 0)
        return weekEnd ? m_colors.InactiveWeekEnd() : m_colors.Inactive();
    return weekEnd ? m_colors.WeekEnd() : m_dayColor;
}

void TQZCustomCalendar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QPalette pal = palette();
    // The background goes first because everything else is painted over it.
    p.fillRect(rect(), pal.color(QPalette::Button));
    if (m_bevel == bsRaised || m_bevel == bsLowered)
        DrawEdge(p, rect(), m_bevel == bsLowered, pal);
    PaintTitle(p);
    PaintDays(p);
    if (m_options.testFlag(coShowTodayBtn))
        PaintToday(p);
}

void TQZCustomCalendar::PaintTitle(QPainter &p)
{
    const QPalette pal = palette();
    p.setFont(bold(font()));
    p.setPen(m_colors.Titles());
    p.drawText(m_layout.Title(), Qt::AlignCenter | Qt::TextSingleLine, TitleText());

    // Arrows: filled triangles in the title colour with a light edge.
    const int h = m_layout.rowHeight;
    // A row of 19 gives half = 4: the triangle is 8 pixels wide from tip to base, and its base
    // reaches 7 pixels above and below the centre. The minimum of 2 keeps it visible with tiny
    // fonts.
    const int half = std::max(2, h / 4);
    for (const Part part : {PrevArrowPart, NextArrowPart}) {
        const QRect r = part == PrevArrowPart ? m_layout.PrevArrow() : m_layout.NextArrow();
        const QPoint c = r.center();
        QPolygon tri;
        if (part == PrevArrowPart)
            tri << QPoint(c.x() - half, c.y()) << QPoint(c.x() + half, c.y() - half * 2 + 1)
                << QPoint(c.x() + half, c.y() + half * 2 - 1);
        else
            tri << QPoint(c.x() + half, c.y()) << QPoint(c.x() - half, c.y() - half * 2 + 1)
                << QPoint(c.x() - half, c.y() + half * 2 - 1);
        p.setPen(Qt::NoPen);
        p.setBrush(m_colors.Titles());
        p.drawPolygon(tri);
        p.setPen(pal.color(QPalette::Light));
        // Points 1 and 2 are the ends of the upright base, the side away from the tip.
        p.drawLine(tri.at(1), tri.at(2));
    }
    p.setBrush(Qt::NoBrush);

    // Hot and pressed parts of the title.
    auto partRect = [this](Part part) {
        switch (part) {
        case PrevArrowPart:
            return m_layout.PrevArrow();
        case NextArrowPart:
            return m_layout.NextArrow();
        case MonthPart:
            // Without popups a press on the month or the year does nothing, so the empty rectangle
            // keeps them from being framed as hot.
            return m_options.testFlag(coShowPopups) ? MonthPartRect() : QRect();
        case YearPart:
            return m_options.testFlag(coShowPopups) ? YearPartRect() : QRect();
        case TodayPart:
            return m_layout.TodayButton();
        default:
            return QRect();
        }
    };
    // A pressed part takes precedence over a hot one. If the pointer has been dragged off it,
    // neither frame is drawn, which shows that a release would do nothing.
    if (m_pressedPart != NoPart && m_pressedPart != DaysPart) {
        if (m_pressedDown)
            DrawEdge(p, partRect(m_pressedPart), true, pal);
    } else if (m_hotPart != NoPart && m_hotPart != DaysPart) {
        const QRect r = partRect(m_hotPart);
        if (!r.isEmpty())
            DrawEdge(p, r, false, pal);
    }

    // Weekday names and the etched line under them.
    for (int column = 0; column < 7; ++column) {
        p.setPen(m_colors.Titles());
        // The names are read from the weekdays of the first seven cells, so they follow the chosen
        // beginning of the week by themselves.
        p.drawText(m_layout.WeekDayCell(column), Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine,
                   TQZCalendarDate::DayName(m_date.CellWeekDay(column + 1)));
    }
    // With a row of 19 the weekday names end at y = 39 and the days begin at 44; the dark line at
    // 41 and the light one at 42 fall in between.
    const int lineY = 2 * h + 3;
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(4, lineY, width() - 5, lineY);
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(4, lineY + 1, width() - 5, lineY + 1);
}

void TQZCustomCalendar::PaintDays(QPainter &p)
{
    const QPalette pal = palette();
    const QFont normal = font();
    const QFont strong = bold(font());
    // During a drag the day under the pointer stands in for the selected one.
    const int selected = m_dragCell != TQZCalendarDate::NoCell ? m_dragCell : m_date.SelectedCell();

    if (m_options.testFlag(coShowWeeks)) {
        p.setFont(normal);
        p.setPen(m_colors.Titles());
        for (int row = 0; row < 6; ++row)
            p.drawText(m_layout.WeekNumberCell(row), Qt::AlignCenter, QString::number(m_date.WeekNumber(row)));
    }
    for (int cell = 1; cell <= TQZCalendarDate::CellCount; ++cell) {
        const QRect r = m_layout.Cell(cell);
        if (m_date.CellState(cell) != 0 && !m_options.testFlag(coFullDisplay))
            continue;
        const QString text = QString::number(m_date.DayOfCell(cell));
        QColor color = DayColor(cell);
        if (cell == selected) {
            p.setFont(strong);
            if (m_selectStyle == ssFrame) {
                DrawEdge(p, r, false, pal);
            } else if (m_selectStyle == ssOval) {
                // Saving and restoring confines the smoothing, pen and brush to the oval; the bold
                // font was set before and stays for the number.
                p.save();
                p.setRenderHint(QPainter::Antialiasing);
                p.setPen(Qt::NoPen);
                p.setBrush(m_colors.Select());
                p.drawEllipse(r.adjusted(1, 1, -1, -1));
                p.restore();
                // The number lies on the filled oval, so white replaces whatever DayColor chose.
                color = Qt::white;
            }
        } else {
            p.setFont(normal);
            if (cell == m_hotCell && m_hilight == hsFrame && m_pressedPart == NoPart)
                DrawFrame3D(p, r, pal.color(QPalette::Dark), pal.color(QPalette::Dark));
        }
        // Today's picture is stretched to the cell and drawn after the selection mark but before
        // the number, which therefore stays on top.
        if (cell == m_date.TodayCell() && m_options.testFlag(coShowToday) && !TodayImage().isNull())
            p.drawImage(r, TodayImage());
        p.setPen(color);
        p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
}

void TQZCustomCalendar::PaintToday(QPainter &p)
{
    const QRect r = m_layout.TodayButton();
    const QImage &image = TodayImage();
    int x = r.left() + 4;
    if (!image.isNull()) {
        // The picture is fitted into a box two button heights wide. With a button 21 pixels high
        // the box is 42 by 17, so a 32 by 16 picture becomes 34 by 17 and the date text starts at
        // x = 8 + 34 + 4 = 46. Without a picture the text begins at the left margin.
        const QSize s = image.size().scaled(r.height() * 2, r.height() - 4, Qt::KeepAspectRatio);
        p.drawImage(QRect(QPoint(x, r.center().y() - s.height() / 2), s), image);
        x += s.width() + 4;
    }
    p.setFont(bold(font()));
    p.setPen(m_colors.Titles());
    p.drawText(QRect(x, r.top(), r.right() - x, r.height()), Qt::AlignVCenter | Qt::AlignLeft,
               dateText(m_date.Today()));
}

} // namespace qz
