/*
 * Tests the pixel buffer TEffectBmp and the button that fades between two pictures, tQZGifButton.
 * The buffer tests check row length, rounding and padding bytes directly. The button tests send
 * enter, leave and mouse events, step the fade by calling FadeTick themselves instead of waiting,
 * and read the result from a grab of the surrounding window.
 */
#include "framework/controls/widgets/QzEffectBmp.h"
#include "framework/controls/widgets/QzGifButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

using namespace qz;

namespace {

QImage solid(int w, int h, const QColor &c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A white picture with a coloured square in the middle.
QImage framed(const QColor &c)
{
    // The white border includes the bottom-left pixel, whose colour the transparency test relies
    // on. The square covers pixels 3 to 6 both ways, so (5, 5) is inside it and (1, 1) is not.
    QImage img = solid(10, 10, Qt::white);
    // The painter is a temporary that ends with this statement, so it has let go of the image
    // before the return.
    QPainter(&img).fillRect(QRect(3, 3, 4, 4), c);
    return img;
}

// Sends the event directly, so the real mouse pointer neither matters nor moves.
void enter(QWidget *w)
{
    const QPointF pos(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent e(pos, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QApplication::sendEvent(w, &e);
}

// Steps the fade to its end and returns the number of steps. The limit of 100 keeps a fade that
// never finishes from hanging the test.
int runFade(tQZGifButton &b)
{
    int ticks = 0;
    while (b.IsFading() && ticks < 100) {
        b.FadeTick();
        ++ticks;
    }
    return ticks;
}

// A green window with one button at (20, 20).
struct Desk {
    Desk()
    {
        window.resize(160, 160);
        // The green background is what shows through wherever the button paints nothing, which
        // tells transparent from opaque.
        window.setAutoFillBackground(true);
        QPalette pal = window.palette();
        pal.setColor(QPalette::Window, Qt::green);
        window.setPalette(pal);
        button = new tQZGifButton(&window);
        button->move(20, 20);
        window.show();
    }
    // Takes button coordinates and adds the button's offset of 20. It grabs the window and not the
    // button, so the parent behind a transparent button is in the picture.
    QColor at(int x, int y) { return window.grab().toImage().pixelColor(20 + x, 20 + y); }

    QWidget window;
    tQZGifButton *button = nullptr;
};

} // namespace

class TestGifButton : public QObject {
    Q_OBJECT
private slots:
    void rowLength_data();
    void rowLength();
    void blend_data();
    void blend();
    void buffersOfDifferentSizesAreNotBlended();
    void fadeEndsExactly();
    void fadeStepIsPainted();
    void releaseOutsideDoesNotClick();
    void downGlyphWhilePressed();
    void emptyActiveGlyphShowsOnlyTheBackground_data();
    void emptyActiveGlyphShowsOnlyTheBackground();
    void glyphsTransparentShowTheParent();
    void largerActiveGlyphIsCut();
};

// Rows hold 3 bytes for each pixel and are padded to a multiple of 4. Adding width % 4 achieves
// this because 3w + w is 4w: a width of 5 gives 15 + 1 = 16.
void TestGifButton::rowLength_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rowLength");
    QTest::newRow("1") << 1 << 4;
    QTest::newRow("2") << 2 << 8;
    QTest::newRow("3") << 3 << 12;
    QTest::newRow("4") << 4 << 12;
    QTest::newRow("5") << 5 << 16;
}

void TestGifButton::rowLength()
{
    QFETCH(int, width);
    QFETCH(int, rowLength);
    TEffectBmp bmp(width, 3);
    QCOMPARE(bmp.RowLength(), width * 3 + width % 4);
    QCOMPARE(bmp.RowLength(), rowLength);
    QCOMPARE(bmp.Size(), 3 * rowLength);
}

// Halves go to the even neighbour: 0 and 255 give 127.5 and so 128, while 0 and 253 give 126.5 and
// so 126. Values of t outside 0 to 1 are clamped.
void TestGifButton::blend_data()
{
    QTest::addColumn<int>("own");
    QTest::addColumn<int>("other");
    QTest::addColumn<double>("t");
    QTest::addColumn<int>("expected");
    QTest::newRow("half way, .5 to even up") << 0 << 255 << 0.5 << 128;
    QTest::newRow("half way, .5 to even down") << 0 << 253 << 0.5 << 126;
    QTest::newRow("quarter") << 100 << 200 << 0.25 << 125;
    QTest::newRow("t below 0 keeps own") << 10 << 20 << -1.0 << 10;
    QTest::newRow("t above 1 takes other") << 10 << 20 << 2.0 << 20;
}

void TestGifButton::blend()
{
    QFETCH(int, own);
    QFETCH(int, other);
    QFETCH(double, t);
    QFETCH(int, expected);

    // Three pixels wide, so the rows carry padding bytes that must stay.
    TEffectBmp a(solid(3, 2, QColor(own, own, own)));
    // Green is 0 here while red and blue share one value, so a mix-up of the colour bytes would
    // show.
    TEffectBmp b(solid(3, 2, QColor(other, 0, other)));
    // Three pixels fill bytes 0 to 8 of a 12 byte row, which makes byte 9 the first one after the
    // picture.
    a.ScanLine(0)[9] = 77; // a padding byte
    a.BlendToward(b, t);
    // The green target is 0, so only the own share remains: 100 at t = 0.25 gives 75.
    const int greenExpected = int(std::nearbyint((1 - std::clamp(t, 0.0, 1.0)) * own));
    for (int row = 0; row < 2; ++row) {
        const uchar *p = a.ScanLine(row);
        for (int x = 0; x < 3; ++x) {
            QCOMPARE(int(p[3 * x]), expected);     // blue
            QCOMPARE(int(p[3 * x + 1]), greenExpected);
            QCOMPARE(int(p[3 * x + 2]), expected); // red
        }
    }
    QCOMPARE(int(a.ScanLine(0)[9]), 77);
}

// Blends fully toward a buffer one pixel wider. The sizes must be compared before any byte is
// touched, since the rows differ in length.
void TestGifButton::buffersOfDifferentSizesAreNotBlended()
{
    TEffectBmp a(solid(4, 4, Qt::red));
    const QImage before = a.Image();
    a.BlendToward(TEffectBmp(solid(5, 4, Qt::blue)), 1.0);
    QCOMPARE(a.Image(), before);
}

void TestGifButton::fadeEndsExactly()
{
    tQZGifButton b;
    QCOMPARE(b.size(), QSize(100, 100));
    QCOMPARE(b.Interval(), 100);
    enter(&b);
    QVERIFY(b.IsFading());
    b.FadeTick();
    QCOMPARE(b.FadePosition(), 0.1);
    // Adding 0.1 ten times in doubles gives slightly less than 1, so one extra step may be needed
    // before the position is set to its end value.
    QVERIFY(runFade(b) <= 11);
    QCOMPARE(b.FadePosition(), 1.0); // exactly, though 0.1 steps do not add up to it

    leave(&b);
    QVERIFY(b.IsFading());
    QVERIFY(runFade(b) <= 12);
    QCOMPARE(b.FadePosition(), 0.0);
}

// Half-way through the fade the button shows the blend of both pictures.
void TestGifButton::fadeStepIsPainted()
{
    Desk desk;
    desk.button->SetUpGlyph(solid(10, 10, Qt::red));
    desk.button->SetActiveGlyph(solid(10, 10, Qt::blue));
    QCOMPARE(desk.at(5, 5), QColor(Qt::red));
    enter(desk.button);
    for (int i = 0; i < 5; ++i)
        desk.button->FadeTick();
    QCOMPARE(desk.button->FadePosition(), 0.5);
    // At 0.5 red falls and blue rises to 127.5, which both round to 128.
    QCOMPARE(desk.at(5, 5), QColor(128, 0, 128));
    runFade(*desk.button);
    QCOMPARE(desk.at(5, 5), QColor(Qt::blue));
}

// The click needs press and release inside the button. It is 100 wide by default, so x = 150 is
// outside, and moving there also ends the hover.
void TestGifButton::releaseOutsideDoesNotClick()
{
    Desk desk;
    QSignalSpy clicks(desk.button, &tQZGifButton::clicked);
    QTest::mousePress(desk.button, Qt::LeftButton, {}, QPoint(50, 50));
    QTest::mouseMove(desk.button, QPoint(150, 50));
    QVERIFY(!desk.button->IsHovered());
    QTest::mouseRelease(desk.button, Qt::LeftButton, {}, QPoint(150, 50));
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!desk.button->IsPressed());

    QTest::mouseClick(desk.button, Qt::LeftButton, {}, QPoint(50, 50));
    QCOMPARE(clicks.count(), 1);
}

// Pressing in the middle of a fade stops it and shows the third picture. The release goes straight
// to the active picture at position 1 instead of resuming the fade.
void TestGifButton::downGlyphWhilePressed()
{
    Desk desk;
    desk.button->SetUpGlyph(solid(10, 10, Qt::red));
    desk.button->SetActiveGlyph(solid(10, 10, Qt::blue));
    desk.button->SetDownGlyph(solid(10, 10, Qt::yellow));
    enter(desk.button);
    QTest::mousePress(desk.button, Qt::LeftButton, {}, QPoint(5, 5));
    QVERIFY(!desk.button->IsFading());
    QCOMPARE(desk.at(5, 5), QColor(Qt::yellow));
    QTest::mouseRelease(desk.button, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(desk.button->FadePosition(), 1.0);
    QCOMPARE(desk.at(5, 5), QColor(Qt::blue));
}

void TestGifButton::emptyActiveGlyphShowsOnlyTheBackground_data()
{
    QTest::addColumn<bool>("transparent");
    QTest::addColumn<QColor>("shown");
    QTest::newRow("transparent: the parent") << true << QColor(Qt::green);
    QTest::newRow("opaque: the button's colour") << false << QColor(Qt::white);
}

// Sets only the up picture. Without an active one the button paints no picture at all, so red must
// not appear even at (5, 5).
void TestGifButton::emptyActiveGlyphShowsOnlyTheBackground()
{
    QFETCH(bool, transparent);
    QFETCH(QColor, shown);
    Desk desk;
    desk.button->SetColor(Qt::white);
    desk.button->SetTransparent(transparent);
    desk.button->SetUpGlyph(solid(10, 10, Qt::red));
    QCOMPARE(desk.at(5, 5), shown);
    QCOMPARE(desk.at(50, 50), shown);
}

void TestGifButton::glyphsTransparentShowTheParent()
{
    Desk desk;
    desk.button->SetTransparent(true);
    desk.button->SetGlyphsTransparent(true);
    desk.button->SetUpGlyph(framed(Qt::red));
    desk.button->SetActiveGlyph(framed(Qt::blue));
    QCOMPARE(desk.at(1, 1), QColor(Qt::green)); // white, the bottom-left colour
    QCOMPARE(desk.at(5, 5), QColor(Qt::red));
    // Lies beyond the 10 by 10 picture, so it checks the button's own background separately from
    // the colour made transparent in the picture.
    QCOMPARE(desk.at(50, 50), QColor(Qt::green));
    enter(desk.button);
    runFade(*desk.button);
    QCOMPARE(desk.at(1, 1), QColor(Qt::green));
    QCOMPARE(desk.at(5, 5), QColor(Qt::blue));
}

// The drawn area keeps the size of the up picture. Of the 20 by 20 active picture, (5, 5) is shown
// while (15, 15) falls outside and keeps the button's colour.
void TestGifButton::largerActiveGlyphIsCut()
{
    Desk desk;
    desk.button->SetColor(Qt::white);
    desk.button->SetUpGlyph(solid(10, 10, Qt::red));
    desk.button->SetActiveGlyph(solid(20, 20, Qt::blue));
    enter(desk.button);
    runFade(*desk.button);
    QCOMPARE(desk.at(5, 5), QColor(Qt::blue));
    QCOMPARE(desk.at(15, 15), QColor(Qt::white));
}

QTEST_MAIN(TestGifButton)
#include "tst_gifbutton.moc"
