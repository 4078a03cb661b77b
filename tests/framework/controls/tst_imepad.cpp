#include "framework/controls/widgets/QzImePad.h"
#include "framework/controls/widgets/QzImePadLink.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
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
    void gridPadFollowsTheCellEditor_data();
    void gridPadFollowsTheCellEditor();
    void gridPadGoesWithItsGrid();
};

void TestImePad::padStaysOnTheScreen_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<QPoint>("expected");

    // A 150 x 190 pad under a 22-pixel field on a 1024 x 768 screen.
    QTest::newRow("room below") << QPoint(100, 300) << QPoint(100, 300);
    QTest::newRow("just fits at the bottom") << QPoint(100, 578) << QPoint(100, 578);
    QTest::newRow("above the field near the bottom") << QPoint(100, 700) << QPoint(100, 488);
    QTest::newRow("left at the right edge") << QPoint(950, 300) << QPoint(874, 300);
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
    QCOMPARE(pad.width(), QFontMetrics(pad.font()).horizontalAdvance(QStringLiteral("机油滤清器总成")) + 50);
    QCOMPARE(pad.height(), 190);
    QCOMPARE(pad.pos(), field.mapToGlobal(QPoint(0, 22)));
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
    QTest::mouseMove(&pad, QPoint(20, 65)); // row 65 div 20
    QTRY_COMPARE(pad.HighlightedRow(), 3);
    QTest::mouseMove(&pad, QPoint(20, 175)); // the eighth and last row shown
    QTRY_COMPARE(pad.ItemIndex(), 8);
    QTest::mouseMove(&pad, QPoint(20, 5)); // over the caption: none
    QTRY_COMPARE(pad.ItemIndex(), 0);
    QTest::mouseMove(&pad, QPoint(20, 45));
    QTRY_COMPARE(pad.ItemIndex(), 2);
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
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("机油"));
    QVERIFY(next->hasFocus());
    QVERIFY(!pad->isVisible()); // leaving the field puts the pad away
}

void TestImePad::gridPadFollowsTheCellEditor_data()
{
    QTest::addColumn<int>("pressedRow"); // pad row the mouse presses, 0 the caption
    QTest::addColumn<QList<int>>("asked");
    QTest::addColumn<QString>("taken");

    QTest::newRow("second candidate") << 2 << QList<int>{2} << "J002";
    QTest::newRow("caption: no candidate") << 0 << QList<int>{} << "";
}

// The grid's side, as its cell editor drives the pad: key-ups fill and show
// it, a press on it takes the candidate's code.
void TestImePad::gridPadFollowsTheCellEditor()
{
    QFETCH(int, pressedRow);
    QFETCH(QList<int>, asked);
    QFETCH(QString, taken);
    QWidget grid;
    auto *editor = new QLineEdit(&grid);
    auto *other = new QLineEdit(&grid);
    auto *layout = new QVBoxLayout(&grid);
    layout->addWidget(editor);
    layout->addWidget(other);
    TQzIMEPadLink link(&grid);
    QStringList typed;
    link.OnTextChange = [&](const QString &text, TQzIMEPad *&pad) {
        typed << text;
        QVERIFY(pad->Items().isEmpty()); // emptied before each filling
        if (text.startsWith(QLatin1String("JY")))
            pad->Items() << QStringLiteral("机油") << QStringLiteral("机油滤清器");
    };
    QList<int> askedFor;
    link.OnImeCode = [&](int index, QString &code) {
        askedFor << index;
        code = QStringLiteral("J%1").arg(index, 3, 10, QLatin1Char('0'));
    };
    QStringList takenCodes;
    link.OnTakeCode = [&](const QString &code) {
        takenCodes << code;
        editor->setText(code);
    };
    grid.show();
    QVERIFY(QTest::qWaitForWindowActive(&grid));
    editor->setFocus();

    QKeyEvent left(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    QVERIFY(!link.KeyReleased(editor, &left, QStringLiteral("J")));
    QKeyEvent j(QEvent::KeyRelease, Qt::Key_J, Qt::NoModifier, QStringLiteral("J"));
    QVERIFY(link.KeyReleased(editor, &j, QStringLiteral("J")));
    QVERIFY(!link.Pad()->isVisible()); // no candidates yet
    QKeyEvent y(QEvent::KeyRelease, Qt::Key_Y, Qt::NoModifier, QStringLiteral("Y"));
    QVERIFY(link.KeyReleased(editor, &y, QStringLiteral("JY")));
    QKeyEvent pad1(QEvent::KeyRelease, Qt::Key_1, Qt::KeypadModifier, QStringLiteral("1"));
    QVERIFY(TQzIMEPadLink::IsCodeKey(&pad1));
    QCOMPARE(typed, (QStringList{"J", "JY"}));
    TQzIMEPad *pad = link.Pad();
    QVERIFY(pad->isVisible());
    QCOMPARE(pad->EditControl(), editor);
    QCOMPARE(pad->pos(), editor->mapToGlobal(QPoint(0, editor->height())));
    QCOMPARE(link.ChosenIndex(), 1); // Enter would take the first candidate
    QCOMPARE(link.ChosenCode(), QStringLiteral("J001"));
    askedFor.clear();

    other->setFocus();
    const QPoint at(20, pressedRow * TQzIMEPad::RowHeight + 5);
    QMouseEvent move(QEvent::MouseMove, at, pad->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(pad, &move);
    QCOMPARE(pad->HighlightedRow(), pressedRow);
    QTest::mousePress(pad, Qt::LeftButton, {}, at);
    QVERIFY(!pad->isVisible());
    QCOMPARE(askedFor, asked);
    QCOMPARE(takenCodes, QStringList{taken});
    QCOMPARE(editor->text(), taken);
    QVERIFY(pad->Items().isEmpty());
    QVERIFY(editor->hasFocus());
    QCOMPARE(link.ChosenIndex(), 0);
}

void TestImePad::gridPadGoesWithItsGrid()
{
    auto *grid = new QWidget;
    auto *link = new TQzIMEPadLink(grid);
    QPointer<TQzIMEPad> pad = link->Pad();
    QVERIFY(pad);
    delete grid;
    QVERIFY(!pad);
}

QTEST_MAIN(TestImePad)
#include "tst_imepad.moc"
