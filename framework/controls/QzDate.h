#pragma once

#include "platform/Clock.h"

#include <QDate>
#include <QString>
#include <array>
#include <functional>

namespace qz {

// Days of the week in the calendar's order (Monday first).
enum TWeekDay : quint8 { Mon, Tue, Wed, Thu, Fri, Sat, Sun };

// A set of week days, one bit per day (bit Mon = 1).
using TWeekEnds = quint8;
constexpr TWeekEnds WeekDayBit(TWeekDay d) { return TWeekEnds(1u << d); }

// A calendar date as year, month and day (0, 0, 0 is "no date"), with the
// steps the drop-down calendar takes. Every change that alters the date runs
// OnChange once.
class TqzDate {
public:
    explicit TqzDate(const QDate &initial = Clock::today());
    virtual ~TqzDate() = default;
    TqzDate(const TqzDate &) = delete;
    TqzDate &operator=(const TqzDate &) = delete;

    int Year() const { return m_year; }
    int Month() const { return m_month; }
    int Day() const { return m_day; }
    bool IsEmpty() const { return !AsDateTime().isValid(); }

    // The date; invalid when the three numbers do not form a date.
    QDate AsDateTime() const;
    // Takes an invalid date, or one on or before 30 December 1899 (day
    // number 0 of the old platform), as "no date".
    void SetDateTime(const QDate &date);
    // Month 0 is December of the year before, 13 January of the year after;
    // the day is cut to the month's length.
    void SetDMY(int year, int month, int day);
    void SetYear(int year);
    void SetMonth(int month);

    // Steps. Next day and next week carry into the following months; the
    // others cut the day to the target month (31 Jan + 1 month = 29 Feb in
    // a leap year).
    void PrevDay() { Shift(-1, 0, 0, false); }
    void NextDay() { Shift(1, 0, 0, true); }
    void PrevWeek() { Shift(-7, 0, 0, false); }
    void NextWeek() { Shift(7, 0, 0, true); }
    void PrevMonth() { Shift(0, -1, 0, false); }
    void NextMonth() { Shift(0, 1, 0, false); }
    void PrevYear() { Shift(0, 0, -1, false); }
    void NextYear() { Shift(0, 0, 1, false); }
    void AddDays(int days) { Shift(days, 0, 0, true); }

    // The numbers without leading zeros, joined by the process's date
    // separator in the order of its short date format ("2008-1-3"); empty
    // for no date.
    QString AsText() const;
    // 0 day first, 1 month first, 2 year first: the order of the process's
    // short date format when this object was made.
    int DateOrder() const { return m_order; }

    std::function<void()> OnChange;

    static bool IsLeapYear(int year);
    static int DaysInMonth(int year, int month);

protected:
    // Runs after every change of the date.
    virtual void Change();
    void Shift(int days, int months, int years, bool carry);

private:
    quint16 m_year = 0;
    quint16 m_month = 0;
    quint16 m_day = 0;
    int m_order = 2;
};

// The date of a month calendar: a grid of 6 weeks of 7 days (cells 1 to 42)
// around the date's month, week numbers and the cells of today and of the
// selected date. The grid follows the date: it is rebuilt when the date
// leaves the month it shows (or, with KeepGrid, only when the date leaves
// the 42 cells).
class TQZCalendarDate : public TqzDate {
public:
    static constexpr int CellCount = 42;
    static constexpr int NoCell = 255;

    explicit TQZCalendarDate(const QDate &initial = Clock::today());

    TWeekDay BeginingOfWeek() const { return m_firstDay; }
    void SetBeginingOfWeek(TWeekDay day);

    // Day number shown in cell 1..42.
    int DayOfCell(int cell) const { return m_days[cell - 1]; }
    QDate DateOfCell(int cell) const { return m_cell1.addDays(cell - 1); }
    QDate FirstCellDate() const { return m_cell1; }
    int FirstCell() const { return m_firstCell; }  // cell of the 1st of the month
    int LastCell() const { return m_lastCell; }    // cell of the month's last day
    int WeekNumber(int row) const { return m_weeks[row]; } // rows 0..5
    int TodayCell() const { return m_todayCell; }          // NoCell when not shown
    int SelectedCell() const { return m_selected; }        // NoCell when not shown
    // -1 before the month, 0 inside, 1 after.
    int CellState(int cell) const;
    TWeekDay CellWeekDay(int cell) const;
    // Moves the date by the distance from the selected cell to `cell`.
    void SelectCell(int cell);

    bool GridRebuilt() const { return m_rebuilt; }
    bool KeepGrid() const { return m_keepGrid; }
    void SetKeepGrid(bool keep) { m_keepGrid = keep; }
    // The next change rebuilds the grid whatever the date.
    void ForceRebuild() { m_forceRebuild = true; }
    // Rebuilds the grid for the current date now.
    void Rebuild();

    // The day taken as today (the real day unless set, for tests).
    void SetToday(const QDate &today);
    QDate Today() const;

    // Position (1 to 7) of the 1st of the month in the first row, for a
    // 1st falling on `weekdayOfFirst` (Qt's numbering, Monday 1 .. Sunday 7).
    static int FirstCellFor(int qtWeekdayOfFirst, TWeekDay beginingOfWeek);

    // Long month names (1..12) and one-character day names, as the
    // Chinese calendar shows them.
    static QString MonthName(int month);
    static QString ShortMonthName(int month);
    static QString DayName(TWeekDay day);

protected:
    void Change() override;

private:
    int CellOfDate(const QDate &date) const;
    void BuildGrid();

    TWeekDay m_firstDay = Mon;
    std::array<int, CellCount> m_days{};
    std::array<int, 6> m_weeks{};
    QDate m_cell1;
    int m_gridYear = 0;
    int m_gridMonth = 0;
    int m_firstCell = 1;
    int m_lastCell = 1;
    int m_todayCell = NoCell;
    int m_selected = NoCell;
    bool m_rebuilt = false;
    bool m_keepGrid = false;
    bool m_forceRebuild = false;
    QDate m_today;
};

} // namespace qz
