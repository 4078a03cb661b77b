/*
 * Checks the candidate pad that pops up under an input field: where it is placed, how wide it
 * gets, how the mouse picks from it and how an edit drives it. The placement cases call
 * ImePadPosition with plain numbers and need no window; the others show real widgets. Item numbers
 * count from 1, and 0 means that nothing is highlighted. In the last case the edit's two callbacks
 * fill the pad while the user types and supply the chosen text on Return.
 */
#include "framework/controls/widgets/QzImePad.h"

#include <QApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace qz;

class TestImePad : public QObject {
    Q_OBJECT

private slots:
    void padStaysOnTheScreen_data();
    void padStaysOnTheScreen();
    void widthFollowsTheCandidates();
    void mouseHighlightsAndAPressPicks();
    void editFillsThePadAndTakesTheCode();
};

void TestImePad::padStaysOnTheScreen_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("expected");

    // A 150 x 190 pad under a 22-pixel field on a 1024 x 768 screen.
    QTest::newRow("room below") << QPoint(100, 300) << QPoint(100, 300);
    // 578 + 190 = 768, so touching the screen's bottom edge still counts as fitting.
    QTest::newRow("just fits at the bottom") << QPoint(100, 578) << QPoint(100, 578);
    // 700 + 190 passes 768, so the pad moves above the field: 700 - 22 - 190 = 488. The point
    // passed in is the field's lower edge, which is why the field height is subtracted too.
    QTest::newRow("above the field near the bottom") << QPoint(100, 700) << QPoint(100, 488);
    QTest::newRow("left at the right edge") << QPoint(950, 300) << QPoint(874, 300);
    // Each axis is corrected on its own: 1024 - 150 = 874 and 760 - 22 - 190 = 548.
    QTest::newRow("both") << QPoint(1000, 760) << QPoint(874, 548);
}

void TestImePad::padStaysOnTheScreen()
{
    QFETCH(QPoint, at);
    QFETCH(QPoint, expected);
    QCOMPARE(ImePadPosition(at, QSize(150, 190), 22, QRect(0, 0, 1024, 768)), expected);
}

void TestImePad::widthFollowsTheCandidates()
{
    QWidget field;
    field.resize(120, 22);
    field.show();
    TQzIMEPad pad;
    pad.SetEditControl(&field);
    pad.ShowAt(0, field.height());
    QVERIFY(!pad.isVisible()); // nothing to offer
    pad.Items() << QStringLiteral("机油") << QStringLiteral("机油滤清器总成");
    pad.ShowAt(0, field.height());
    QVERIFY(pad.isVisible());
    // The longest candidate sets the width, plus 50 pixels; the height stays at 190.
    QCOMPARE(pad.width(), QFontMetrics(pad.font()).horizontalAdvance(QStringLiteral("机油滤清器总成")) + 50);
    QCOMPARE(pad.height(), 190);
    QCOMPARE(pad.pos(), field.mapToGlobal(QPoint(0, 22)));
    // The pad must take neither activation nor focus, or further typing would no longer reach the
    // field.
    QVERIFY(!pad.isActiveWindow() && field.window()->focusWidget() != &pad);
}

void TestImePad::mouseHighlightsAndAPressPicks()
{
    TQzIMEPad pad;
    for (int i = 1; i <= 10; ++i)
        pad.Items() << QStringLiteral("名称%1").arg(i);
    QCOMPARE(pad.ItemIndex(), 1);
    QCOMPARE(pad.Candidate(), QStringLiteral("名称1"));
    pad.show();
    QSignalSpy picked(&pad, &TQzIMEPad::picked);
    // Rows are 20 pixels high and row 0 is the caption, so y = 65 gives item 3. QTRY_COMPARE keeps
    // the event loop running until the move has been handled.
    QTest::mouseMove(&pad, QPoint(20, 65)); // row 65 div 20
    QTRY_COMPARE(pad.HighlightedRow(), 3);
    QTest::mouseMove(&pad, QPoint(20, 175)); // the eighth and last row shown
    QTRY_COMPARE(pad.ItemIndex(), 8);
    QTest::mouseMove(&pad, QPoint(20, 5)); // over the caption: none
    QTRY_COMPARE(pad.ItemIndex(), 0);
    QTest::mouseMove(&pad, QPoint(20, 45));
    QTRY_COMPARE(pad.ItemIndex(), 2);
    // The press alone picks, without a release: it hides the pad and reports item 2 through the
    // signal.
    QTest::mousePress(&pad, Qt::LeftButton, {}, QPoint(20, 45));
    QVERIFY(!pad.isVisible());
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().first().toInt(), 2);
    pad.Clear();
    QCOMPARE(pad.ItemIndex(), 0);
}

void TestImePad::editFillsThePadAndTakesTheCode()
{
    QWidget window;
    auto *edit = new TQZEdit(&window);
    auto *next = new TQZEdit(&window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(edit);
    layout->addWidget(next);
    edit->setImePadVisible(true);
    const QStringList names{QStringLiteral("机油"), QStringLiteral("机油滤清器")};
    // After "J" the list is left empty; "JY" fills it.
    edit->setOnImeTextChange([&](TQZCustomEdit &, const QString &text, QzCandidatePad *&pad) {
        auto *ime = qobject_cast<TQzIMEPad *>(pad);
        QVERIFY(ime);
        ime->Clear();
        ime->SetCaption(QStringLiteral("拼音"));
        if (text.startsWith(QLatin1String("JY")))
            ime->Items() = names;
    });
    edit->setOnImeCode([&](TQZCustomEdit &, const QString &) {
        auto *ime = qobject_cast<TQzIMEPad *>(ExistingCandidatePad());
        return ime ? ime->Candidate() : QString();
    });
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    edit->setFocus();
    QTest::keyClicks(edit, QStringLiteral("JY"));
    auto *pad = qobject_cast<TQzIMEPad *>(ExistingCandidatePad());
    QVERIFY(pad && pad->isVisible());
    QCOMPARE(pad->EditControl(), edit);
    QCOMPARE(pad->Items(), names);
    // Return takes the first candidate through the second callback and moves the focus on. The pad
    // is hidden but not deleted, so the pointer stays usable below.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("机油"));
    QVERIFY(next->hasFocus());
    QVERIFY(!pad->isVisible()); // leaving the field puts the pad away
}

QTEST_MAIN(TestImePad)
#include "tst_imepad.moc"
