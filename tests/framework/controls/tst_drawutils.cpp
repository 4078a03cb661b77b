/*
 * Checks drawing helpers by painting on small images and reading single pixels, text helpers by
 * comparing them with Qt's own font metrics, and sibling notices with widgets that record what
 * reaches them. Canvases start out red, a colour absent from the test palette and the pictures, so
 * a red pixel means nothing was drawn there. Each painter lives in its own block and has finished
 * before the image is read. Expected values are worked out from rectangles and source pixels, so
 * no reference pictures are needed.
 */
#include "framework/controls/widgets/QzDrawUtils.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QTest>
#include <QWidget>

using namespace qz;

namespace {

// Face, light and dark edge each have a different colour, so a swapped edge shows up in a pixel
// check.
QPalette testPalette()
{
    QPalette pal;
    pal.setColor(QPalette::Button, QColor(192, 192, 192));
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    pal.setColor(QPalette::Base, Qt::white);
    return pal;
}

QImage canvas(int w, int h, QColor c = Qt::red)
{
    QImage img(w, h, QImage::Format_ARGB32);
    img.fill(c);
    return img;
}

// A 4x4 picture: white background with a black diagonal, the bottom-left
// pixel white.
QImage diagonalPicture()
{
    QImage img(4, 4, QImage::Format_RGB32);
    img.fill(Qt::white);
    // For i = 0 the row is 1, so black lands on (0,1), (1,1), (2,2) and (3,3), and (0,0) stays
    // white.
    for (int i = 0; i < 4; ++i)
        img.setPixelColor(i, 3 - i == 3 ? 1 : i, Qt::black);
    // This pixel decides which colour the default mask mode leaves out.
    img.setPixelColor(0, 3, Qt::white);
    return img;
}

// Keeps message and sender in two lists that grow together, so the same index in both belongs to
// one notice.
class Recorder : public QWidget {
public:
    using QWidget::QWidget;
    QList<int> messages;
    QList<QWidget *> senders;

protected:
    bool event(QEvent *e) override
    {
        // The cast is valid only after this type check. Notices are consumed here, and every other
        // event goes on to QWidget.
        if (e->type() == QzNotifyEvent::eventType()) {
            auto *n = static_cast<QzNotifyEvent *>(e);
            messages << n->message();
            senders << n->sender();
            return true;
        }
        return QWidget::event(e);
    }
};

} // namespace

class TestDrawUtils : public QObject {
    Q_OBJECT
private slots:
    void buttonFace_data();
    void buttonFace();
    void flatBorderBand();
    void lineHeight_data();
    void lineHeight();
    void textWidth();
    void textWidthOfGbkBytes();
    void metricsOfPointSizedFont();
    void maskedDrawing_data();
    void maskedDrawing();
    void gifVersionTakesColourOfSourceRect();
    void monochromeUsesWhite();
    void notifySiblings();
};

void TestDrawUtils::buttonFace_data()
{
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("topLeft");
    QTest::addColumn<QColor>("bottomRight");
    QTest::newRow("raised") << false << QColor(Qt::white) << QColor(128, 128, 128);
    QTest::newRow("sunken") << true << QColor(128, 128, 128) << QColor(Qt::white);
}

void TestDrawUtils::buttonFace()
{
    QFETCH(bool, down);
    QFETCH(QColor, topLeft);
    QFETCH(QColor, bottomRight);
    QImage img = canvas(20, 10);
    QRect inner;
    {
        QPainter p(&img);
        inner = DrawButtonFace(p, QRect(2, 1, 16, 8), down, testPalette());
    }
    // The button covers x 2 to 17 and y 1 to 8; the returned inner rectangle is one pixel smaller
    // on each side, 16 - 2 = 14 wide and 8 - 2 = 6 high. The pixels checked below are corners and
    // edge points of the outer rectangle.
    QCOMPARE(inner, QRect(3, 2, 14, 6));
    QCOMPARE(img.pixelColor(2, 1), topLeft);
    QCOMPARE(img.pixelColor(2, 5), topLeft);
    QCOMPARE(img.pixelColor(10, 1), topLeft);
    QCOMPARE(img.pixelColor(17, 8), bottomRight);
    QCOMPARE(img.pixelColor(10, 8), bottomRight);
    QCOMPARE(img.pixelColor(17, 4), bottomRight);
    QCOMPARE(img.pixelColor(10, 4), QColor(192, 192, 192));
    QCOMPARE(img.pixelColor(1, 1), QColor(Qt::red)); // nothing outside
    QCOMPARE(img.pixelColor(18, 9), QColor(Qt::red));
}

void TestDrawUtils::flatBorderBand()
{
    QImage img = canvas(10, 10);
    {
        QPainter p(&img);
        PaintFlatBorder(p, img.rect(), true, testPalette());
    }
    const QColor face(192, 192, 192);
    // The band is two pixels wide: on a 10 pixel side it takes 0, 1, 8 and 9. Each index is tried
    // as a column and as a row, and (2,2) and (7,7) are the first pixels inside it.
    for (int i : {0, 1, 8, 9}) {
        QCOMPARE(img.pixelColor(i, 5), face);
        QCOMPARE(img.pixelColor(5, i), face);
    }
    QCOMPARE(img.pixelColor(2, 2), QColor(Qt::red));
    QCOMPARE(img.pixelColor(7, 7), QColor(Qt::red));
}

void TestDrawUtils::lineHeight_data()
{
    QTest::addColumn<int>("charHeight");
    QTest::addColumn<int>("lineHeight");
    // The rows fit the height plus an eighth of it, with halves rounded to even: 12 / 8 = 1.5
    // gives 2 and so 14, 4 / 8 = 0.5 gives 0 and so 4, and 20 / 8 = 2.5 gives 2 and so 22.
    QTest::newRow("12 rounds half to even") << 12 << 14;
    QTest::newRow("4 rounds half down to even") << 4 << 4;
    QTest::newRow("20") << 20 << 22;
    QTest::newRow("16 exact") << 16 << 18;
    QTest::newRow("13") << 13 << 15;
    QTest::newRow("0") << 0 << 0;
}

void TestDrawUtils::lineHeight()
{
    QFETCH(int, charHeight);
    QFETCH(int, lineHeight);
    QCOMPARE(LineHeightForCharHeight(charHeight), lineHeight);
}

void TestDrawUtils::textWidth()
{
    QFont f;
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    QCOMPARE(DBCSTextWidth(f, QString()), 0);
    // Widths are added character by character. Measuring the whole string in one call could differ
    // through kerning.
    QCOMPARE(DBCSTextWidth(f, QStringLiteral("aW")),
             fm.horizontalAdvance(QChar('a')) + fm.horizontalAdvance(QChar('W')));
    QCOMPARE(DBCSTextWidth(f, QStringLiteral("张三")),
             fm.horizontalAdvance(QStringLiteral("张")) + fm.horizontalAdvance(QStringLiteral("三")));
    QCOMPARE(FontLineHeight(f), LineHeightForCharHeight(fm.ascent() + fm.descent()));
    QCOMPARE(FontAveCharWidth(f), fm.averageCharWidth());
}

void TestDrawUtils::textWidthOfGbkBytes()
{
    QFont f;
    f.setPixelSize(12);
    const QFontMetrics fm(f);
    QCOMPARE(DBCSTextWidth(f, QByteArray()), 0);
    // "张" in GBK is D5 C5: one character, not two.
    const QByteArray zhang("\xD5\xC5", 2);
    // Three bytes have to measure as two characters, since the lead byte D5 takes the byte after
    // it along.
    QCOMPARE(DBCSTextWidth(f, zhang + "a"),
             fm.horizontalAdvance(QStringLiteral("张")) + fm.horizontalAdvance(QChar('a')));
    // A lead byte alone at the end is measured by itself, not dropped.
    const int lone = DBCSTextWidth(f, QByteArray("a\xD5", 2));
    QVERIFY(lone > fm.horizontalAdvance(QChar('a')));
}

void TestDrawUtils::metricsOfPointSizedFont()
{
    // A font sized in points measures as the same font sized in pixels.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSize(9);
    QFont pixels = points;
    // QFontInfo gives the pixel size the point size resolves to on this screen, so the test does
    // not depend on the resolution. Internal leading is what the line height has beyond that size.
    pixels.setPixelSize(QFontInfo(points).pixelSize());
    const TextMetrics a = GetFontMetrics(points);
    const TextMetrics b = GetFontMetrics(pixels);
    QCOMPARE(a.height, b.height);
    QCOMPARE(a.internalLeading, b.internalLeading);
    QCOMPARE(a.internalLeading, a.height - QFontInfo(points).pixelSize());
    QVERIFY(a.internalLeading > 0);
}

void TestDrawUtils::maskedDrawing_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("expectAtWhite");
    QTest::addColumn<QColor>("expectAtBlack");
    QTest::newRow("default: bottom-left white is transparent")
        << int(MaskColor::Default) << QColor(Qt::red) << QColor(Qt::black);
    QTest::newRow("none: everything drawn") << int(MaskColor::None) << QColor(Qt::white) << QColor(Qt::black);
    QTest::newRow("explicit black") << int(MaskColor::Color) << QColor(Qt::white) << QColor(Qt::red);
}

void TestDrawUtils::maskedDrawing()
{
    QFETCH(int, mode);
    QFETCH(QColor, expectAtWhite);
    QFETCH(QColor, expectAtBlack);
    const QImage pic = diagonalPicture();
    // Black is passed in all three modes but counts only in the explicit one; the other rows
    // expect black pixels to be drawn all the same.
    MaskColor mc{MaskColor::Mode(mode), QColor(Qt::black)};
    QImage img = canvas(8, 8);
    {
        QPainter p(&img);
        // stretched twice: every source pixel covers 2x2
        StretchMaskedBitmap(p, pic, mc, QRect(), QRect(0, 0, 8, 8));
    }
    // Source pixel (x, y) covers (2x, 2y) to (2x + 1, 2y + 1), and both of those corners are
    // checked. The empty source rectangle passed above stands for the whole picture.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const QColor expect = pic.pixelColor(x, y) == QColor(Qt::white) ? expectAtWhite : expectAtBlack;
            QCOMPARE(img.pixelColor(2 * x, 2 * y), expect);
            QCOMPARE(img.pixelColor(2 * x + 1, 2 * y + 1), expect);
        }
}

void TestDrawUtils::gifVersionTakesColourOfSourceRect()
{
    // Left half blue, right half green; the source rectangle is the right
    // half, so green (its bottom-left) is the transparent colour.
    QImage pic(4, 2, QImage::Format_RGB32);
    pic.fill(Qt::blue);
    for (int x = 2; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            pic.setPixelColor(x, y, Qt::green);
    // The top row of the source rectangle now holds green and then blue, so a single draw tells
    // which of the two was left out. With green transparent the result is red, blue; with blue
    // transparent it is green, red.
    pic.setPixelColor(3, 0, Qt::blue);
    QImage img = canvas(2, 2);
    {
        QPainter p(&img);
        GifDrawBitmapRect(p, 0, 0, MaskColor::bottomLeft(), pic, QRect(2, 0, 2, 2), 0, 0);
    }
    QCOMPARE(img.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(img.pixelColor(1, 0), QColor(Qt::blue));
    // the stretch version takes the whole picture's bottom-left (blue)
    QImage img2 = canvas(2, 2);
    {
        QPainter p(&img2);
        DrawMaskedBitmapRect(p, 0, 0, MaskColor::bottomLeft(), pic, QRect(2, 0, 2, 2), 2, 2);
    }
    QCOMPARE(img2.pixelColor(0, 0), QColor(Qt::green));
    QCOMPARE(img2.pixelColor(1, 0), QColor(Qt::red));
}

void TestDrawUtils::monochromeUsesWhite()
{
    QImage mono(2, 1, QImage::Format_Mono);
    mono.setColor(0, qRgb(0, 0, 0));
    mono.setColor(1, qRgb(255, 255, 255));
    // Black sits at the bottom-left, so the usual rule would make it transparent. The checks
    // expect the opposite: black is drawn and white is left out.
    mono.setPixel(0, 0, 0); // black, also the bottom-left
    mono.setPixel(1, 0, 1); // white
    QImage img = canvas(2, 1);
    {
        QPainter p(&img);
        GifDrawBitmap(p, 0, 0, MaskColor::bottomLeft(), mono);
    }
    QCOMPARE(img.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(img.pixelColor(1, 0), QColor(Qt::red));
}

void TestDrawUtils::notifySiblings()
{
    QWidget parent;
    auto *a = new Recorder(&parent);
    auto *b = new Recorder(&parent);
    auto *child = new Recorder(b); // not a sibling
    // The notices are checked without running the event loop, so they must have arrived when the
    // call returns. The sender gets its own notice too, while a sibling's child gets none.
    NotifySiblings(a, QzNoticeMouseEnter, 0);
    QCOMPARE(b->messages, QList<int>{QzNoticeMouseEnter});
    // value(0) gives a null pointer for an empty list, so a missing notice fails the comparison
    // instead of reading past the end.
    QCOMPARE(b->senders.value(0), a);
    QCOMPARE(a->messages.size(), 1);
    QVERIFY(child->messages.isEmpty());
}

QTEST_MAIN(TestDrawUtils)
#include "tst_drawutils.moc"
