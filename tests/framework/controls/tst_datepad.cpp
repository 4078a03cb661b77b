/*
 * Tests a pop-up calendar that is shared by the date fields of a program, using a small host
 * window that connects it to a line edit. The host saves the edit's text, hands the edit to the
 * pad and sets three callbacks: browsing writes an unpadded date, accepting writes a padded one,
 * and cancelling restores the saved text. Keys, clicks, the year spinner and the month menu are
 * then played against the open pad. Because one pad serves successive callers, its date carries
 * over between openings, and tests that need a known start pass one. The remaining tests check
 * layout arithmetic and painting on calendars of their own.
 */
#include "framework/controls/widgets/QzDatePad.h"
#include "platform/Clock.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

using namespace qz;

namespace {

// A window with a date field wired to the shared pad the way the flat edit
// wires it: the edit shows the browsed date while the pad is open, accept
// writes the zero-padded date, cancel brings the saved text back.
class DateHost : public QWidget {
public:
    DateHost()
    {
        auto *layout = new QVBoxLayout(this);
        edit = new QLineEdit(this);
        layout->addWidget(edit);
        resize(200, 60);
        show();
        activateWindow();
        edit->setFocus();
    }

    // Opens the shared pad for this host's edit. Without a valid date the pad keeps whatever date
    // it had last, which opensOnItsOwnDateAndEscapeRestores and outlivesItsCaller rely on.
    TQZDatePad *Open(const QDate &padDate = QDate())
    {
        // Has to be taken before browsing starts, since OnValueChange overwrites the edit.
        saved = edit->text();
        TQZDatePad *pad = TQZDatePad::Shared();
        if (padDate.isValid())
            pad->Date().SetDateTime(padDate);
        pad->SetCaller(edit);
        QLineEdit *e = edit;
        // The callbacks hold plain pointers to the edit and this host, so the pad must drop them
        // when the caller is destroyed; outlivesItsCaller checks that.
        pad->OnAccept = [e, pad] { e->setText(pad->AcceptedText()); };
        pad->OnCancel = [e, this] { e->setText(saved); };
        pad->OnValueChange = [e, pad] { e->setText(pad->BrowseText()); };
        pad->ShowAt(-3, edit->height());
        return pad;
    }

    QLineEdit *edit = nullptr;
    QString saved;
};

// Gives the point to click for a cell, in the calendar's own coordinates.
QPoint cellCentre(const TQZCustomCalendar *cal, int cell)
{
    return cal->Layout().Cell(cell).center();
}

// Cells are numbered from 1. June 2008 starts in cell 7, so day 15 is in cell 7 + 15 - 1 = 21.
int cellOfDay(const TQZCalendarDate &date, int day)
{
    return date.FirstCell() + day - 1;
}

} // namespace

class TestDatePad : public QObject {
    Q_OBJECT
private slots:
    void cleanup();
    void browseThenAccept();
    void opensOnItsOwnDateAndEscapeRestores();
    void keys_data();
    void keys();
    void rightArrowOverTheYearRebuildsTheTitle();
    void clickOnADayAccepts();
    void clickAfterTheLastDayDoesNothing();
    void dragOffAcceptsThePreviousSelection();
    void dragOffWithCancelIfOutChangesNothing();
    void arrowsStepMonthsAndYears();
    void yearSpinnerTakesTheYear();
    void yearSpinnerEscapeClosesThePad();
    void monthMenuChoosesAMonth();
    void placedUnderTheEdit();
    void layoutFromFontMetrics();
    void everyCellMapsBack();
    void sundayMonthPaintsTheFirstInTheLastColumn();
    void outlivesItsCaller();
};

// Qt Test calls this after each test and data row. The pad outlives them, so one left open would
// still be showing when the next begins.
void TestDatePad::cleanup()
{
    if (TQZDatePad *pad = TQZDatePad::Shared(); pad->isVisible())
        pad->Cancel();
}

void TestDatePad::browseThenAccept()
{
    DateHost host;
    host.edit->setText("2007-05-05");
    TQZDatePad *pad = host.Open(QDate(2008, 1, 2));
    QTest::keyClick(pad, Qt::Key_Right);
    // Browsed dates have no leading zeros; the accepted one below has them.
    QCOMPARE(host.edit->text(), QStringLiteral("2008-1-3"));
    QTest::keyClick(pad, Qt::Key_Return);
    QCOMPARE(host.edit->text(), QStringLiteral("2008-01-03"));
    QVERIFY(!pad->isVisible());
    QTRY_VERIFY(host.edit->hasFocus());
}

void TestDatePad::opensOnItsOwnDateAndEscapeRestores()
{
    DateHost host;
    host.edit->setText("2001-02-03");
    TQZDatePad *pad = host.Open(QDate(2010, 6, 15));
    QCOMPARE(pad->Date().AsDateTime(), QDate(2010, 6, 15)); // not the edit's date
    QCOMPARE(host.edit->text(), QStringLiteral("2001-02-03"));
    QTest::keyClick(pad, Qt::Key_Down);
    QCOMPARE(host.edit->text(), QStringLiteral("2010-6-22"));
    QTest::keyClick(pad, Qt::Key_Escape);
    QCOMPARE(host.edit->text(), QStringLiteral("2001-02-03"));
    QVERIFY(!pad->isVisible());

    // Reopened, it shows the date it showed last.
    host.Open();
    // Escape gave the edit its text back but left the pad's own date at the browsed 22 June.
    QCOMPARE(pad->Date().AsDateTime(), QDate(2010, 6, 22));
}

void TestDatePad::keys_data()
{
    QTest::addColumn<QDate>("start");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<bool>("ctrl");
    QTest::addColumn<QDate>("expected");

    QTest::newRow("Page Down from 31 January") << QDate(2008, 1, 31) << QList<int>{Qt::Key_PageDown} << false
                                               << QDate(2008, 2, 29);
    // The second step starts from the shortened day: 31 January, 29 February, then 29 March. The
    // original 31 isn't remembered.
    QTest::newRow("and again") << QDate(2008, 1, 31) << QList<int>{Qt::Key_PageDown, Qt::Key_PageDown} << false
                               << QDate(2008, 3, 29);
    QTest::newRow("Page Up") << QDate(2008, 3, 31) << QList<int>{Qt::Key_PageUp} << false << QDate(2008, 2, 29);
    // 2009 has no 29 February, so a year's step also shortens the day, to the 28th.
    QTest::newRow("Ctrl+Page Down is a year") << QDate(2008, 2, 29) << QList<int>{Qt::Key_PageDown} << true
                                              << QDate(2009, 2, 28);
    QTest::newRow("Ctrl+Page Up is a year") << QDate(2008, 5, 5) << QList<int>{Qt::Key_PageUp} << true
                                            << QDate(2007, 5, 5);
    QTest::newRow("Left") << QDate(2008, 3, 1) << QList<int>{Qt::Key_Left} << false << QDate(2008, 2, 29);
    // Up goes back seven days, here across the leap day: 5 March less 7 is 27 February.
    QTest::newRow("Up") << QDate(2008, 3, 5) << QList<int>{Qt::Key_Up} << false << QDate(2008, 2, 27);
    QTest::newRow("Home is today") << QDate(2001, 1, 1) << QList<int>{Qt::Key_Home} << false
                                   << QDate(2030, 7, 14);
}

void TestDatePad::keys()
{
    QFETCH(QDate, start);
    QFETCH(QList<int>, keys);
    QFETCH(bool, ctrl);
    QFETCH(QDate, expected);

    // Replaces the current date while it is in scope, so the Home row has a fixed result.
    const FixedClock clock(QDate(2030, 7, 14)); // "today" of the Home key
    DateHost host;
    TQZDatePad *pad = host.Open(start);
    for (int key : keys)
        QTest::keyClick(pad, Qt::Key(key), ctrl ? Qt::ControlModifier : Qt::NoModifier);
    QCOMPARE(pad->Date().AsDateTime(), expected);
    QCOMPARE(host.edit->text(), pad->BrowseText());
    QVERIFY(pad->isVisible());
}

void TestDatePad::rightArrowOverTheYearRebuildsTheTitle()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 12, 31));
    QVERIFY(pad->TitleText().contains(QStringLiteral("2008")));
    QTest::keyClick(pad, Qt::Key_Right);
    QCOMPARE(pad->Date().AsDateTime(), QDate(2009, 1, 1));
    QVERIFY(pad->Date().GridRebuilt());
    QVERIFY(pad->TitleText().contains(QStringLiteral("2009")));
    // Both spellings of January are accepted, as the month name can differ with the system's
    // locale data.
    QVERIFY(pad->TitleText().contains(QStringLiteral("一月")) || pad->TitleText().contains(QStringLiteral("1月")));
}

void TestDatePad::clickOnADayAccepts()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 6, 10));
    // Press and release in the same cell select the day, accept it and close the pad, with no
    // separate confirmation.
    QTest::mouseClick(pad, Qt::LeftButton, {}, cellCentre(pad, cellOfDay(pad->Date(), 15)));
    QCOMPARE(host.edit->text(), QStringLiteral("2008-06-15"));
    QVERIFY(!pad->isVisible());
}

void TestDatePad::clickAfterTheLastDayDoesNothing()
{
    DateHost host;
    host.edit->setText("x");
    TQZDatePad *pad = host.Open(QDate(2008, 6, 10));
    // June's 30 days start in cell 7 and end in 7 + 30 - 1 = 36, so cell 38 would be the second
    // day of July.
    QCOMPARE(pad->Date().LastCell(), 36);
    QTest::mouseClick(pad, Qt::LeftButton, {}, cellCentre(pad, 38)); // 2 July, not drawn
    QCOMPARE(pad->Date().AsDateTime(), QDate(2008, 6, 10));
    QVERIFY(pad->isVisible());
    QCOMPARE(host.edit->text(), QStringLiteral("x"));
}

void TestDatePad::dragOffAcceptsThePreviousSelection()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 6, 10));
    QTest::mousePress(pad, Qt::LeftButton, {}, cellCentre(pad, cellOfDay(pad->Date(), 20)));
    // The point (2, 2) lies in the margin, outside the grid. Releasing there abandons day 20, but
    // still accepts the selection held before the press and closes the pad.
    QTest::mouseMove(pad, QPoint(2, 2));
    QTest::mouseRelease(pad, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(pad->Date().AsDateTime(), QDate(2008, 6, 10));
    QCOMPARE(host.edit->text(), QStringLiteral("2008-06-10"));
    QVERIFY(!pad->isVisible());
}

void TestDatePad::dragOffWithCancelIfOutChangesNothing()
{
    TQZCustomCalendar cal;
    // With coCancelIfOut the same drag accepts nothing; the counter stays at 0 and the date is
    // unchanged.
    cal.SetOptions(coShowPopups | coCancelIfOut);
    cal.Date().SetDateTime(QDate(2008, 6, 10));
    int accepts = 0;
    cal.OnAccept = [&] { ++accepts; };
    QTest::mousePress(&cal, Qt::LeftButton, {}, cellCentre(&cal, cellOfDay(cal.Date(), 20)));
    QTest::mouseRelease(&cal, Qt::LeftButton, {}, QPoint(2, 2));
    QCOMPARE(accepts, 0);
    QCOMPARE(cal.Date().AsDateTime(), QDate(2008, 6, 10));
}

void TestDatePad::arrowsStepMonthsAndYears()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 3, 31));
    // The arrow positions can be taken once and reused, because the layout follows font and
    // options, not the month shown.
    const QPoint prev = pad->Layout().PrevArrow().center();
    const QPoint next = pad->Layout().NextArrow().center();
    QTest::mouseClick(pad, Qt::LeftButton, {}, prev);
    QCOMPARE(pad->Date().AsDateTime(), QDate(2008, 2, 29));
    // Ctrl turns the month arrow into a year's step, and 29 February becomes the 28th.
    QTest::mouseClick(pad, Qt::LeftButton, Qt::ControlModifier, next);
    QCOMPARE(pad->Date().AsDateTime(), QDate(2009, 2, 28));
    // Pressed on an arrow and released elsewhere: nothing.
    QTest::mousePress(pad, Qt::LeftButton, {}, next);
    QTest::mouseRelease(pad, Qt::LeftButton, {}, prev);
    QCOMPARE(pad->Date().AsDateTime(), QDate(2009, 2, 28));
    QVERIFY(pad->isVisible());
}

void TestDatePad::yearSpinnerTakesTheYear()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 2, 29));
    QTest::mouseClick(pad, Qt::LeftButton, {}, pad->YearPartRect().center());
    TQzYearSpin *spin = pad->YearSpin();
    QVERIFY(spin && spin->isVisible());
    QCOMPARE(spin->value(), 2008);
    // Digits are ignored, so the year can change only through steps such as the arrow keys.
    QTest::keyClicks(spin, "1999"); // nothing can be typed
    QCOMPARE(spin->value(), 2008);
    QTest::keyClick(spin, Qt::Key_Up);
    QCOMPARE(spin->value(), 2009);
    QTest::keyClick(spin, Qt::Key_Return);
    QVERIFY(!spin->isVisible());
    // Return closes the spinner alone. Its year is applied to the pad's date, where 29 February
    // 2009 becomes the 28th.
    QCOMPARE(pad->Date().AsDateTime(), QDate(2009, 2, 28));
    QVERIFY(pad->isVisible());

    // A press on the pad while the spinner shows also takes the year.
    QTest::mouseClick(pad, Qt::LeftButton, {}, pad->YearPartRect().center());
    QTest::keyClick(spin, Qt::Key_Down);
    // This point is left of the first column near the bottom edge, so the press takes the
    // spinner's year without also picking a day. The date goes back to 2008 but stays on the 28th,
    // since the 29th was lost in the earlier step.
    QTest::mouseClick(pad, Qt::LeftButton, {}, QPoint(3, pad->height() - 3));
    QVERIFY(!spin->isVisible());
    QCOMPARE(pad->Date().AsDateTime(), QDate(2008, 2, 28));
}

void TestDatePad::yearSpinnerEscapeClosesThePad()
{
    DateHost host;
    host.edit->setText("2000-01-01");
    TQZDatePad *pad = host.Open(QDate(2008, 2, 29));
    QTest::keyClick(pad, Qt::Key_Right);
    QCOMPARE(host.edit->text(), QStringLiteral("2008-3-1"));
    QTest::mouseClick(pad, Qt::LeftButton, {}, pad->YearPartRect().center());
    // Escape in the spinner cancels the whole pad, so the edit returns to the text it had before
    // opening, not to the date browsed in between.
    QTest::keyClick(pad->YearSpin(), Qt::Key_Escape);
    QVERIFY(!pad->isVisible());
    QCOMPARE(host.edit->text(), QStringLiteral("2000-01-01"));
}

void TestDatePad::monthMenuChoosesAMonth()
{
    DateHost host;
    TQZDatePad *pad = host.Open(QDate(2008, 1, 31));
    QTest::mouseClick(pad, Qt::LeftButton, {}, pad->MonthPartRect().center());
    QMenu *menu = pad->MonthMenu();
    QVERIFY(menu);
    QCOMPARE(menu->actions().size(), 12);
    // Actions count from 0 and MonthName from 1, so the action at index 1 is February.
    QCOMPARE(menu->actions().at(1)->text(), TQZCalendarDate::MonthName(2));
    QTRY_VERIFY(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(pad->Date().AsDateTime(), QDate(2008, 2, 29));
    QVERIFY(pad->Date().GridRebuilt());
    // The menu's choice is browsing, not accepting: 31 January is shortened to the 29th and the
    // text has no zero padding.
    QCOMPARE(host.edit->text(), QStringLiteral("2008-2-29"));
    QVERIFY(pad->isVisible()); // choosing a month leaves the pad open
}

void TestDatePad::placedUnderTheEdit()
{
    DateHost host;
    TQZDatePad *pad = host.Open();
    // Uses the same offset as Open passes to ShowAt; the pad ends up one pixel further right and
    // down.
    const QPoint corner = host.edit->mapToGlobal(QPoint(-3, host.edit->height()));
    QCOMPARE(pad->pos(), corner + QPoint(1, 1));
}

void TestDatePad::layoutFromFontMetrics()
{
    // U = 6 x 1.4 = 8.4 -> 8; H = (16 + 2) x 1.2 = 21.6 -> 22.
    const TQZCalendarLayout plain = TQZCalendarLayout::Make(6, 16, coShowPopups);
    QCOMPARE(plain.unit, 8);
    QCOMPARE(plain.rowHeight, 22);
    // Seven columns of 3 units make 21 units, or 24 pixels a column. Eight rows are two above the
    // grid and six weeks. The extra 12 gives 180 by 188 pixels.
    QCOMPARE(QSize(plain.width, plain.height), QSize(21 * 8 + 12, 22 * 8 + 12));
    QCOMPARE(plain.Cell(1), QRect(4, 2 * 22 + 6, 24, 22));
    // Cell 9 is the second column of the second week: left 4 + 24 = 28, top 3 x 22 + 6 = 72.
    QCOMPARE(plain.Cell(9), QRect(4 + 24, 3 * 22 + 6, 24, 22));

    const TQZCalendarLayout full = TQZCalendarLayout::Make(6, 16, coShowWeeks | coShowTodayBtn);
    // Week numbers add 4 units of width and push the first column right to 36; the today button
    // adds a ninth row. That gives 212 by 210 pixels.
    QCOMPARE(QSize(full.width, full.height), QSize(25 * 8 + 12, 22 * 9 + 12));
    QCOMPARE(full.Cell(1).left(), 4 * 8 + 4);

    TQZCustomCalendar cal;
    QCOMPARE(cal.size(), QSize(cal.Layout().width, cal.Layout().height));
}

void TestDatePad::everyCellMapsBack()
{
    const TQZCalendarLayout l = TQZCalendarLayout::Make(7, 15, coShowWeeks);
    // Testing both corners catches an error of one pixel at either edge, since a QRect's
    // bottomRight is the last pixel inside it. Neighbouring cells therefore must not overlap.
    for (int cell = 1; cell <= TQZCalendarDate::CellCount; ++cell) {
        const QRect r = l.Cell(cell);
        QCOMPARE(l.CellAt(r.topLeft()), cell);
        QCOMPARE(l.CellAt(r.bottomRight()), cell);
    }
    // One pixel left of cell 1 is the week number column, and one pixel below cell 42 is under the
    // last week; neither may count as a day.
    QCOMPARE(l.CellAt(l.Cell(1).topLeft() - QPoint(1, 0)), int(TQZCalendarDate::NoCell));
    QCOMPARE(l.CellAt(l.Cell(42).bottomRight() + QPoint(0, 1)), int(TQZCalendarDate::NoCell));
}

// June 2008 begins on a Sunday: with Monday first, the 1st is in the last
// column of the first row, and the six cells before it stay empty.
void TestDatePad::sundayMonthPaintsTheFirstInTheLastColumn()
{
    TQZCustomCalendar cal;
    // The selected 10 June is in cell 16, away from the cells inspected below, so its highlight
    // can't pass for a painted day.
    cal.Date().SetDateTime(QDate(2008, 6, 10));
    QImage image(cal.size(), QImage::Format_RGB32);
    cal.render(&image);
    const QColor face = cal.palette().color(QPalette::Button);

    // True if a pixel in the cell differs from the button face. A border of two pixels is skipped,
    // so ink at the cell's edge doesn't count.
    auto inked = [&](int cell) {
        const QRect r = cal.Layout().Cell(cell).adjusted(2, 2, -2, -2);
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (image.pixelColor(x, y) != face)
                    return true;
        return false;
    };
    for (int cell = 1; cell <= 6; ++cell)
        QVERIFY2(!inked(cell), qPrintable(QStringLiteral("cell %1 painted").arg(cell)));
    QVERIFY(inked(7));  // 1 June
    QVERIFY(inked(36)); // 30 June
    // The cell after 30 June stays empty, as days of the next month are not drawn.
    QVERIFY(!inked(37));
}

void TestDatePad::outlivesItsCaller()
{
    TQZDatePad *pad = nullptr;
    {
        // Held by pointer in an inner block so that the host and its edit are destroyed while the
        // pad is still open.
        auto host = std::make_unique<DateHost>();
        pad = host->Open(QDate(2008, 1, 1));
        QTest::keyClick(pad, Qt::Key_Right);
    } // the window closes under the open pad
    QPointer<TQZDatePad> guard(pad);
    QVERIFY(guard);
    QVERIFY(!pad->isVisible());
    QVERIFY(!pad->Caller());
    // Any callback left set would write through a pointer to the destroyed edit the next time the
    // pad is used.
    QVERIFY(!pad->OnAccept && !pad->OnCancel && !pad->OnValueChange);
    QCOMPARE(TQZDatePad::Shared(), pad);

    DateHost next;
    // Opened without a date, the pad still holds 2 January from the Right key above, and Return
    // writes that into the new host's edit.
    QCOMPARE(next.Open(), pad);
    QTest::keyClick(pad, Qt::Key_Return);
    QCOMPARE(next.edit->text(), QStringLiteral("2008-01-02"));
}

QTEST_MAIN(TestDatePad)
#include "tst_datepad.moc"
