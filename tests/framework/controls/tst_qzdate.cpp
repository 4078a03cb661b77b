/*
 * Checks the date value behind the calendar and the 42-cell month grid built on it. The first half
 * steps and sets a TqzDate and compares the result, including cut days, carried months, empty
 * dates and change notices. The second half builds a TQZCalendarDate, whose cells count from 1 in
 * six rows of seven, and checks which date each cell shows. The date and the grid move together:
 * changing the date may rebuild the grid, and selecting a cell changes the date.
 */
#include "framework/controls/QzDate.h"

#include <QTest>

using namespace qz;

class TestQzDate : public QObject {
    Q_OBJECT
private slots:
    void steps_data();
    void steps();
    void setDMY_data();
    void setDMY();
    void textAndEmptyDate();
    void changeRunsOncePerChange();

    void grid_data();
    void grid();
    void firstCellNeverLeavesTheGrid();
    void weekNumbers_data();
    void weekNumbers();
    void todayAndSelectedCells();
    void rebuildFollowsTheMonth();
    void keepGridRebuildsOnlyOutsideTheCells();
    void weekDayOfCell();
    void names();
};

// ------------------------------------------------------------------ dates

void TestQzDate::steps_data()
{
    // "step" names the method that steps() calls. "count" is the number of repeats, except for
    // AddDays, where it is the signed number of days passed in a single call.
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QString>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("31 Jan + month cuts to 29 Feb") << QDate(2008, 1, 31) << "NextMonth" << 1 << QDate(2008, 2, 29);
    // Each step starts from the date already cut: 31 January becomes 29 February, then 29 March.
    // The original 31 is not remembered.
    QTest::newRow("then again keeps the 29th") << QDate(2008, 1, 31) << "NextMonth" << 2 << QDate(2008, 3, 29);
    QTest::newRow("31 Mar - month") << QDate(2008, 3, 31) << "PrevMonth" << 1 << QDate(2008, 2, 29);
    QTest::newRow("month back over the year") << QDate(2008, 1, 15) << "PrevMonth" << 1 << QDate(2007, 12, 15);
    QTest::newRow("month on over the year") << QDate(2008, 12, 15) << "NextMonth" << 1 << QDate(2009, 1, 15);
    QTest::newRow("29 Feb + year") << QDate(2008, 2, 29) << "NextYear" << 1 << QDate(2009, 2, 28);
    QTest::newRow("29 Feb - year") << QDate(2000, 2, 29) << "PrevYear" << 1 << QDate(1999, 2, 28);
    QTest::newRow("next day over the year") << QDate(2008, 12, 31) << "NextDay" << 1 << QDate(2009, 1, 1);
    QTest::newRow("previous day over the year") << QDate(2008, 1, 1) << "PrevDay" << 1 << QDate(2007, 12, 31);
    QTest::newRow("previous day into leap Feb") << QDate(2008, 3, 1) << "PrevDay" << 1 << QDate(2008, 2, 29);
    // Century years are leap years only when divisible by 400, which separates 1900 from 2000.
    QTest::newRow("1900 is no leap year") << QDate(1900, 2, 28) << "NextDay" << 1 << QDate(1900, 3, 1);
    QTest::newRow("2000 is a leap year") << QDate(2000, 2, 28) << "NextDay" << 1 << QDate(2000, 2, 29);
    QTest::newRow("next week carries") << QDate(2008, 2, 26) << "NextWeek" << 1 << QDate(2008, 3, 4);
    QTest::newRow("previous week borrows") << QDate(2008, 3, 5) << "PrevWeek" << 1 << QDate(2008, 2, 27);
    // Ten days back from 10 March is 29 February 2008, another 29 is 31 January, and the last one
    // is 30 January.
    QTest::newRow("add days backwards") << QDate(2008, 3, 10) << "AddDays" << -40 << QDate(2008, 1, 30);
    // 2008 has 366 days, so 400 days from 1 January is 1 January 2009 plus 34, which is 4
    // February.
    QTest::newRow("add days over a year") << QDate(2008, 1, 1) << "AddDays" << 400 << QDate(2009, 2, 4);
}

void TestQzDate::steps()
{
    QFETCH(QDate, start);
    QFETCH(QString, step);
    QFETCH(int, count);
    QFETCH(QDate, expected);

    TqzDate date(start);
    if (step == QLatin1String("AddDays")) {
        date.AddDays(count);
    } else {
        // Repeats single steps on the same object, so the result of one is the start of the next.
        for (int i = 0; i < count; ++i) {
            if (step == QLatin1String("NextMonth"))
                date.NextMonth();
            else if (step == QLatin1String("PrevMonth"))
                date.PrevMonth();
            else if (step == QLatin1String("NextYear"))
                date.NextYear();
            else if (step == QLatin1String("PrevYear"))
                date.PrevYear();
            else if (step == QLatin1String("NextDay"))
                date.NextDay();
            else if (step == QLatin1String("PrevDay"))
                date.PrevDay();
            else if (step == QLatin1String("NextWeek"))
                date.NextWeek();
            else if (step == QLatin1String("PrevWeek"))
                date.PrevWeek();
            else
                QFAIL("unknown step");
        }
    }
    QCOMPARE(date.AsDateTime(), expected);
}

void TestQzDate::setDMY_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("plain") << 2008 << 1 << 3 << QDate(2008, 1, 3);
    // A month just outside 1 to 12 moves into the neighbouring year: month 0 of 2008 is December
    // 2007, month 13 is January 2009.
    QTest::newRow("month 0 is December before") << 2008 << 0 << 31 << QDate(2007, 12, 31);
    QTest::newRow("month 13 is January after") << 2008 << 13 << 31 << QDate(2009, 1, 31);
    QTest::newRow("day cut to the month") << 2009 << 2 << 31 << QDate(2009, 2, 28);
    // Days are handled unevenly: one past the end of the month is cut to the last day, but day 0
    // empties the date.
    QTest::newRow("day 0 is no date") << 2009 << 2 << 0 << QDate();
    QTest::newRow("before day zero is no date") << 1899 << 12 << 30 << QDate();
}

void TestQzDate::setDMY()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(QDate, expected);

    // Starts from a valid date, so an empty result must come from SetDMY() itself. Despite its
    // name the method takes year, month, day in that order.
    TqzDate date(QDate(2001, 6, 6));
    date.SetDMY(year, month, day);
    QCOMPARE(date.AsDateTime(), expected);
    QCOMPARE(date.IsEmpty(), !expected.isValid());
}

void TestQzDate::textAndEmptyDate()
{
    TqzDate date(QDate(2008, 1, 3));
    QCOMPARE(date.DateOrder(), 2);
    // Month and day are written without leading zeros.
    QCOMPARE(date.AsText(), QStringLiteral("2008-1-3"));

    // An invalid QDate is how the date is emptied. The text is then an empty string, and stepping
    // must not bring a date to life.
    date.SetDateTime(QDate());
    QVERIFY(date.IsEmpty());
    QCOMPARE(date.AsText(), QString());
    date.NextDay(); // nothing to step from
    QVERIFY(date.IsEmpty());
}

void TestQzDate::changeRunsOncePerChange()
{
    TqzDate date(QDate(2008, 1, 3));
    int changes = 0;
    date.OnChange = [&] { ++changes; };
    // These three calls set what is already there, so none of them may report a change.
    date.SetDateTime(QDate(2008, 1, 3));
    date.SetYear(2008);
    date.SetMonth(1);
    QCOMPARE(changes, 0);
    date.NextMonth();
    QCOMPARE(changes, 1);
    // Year, month and day all change here, yet one call gives one notice, so a listener does not
    // see a half-changed date.
    date.SetDMY(2010, 5, 5);
    QCOMPARE(changes, 2);
}

// ------------------------------------------------------------------- grid

void TestQzDate::grid_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("firstDay");
    QTest::addColumn<int>("firstCell");
    QTest::addColumn<int>("lastCell");
    QTest::addColumn<QDate>("cell1");

    QTest::newRow("1st on a Monday starts in cell 1") << QDate(2008, 9, 15) << int(Mon) << 1 << 30 << QDate(2008, 9, 1);
    QTest::newRow("1st on a Sunday starts in cell 7") << QDate(2008, 6, 10) << int(Mon) << 7 << 36 << QDate(2008, 5, 26);
    // 1 January 2008 is a Tuesday, so with Monday first it falls in cell 2. The last day is in
    // cell 2 + 31 - 1 = 32, and cell 1 shows 31 December 2007.
    QTest::newRow("1st on a Tuesday") << QDate(2008, 1, 3) << int(Mon) << 2 << 32 << QDate(2007, 12, 31);
    QTest::newRow("February of 28 days from Monday") << QDate(2010, 2, 1) << int(Mon) << 1 << 28 << QDate(2010, 2, 1);
    QTest::newRow("Sunday first, 1st on a Sunday") << QDate(2008, 6, 10) << int(Sun) << 1 << 30 << QDate(2008, 6, 1);
    QTest::newRow("Sunday first, 1st on a Saturday") << QDate(2008, 3, 1) << int(Sun) << 7 << 37 << QDate(2008, 2, 24);
}

void TestQzDate::grid()
{
    QFETCH(QDate, date);
    QFETCH(int, firstDay);
    QFETCH(int, firstCell);
    QFETCH(int, lastCell);
    QFETCH(QDate, cell1);

    TQZCalendarDate cal(date);
    // The week start is changed after construction, so the grid must be laid out again for the
    // same date.
    cal.SetBeginingOfWeek(TWeekDay(firstDay));
    QCOMPARE(cal.FirstCell(), firstCell);
    QCOMPARE(cal.LastCell(), lastCell);
    QCOMPARE(cal.FirstCellDate(), cell1);

    // Every cell shows the day of its date, and its state says which month.
    for (int cell = 1; cell <= TQZCalendarDate::CellCount; ++cell) {
        const QDate d = cal.DateOfCell(cell);
        QCOMPARE(cal.DayOfCell(cell), d.day());
        // -1 marks a day of the month before, 0 the shown month and 1 the month after. Comparing
        // with the date itself is enough, because days of other months lie wholly before or after
        // it.
        const int expectedState = d.month() == date.month() ? 0 : (d < date ? -1 : 1);
        QCOMPARE(cal.CellState(cell), expectedState);
    }
    QCOMPARE(cal.DayOfCell(firstCell), 1);
    // For 10 June 2008 with Monday first, the 1st is in cell 7, so the selection is 7 + 10 - 1 =
    // 16.
    QCOMPARE(cal.SelectedCell(), firstCell + date.day() - 1);
}

void TestQzDate::firstCellNeverLeavesTheGrid()
{
    // Runs all 49 pairs of weekday and week start. qtDay counts as QDate::dayOfWeek() does, from 1
    // for Monday to 7 for Sunday.
    for (int qtDay = 1; qtDay <= 7; ++qtDay) {
        for (int first = Mon; first <= Sun; ++first) {
            const int cell = TQZCalendarDate::FirstCellFor(qtDay, TWeekDay(first));
            QVERIFY2(cell >= 1 && cell <= 7, qPrintable(QStringLiteral("day %1 first %2 -> %3").arg(qtDay).arg(first).arg(cell)));
            // Works back from cell to weekday. With Sunday first (6) and the 1st in cell 7, (6 + 7
            // - 1) % 7 + 1 = 6, a Saturday.
            QCOMPARE(qtDay, (first + cell - 1) % 7 + 1); // the 1st lands in its weekday's column
        }
    }
}

void TestQzDate::weekNumbers_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QList<int>>("weeks");

    // Counted in 7-day rows from 1 January of the first cell's year; a row
    // past day 365 starts again at 1.
    QTest::newRow("January from the last day of the year before") << QDate(2008, 1, 3) << QList<int>{53, 1, 2, 3, 4, 5};
    QTest::newRow("June") << QDate(2008, 6, 10) << QList<int>{22, 23, 24, 25, 26, 27};
    // These are not ISO week numbers. The row starting on 29 December 2008 expects 53, although
    // ISO puts that Monday in week 1 of 2009.
    QTest::newRow("December runs into the new year") << QDate(2008, 12, 1) << QList<int>{49, 50, 51, 52, 53, 1};
}

void TestQzDate::weekNumbers()
{
    QFETCH(QDate, date);
    QFETCH(QList<int>, weeks);
    TQZCalendarDate cal(date);
    QList<int> actual;
    // Rows count from 0, unlike cells, which count from 1.
    for (int row = 0; row < 6; ++row)
        actual << cal.WeekNumber(row);
    QCOMPARE(actual, weeks);
}

void TestQzDate::todayAndSelectedCells()
{
    TQZCalendarDate cal(QDate(2008, 6, 10));
    // Today is passed in, so the result does not depend on the clock of the machine running the
    // test.
    cal.SetToday(QDate(2008, 6, 1));
    QCOMPARE(cal.TodayCell(), 7);
    cal.SetToday(QDate(2008, 5, 25)); // the day before cell 1
    QCOMPARE(cal.TodayCell(), int(TQZCalendarDate::NoCell));
    // Cell 1 shows 26 May, and 41 days later is 6 July, the last date that still has a cell.
    cal.SetToday(QDate(2008, 7, 6)); // cell 42
    QCOMPARE(cal.TodayCell(), 42);

    QCOMPARE(cal.SelectedCell(), 16);
    // 3 June is in the shown month, so the grid stays put and cell 2 below still means 27 May.
    cal.SelectCell(9); // 3 June
    QCOMPARE(cal.AsDateTime(), QDate(2008, 6, 3));
    cal.SelectCell(2); // 27 May: the date moves into the tail of May
    QCOMPARE(cal.AsDateTime(), QDate(2008, 5, 27));
}

void TestQzDate::rebuildFollowsTheMonth()
{
    TQZCalendarDate cal(QDate(2008, 12, 30));
    int changes = 0;
    cal.OnChange = [&] { ++changes; };
    cal.NextDay();
    // GridRebuilt() tells about the latest change: 30 to 31 December stays within the month, so
    // the old cells remain valid.
    QVERIFY(!cal.GridRebuilt());
    cal.NextDay(); // 1 January 2009: a new month, a new grid
    QVERIFY(cal.GridRebuilt());
    QCOMPARE(cal.AsDateTime(), QDate(2009, 1, 1));
    // 1 January 2009 is a Thursday and takes cell 4, so cell 1 lies three days earlier.
    QCOMPARE(cal.FirstCellDate(), QDate(2008, 12, 29));
    QCOMPARE(changes, 2);

    // A forced rebuild is used up by the next change: 2 January rebuilds although the month is the
    // same, 3 January does not.
    cal.ForceRebuild();
    cal.NextDay();
    QVERIFY(cal.GridRebuilt());
    cal.NextDay();
    QVERIFY(!cal.GridRebuilt());
}

void TestQzDate::keepGridRebuildsOnlyOutsideTheCells()
{
    TQZCalendarDate cal(QDate(2008, 1, 31)); // cells 31 Dec 2007 .. 10 Feb 2008
    // With the grid kept, moving to another month does not rebuild as long as the new date has a
    // cell. A view can then move the selection without the days jumping.
    cal.SetKeepGrid(true);
    cal.NextDay();
    QVERIFY(!cal.GridRebuilt());
    QCOMPARE(cal.FirstCellDate(), QDate(2007, 12, 31));
    // 1 February is 32 days after 31 December, which puts it in cell 33 of the January grid.
    QCOMPARE(cal.SelectedCell(), 33);
    // One day past the last cell, so the grid has to be rebuilt around February. The 1st is a
    // Friday in cell 5, which puts 28 January in cell 1.
    cal.SetDateTime(QDate(2008, 2, 11));
    QVERIFY(cal.GridRebuilt());
    QCOMPARE(cal.FirstCellDate(), QDate(2008, 1, 28));
}

void TestQzDate::weekDayOfCell()
{
    TQZCalendarDate cal(QDate(2008, 6, 10));
    QCOMPARE(cal.CellWeekDay(1), Mon);
    QCOMPARE(cal.CellWeekDay(7), Sun);
    QCOMPARE(cal.CellWeekDay(8), Mon);
    cal.SetBeginingOfWeek(Sun);
    QCOMPARE(cal.CellWeekDay(1), Sun);
    QCOMPARE(cal.CellWeekDay(2), Mon);
    // Cell 42 is 41 days after cell 1, and 41 % 7 = 6, so it falls six days after Sunday.
    QCOMPARE(cal.CellWeekDay(42), Sat);
}

void TestQzDate::names()
{
    // Month numbers start at 1. The names are Chinese literals, so the source has to be compiled
    // as UTF-8 for the comparison to hold.
    QCOMPARE(TQZCalendarDate::MonthName(1), QStringLiteral("一月"));
    QCOMPARE(TQZCalendarDate::MonthName(12), QStringLiteral("十二月"));
    QCOMPARE(TQZCalendarDate::DayName(Mon), QStringLiteral("一"));
    QCOMPARE(TQZCalendarDate::DayName(Sun), QStringLiteral("日"));
}

// Dates need no window system, so the test runs on a core application without a display.
QTEST_GUILESS_MAIN(TestQzDate)
#include "tst_qzdate.moc"
