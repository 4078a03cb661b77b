/*
 * Keeps a calendar date as three numbers and, for a month calendar, the 42-cell grid around it.
 * The setters and steps all end in SetDateTime(), which stores the numbers and calls the virtual
 * Change() only when they differ. The calendar's Change() brings the grid, the selected cell and
 * the rebuild flag up to date before the base version runs OnChange, so a handler reads cells that
 * fit the new date. Constructors fill the fields without Change(), which is why the calendar's
 * constructor builds the first grid itself.
 */
#include "framework/controls/QzDate.h"

#include "framework/controls/QzFormUtils.h"
#include "platform/Clock.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace qz {

namespace {

// The order of day, month and year in a date format: the first of the
// letters D, M or Y decides (0 day, 1 month, 2 year first).
int dateOrderOf(const QString &format)
{
    for (const QChar c : format) {
        switch (c.toUpper().unicode()) {
        case 'D':
            return 0;
        case 'M':
            return 1;
        case 'Y':
            return 2;
        default:
            break;
        }
    }
    // A format with none of the three letters counts as year first.
    return 2;
}

// Day number 0 of the old platform; dates on or before it are "no date".
const QDate &dayZero()
{
    static const QDate d(1899, 12, 30);
    return d;
}

// A fixed locale, so the names do not follow the user's system settings.
const QLocale &chinese()
{
    static const QLocale l(QLocale::Chinese, QLocale::China);
    return l;
}

int positiveMod(int a, int n)
{
    const int r = a % n;
    return r < 0 ? r + n : r;
}

} // namespace

// ---------------------------------------------------------------- TqzDate

TqzDate::TqzDate(const QDate &initial)
    : m_order(dateOrderOf(processDateFormats().shortDate))
{
    if (initial.isValid() && initial > dayZero()) {
        m_year = quint16(initial.year());
        m_month = quint16(initial.month());
        m_day = quint16(initial.day());
    }
}

bool TqzDate::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int TqzDate::DaysInMonth(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // Such a month has 0 days; SetDMY() then cuts the day to 0 or less, which gives "no date".
    if (month < 1 || month > 12)
        return 0;
    return lengths[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
}

QDate TqzDate::AsDateTime() const
{
    if (m_year == 0 || m_month < 1 || m_month > 12 || m_day < 1 || m_day > 31)
        return {};
    return QDate(m_year, m_month, m_day); // invalid when the three do not form a date
}

void TqzDate::SetDateTime(const QDate &date)
{
    quint16 y = 0, m = 0, d = 0;
    // The fields hold 16 bits: a year above 65535 becomes "no date" instead of wrapping round.
    if (date.isValid() && date > dayZero() && date.year() <= 0xFFFF) {
        y = quint16(date.year());
        m = quint16(date.month());
        d = quint16(date.day());
    }
    // A handler that sets the same date again stops here, so OnChange does not call itself without
    // end.
    if (y == m_year && m == m_month && d == m_day)
        return;
    m_year = y;
    m_month = m;
    m_day = d;
    Change();
}

void TqzDate::SetDMY(int year, int month, int day)
{
    if (month == 0) {
        month = 12;
        --year;
    } else if (month == 13) {
        month = 1;
        ++year;
    }
    // Setting the year 2009 on 29 February 2008 gives 28 February. On an empty date the day stays
    // 0, so SetYear() or SetMonth() alone cannot make a date.
    day = std::min(day, DaysInMonth(year, month));
    SetDateTime(year > 0 ? QDate(year, month, day) : QDate());
}

void TqzDate::SetYear(int year)
{
    if (year != m_year)
        SetDMY(year, m_month, m_day);
}

void TqzDate::SetMonth(int month)
{
    if (month != m_month)
        SetDMY(m_year, month, m_day);
}

void TqzDate::Shift(int days, int months, int years, bool carry)
{
    if (IsEmpty())
        return; // no date to step from
    int y = m_year;
    // Both % and / keep the sign: 13 months back from January 2008 gives month 0 and year 2007,
    // which the wrap below turns into December 2006.
    int m = m_month + months % 12;
    y += years + months / 12;
    if (m < 1) {
        m += 12;
        --y;
    } else if (m > 12) {
        m -= 12;
        ++y;
    }
    auto stepBack = [&] {
        if (--m < 1) {
            m = 12;
            --y;
        }
    };
    auto stepForward = [&] {
        if (++m > 12) {
            m = 1;
            ++y;
        }
    };
    int d = m_day + days;
    // A day of 0 or less borrows the length of the month before: 3 March 2008 less 7 days is -4,
    // and February's 29 makes it 25 February.
    while (d <= 0) {
        stepBack();
        d += DaysInMonth(y, m);
    }
    // 30 January plus 7 days is 37, more than 31, so it carries to 6 February.
    if (carry) {
        while (d > DaysInMonth(y, m)) {
            d -= DaysInMonth(y, m);
            stepForward();
        }
    } else {
        d = std::min(d, DaysInMonth(y, m));
    }
    SetDateTime(y > 0 ? QDate(y, m, d) : QDate());
}

QString TqzDate::AsText() const
{
    if (IsEmpty())
        return {};
    int a = m_year, b = m_month, c = m_day;
    if (m_order == 0) {
        a = m_day;
        c = m_year;
    } else if (m_order == 1) {
        a = m_month;
        b = m_day;
        c = m_year;
    }
    // The separator is read at each call, while the order was fixed at construction. 3 January
    // 2008 reads 3-1-2008 with the day first and 1-3-2008 with the month first.
    const QChar sep = processDateFormats().dateSeparator;
    return QStringLiteral("%1%2%3%4%5").arg(a).arg(sep).arg(b).arg(sep).arg(c);
}

void TqzDate::Change()
{
    if (OnChange)
        OnChange();
}

// -------------------------------------------------------- TQZCalendarDate

TQZCalendarDate::TQZCalendarDate(const QDate &initial)
    : TqzDate(initial)
{
    Rebuild();
}

// Moves the columns and not the date, so OnChange does not run.
void TQZCalendarDate::SetBeginingOfWeek(TWeekDay day)
{
    if (day == m_firstDay)
        return;
    m_firstDay = day;
    Rebuild();
}

int TQZCalendarDate::FirstCellFor(int qtWeekdayOfFirst, TWeekDay beginingOfWeek)
{
    // Sunday = 1 .. Saturday = 7, as the old platform counted. The modulo is
    // taken non-negative, so a month whose 1st falls on a Sunday starts in
    // the last column, not in a cell 0 left of the grid.
    const int dayOfWeek = qtWeekdayOfFirst % 7 + 1;
    // With Monday first, a 1st on a Tuesday gives 3 - 0 - 2 = 1, so cell 2; on a Sunday it gives 1
    // - 0 - 2 = -1, taken as 6, so cell 7.
    return positiveMod(dayOfWeek - int(beginingOfWeek) - 2, 7) + 1;
}

// Without a date the last grid stays in place. For January 2008 with Monday first, the 1st is in
// cell 2 and the 31st in cell 32; cell 1 shows 31 December and cell 33 shows 1 February.
void TQZCalendarDate::BuildGrid()
{
    const QDate date = AsDateTime();
    if (!date.isValid())
        return;
    const int y = date.year();
    const int m = date.month();
    const QDate first(y, m, 1);
    const int length = DaysInMonth(y, m);
    const QDate prev = first.addMonths(-1);
    const int prevLength = DaysInMonth(prev.year(), prev.month());

    m_gridYear = y;
    m_gridMonth = m;
    m_firstCell = FirstCellFor(first.dayOfWeek(), m_firstDay);
    m_lastCell = m_firstCell + length - 1;
    for (int cell = 1; cell <= CellCount; ++cell) {
        int day;
        if (cell < m_firstCell)
            day = prevLength - (m_firstCell - 1 - cell);
        else if (cell <= m_lastCell)
            day = cell - m_firstCell + 1;
        else
            day = cell - m_lastCell;
        m_days[cell - 1] = day;
    }
    // CellOfDate() counts from this date, so it must be set before today's cell is looked up.
    m_cell1 = first.addDays(1 - m_firstCell);

    // Week numbers count 7-day rows from 1 January of the first cell's year;
    // they are not ISO weeks.
    int running = int(QDate(m_cell1.year(), 1, 1).daysTo(m_cell1));
    // Rounded to the nearest row: 3 days after 1 January is still week 1, 4 days is week 2.
    int week = int(std::nearbyint(running / 7.0)) + 1;
    m_weeks[0] = week;
    for (int row = 1; row < 6; ++row) {
        running += 7;
        ++week;
        // Starts the count again in the new year: a grid from 31 December 2007 has 364 days and
        // week 53; the next row reaches 371, so it becomes week 1 with 6 days.
        if (running > 365) {
            week = 1;
            running -= 365;
        }
        m_weeks[row] = week;
    }
    m_todayCell = CellOfDate(Today());
}

// Does not run OnChange and leaves GridRebuilt() as it was.
void TQZCalendarDate::Rebuild()
{
    BuildGrid();
    m_selected = CellOfDate(AsDateTime());
}

int TQZCalendarDate::CellOfDate(const QDate &date) const
{
    if (!date.isValid() || !m_cell1.isValid())
        return NoCell;
    const qint64 cell = m_cell1.daysTo(date) + 1;
    return cell >= 1 && cell <= CellCount ? int(cell) : NoCell;
}

int TQZCalendarDate::CellState(int cell) const
{
    if (cell < m_firstCell)
        return -1;
    return cell > m_lastCell ? 1 : 0;
}

TWeekDay TQZCalendarDate::CellWeekDay(int cell) const
{
    // Adding 6 takes one day off without going below 0, so cell 1 falls on the first day of the
    // week.
    return TWeekDay((cell % 7 + int(m_firstDay) + 6) % 7);
}

void TQZCalendarDate::SelectCell(int cell)
{
    if (m_selected == NoCell || cell < 1 || cell > CellCount)
        return;
    // Cells are one day apart, so the distance in cells is the number of days, also into the
    // neighbouring months.
    AddDays(cell - m_selected);
}

void TQZCalendarDate::SetToday(const QDate &today)
{
    // An invalid date brings back the clock's day.
    m_today = today;
    m_todayCell = CellOfDate(Today());
}

QDate TQZCalendarDate::Today() const
{
    return m_today.isValid() ? m_today : Clock::today();
}

void TQZCalendarDate::Change()
{
    const QDate date = AsDateTime();
    bool rebuild = false;
    if (m_forceRebuild) {
        rebuild = true;
        m_forceRebuild = false;
    } else if (date.isValid()) {
        // With KeepGrid the date may move into the grey cells of a neighbouring month while the
        // grid stands still.
        rebuild = m_keepGrid ? CellOfDate(date) == NoCell
                             : (date.year() != m_gridYear || date.month() != m_gridMonth);
    }
    // The grid comes first because the selected cell is counted from its first date.
    if (rebuild)
        BuildGrid();
    m_rebuilt = rebuild;
    m_selected = CellOfDate(date);
    TqzDate::Change();
}

QString TQZCalendarDate::MonthName(int month)
{
    return chinese().monthName(month, QLocale::LongFormat);
}

QString TQZCalendarDate::ShortMonthName(int month)
{
    return chinese().monthName(month, QLocale::ShortFormat);
}

QString TQZCalendarDate::DayName(TWeekDay day)
{
    // The long names are "星期一" .. "星期日"; the calendar shows only the
    // last character, the name of the day proper.
    const QString name = chinese().dayName(int(day) + 1, QLocale::LongFormat);
    return name.right(1);
}

} // namespace qz
