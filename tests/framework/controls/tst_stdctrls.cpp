/*
 * Drives the custom buttons, labels, panels, check boxes, group boxes and list boxes with
 * simulated mouse, key and enter or leave events, and checks the signals, focus and pixels that
 * result. Drawing is tested by grabbing a widget into an image and reading single pixels, with
 * colours and sizes fixed by the test where they matter. Cases that depend on keyboard focus first
 * show their window through activate, because Qt reports a focus widget only for an active window.
 * Small helpers build glyphs and tiles pixel by pixel and close the menus that clicks open.
 */
#include "framework/controls/widgets/QzStdCtrls.h"

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace qz;

namespace {

// Waits until the window system reports the window as active and returns false on timeout. Callers
// wrap it in QVERIFY, so a platform that refuses activation fails here and not later in a
// confusing focus check.
bool activate(QWidget &window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

// Closes the pop-up menu that a click opens, counting it.
struct MenuWatch {
    int opened = 0;
    // Call this before the click. The zero timer is then already queued when a menu opens, and it
    // can close the menu from within an event loop the menu runs itself; armed afterwards, it
    // might not be reached until the menu was gone.
    void arm()
    {
        QTimer::singleShot(0, [this] {
            // With no menu open there is nothing to count, so opened stays 0. One call covers one
            // menu, because the timer fires once.
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++opened;
                popup->close();
            }
        });
    }
};

// Asks colour for each pixel, so a test can describe a glyph or tile as a function of x and y. The
// format has no alpha, which means that transparency in a result comes from the code under test.
QImage picture(int w, int h, std::function<QColor(int, int)> colour)
{
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixelColor(x, y, colour(x, y));
    return img;
}

} // namespace

class TestStdCtrls : public QObject {
    Q_OBJECT
private slots:
    void buttonParts_data();
    void buttonParts();
    void buttonLooks();
    void focusedButtonPressedByKeyboard_data();
    void focusedButtonPressedByKeyboard();
    void embossMask();
    void labelCaptionAndFrame();
    void labelLink();
    void panelPictureLinesUp();
    void panelSplitter();
    void checkBoxKeys_data();
    void checkBoxKeys();
    void groupBoxKeys();
    void listBoxChecks();
    void listBoxToggles();
    void listBoxImageIndexes();
};

// Each press must lead to either one click or one menu, not both. The same x of 75 opens the menu
// on a right button and clicks a normal one, although every row has a menu attached.
void TestStdCtrls::buttonParts_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<int>("menus");
    // An 80-pixel button: the arrow part is 71..79.
    QTest::newRow("right button, main part") << int(sbsRightButton) << 20 << 1 << 0;
    QTest::newRow("right button, arrow part") << int(sbsRightButton) << 75 << 0 << 1;
    QTest::newRow("menu button, anywhere") << int(sbsButtonMenu) << 20 << 0 << 1;
    QTest::newRow("normal button") << int(sbsNormal) << 75 << 1 << 0;
}

void TestStdCtrls::buttonParts()
{
    QFETCH(int, style);
    QFETCH(int, x);
    QFETCH(int, clicks);
    QFETCH(int, menus);
    QWidget window;
    auto *b = new TQzButton(&window);
    b->setCaption("辅助");
    // The style travels through the table as int because the column is declared so, and is cast
    // back here.
    b->setButtonStyle(TQzButtonStyle(style));
    b->setGeometry(0, 0, 80, 22);
    QMenu menu;
    menu.addAction("打印");
    b->setPopupMenu(&menu);
    QVERIFY(activate(window));
    QSignalSpy clicked(b, &TQZCustomButton::clicked);
    MenuWatch watch;
    watch.arm();
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(x, 10));
    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(watch.opened, menus);

    // Released outside: nothing; disabled: nothing.
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(200, 10));
    b->setEnabled(false);
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
    QCOMPARE(clicked.count(), clicks);
}

void TestStdCtrls::buttonLooks()
{
    TQzButton b;
    b.setGeometry(0, 0, 40, 22);
    b.setColor(QColor(192, 192, 192));
    // Light and dark are fixed so that the edge pixels do not vary with the platform theme. They
    // must differ from the face colour, or a missing frame would go unnoticed.
    QPalette pal = b.palette();
    pal.setColor(QPalette::Light, Qt::white);
    pal.setColor(QPalette::Dark, QColor(128, 128, 128));
    b.setPalette(pal);
    const QColor face(192, 192, 192);
    // Not under the mouse: flat, no frame.
    QCOMPARE(b.grab().toImage().pixelColor(0, 0), face);
    // Under the mouse: raised; pressed: sunken.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QApplication::sendEvent(&b, &enter);
    QCOMPARE(b.grab().toImage().pixelColor(0, 0), QColor(Qt::white));
    // Pixel (39, 21) is the bottom right corner of the 40 x 22 button. Raised means light at top
    // left and dark at bottom right; pressing turns the top left dark.
    QCOMPARE(b.grab().toImage().pixelColor(39, 21), QColor(128, 128, 128));
    QTest::mousePress(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(b.grab().toImage().pixelColor(0, 0), QColor(128, 128, 128));
    QTest::mouseRelease(&b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));

    // Disabled: the glyph embossed, its background left out.
    QImage glyph = picture(4, 4, [](int x, int) { return x < 2 ? QColor(Qt::magenta) : QColor(Qt::black); });
    b.setGlyph(glyph);
    b.setEnabled(false);
    const QImage img = b.grab().toImage();
    // (40 - 4) / 2 = 18 and (22 - 4) / 2 = 9. The highlight is read at offset (4, 1), where glyph
    // pixel (3, 0) lands after the shift; the shadow copy ends at column 3 and cannot cover it.
    const QPoint at(18, 9); // centred
    QCOMPARE(img.pixelColor(at + QPoint(0, 0)), face);              // background pixel left out
    QCOMPARE(img.pixelColor(at + QPoint(2, 0)), QColor(128, 128, 128)); // shadow copy
    QCOMPARE(img.pixelColor(at + QPoint(4, 1)), QColor(Qt::white));  // highlight copy, one right and down
}

// Both button kinds must obey the same keys. Keypad Enter arrives with the keypad modifier and
// still counts as a plain key, while Return with Ctrl does not press.
void TestStdCtrls::focusedButtonPressedByKeyboard_data()
{
    QTest::addColumn<bool>("bitBtn");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("pressed");
    // Stored as int because Qt Test checks the type of each value against its column, and an enum
    // in an int column stops the run.
    const int none = Qt::NoModifier;
    for (bool bitBtn : {true, false}) {
        const char *kind = bitBtn ? "bit button" : "glyph button";
        QTest::addRow("%s: Return", kind) << bitBtn << int(Qt::Key_Return) << none << true;
        QTest::addRow("%s: keypad Enter", kind) << bitBtn << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << true;
        QTest::addRow("%s: Space", kind) << bitBtn << int(Qt::Key_Space) << none << true;
        QTest::addRow("%s: Ctrl+Return", kind) << bitBtn << int(Qt::Key_Return) << int(Qt::ControlModifier) << false;
        QTest::addRow("%s: a letter", kind) << bitBtn << int(Qt::Key_A) << none << false;
    }
}

void TestStdCtrls::focusedButtonPressedByKeyboard()
{
    QFETCH(bool, bitBtn);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, pressed);
    // In a dialog, as the windows have them: not the default button, and a
    // second button so the focus is really on the one pressed.
    QDialog window;
    auto *layout = new QVBoxLayout(&window);
    QWidget *button = nullptr;
    int clicks = 0;
    if (bitBtn) {
        auto *b = new TQZBitBtn(QStringLiteral("登陆"), &window);
        // Push buttons in a dialog are auto-default, and the dialog would then press them on
        // Return by itself. Switched off, a click can come only from the button's own key
        // handling.
        b->setAutoDefault(false);
        QObject::connect(b, &QPushButton::clicked, [&] { ++clicks; });
        button = b;
    } else {
        auto *b = new TQzButton(&window);
        b->setCaption(QStringLiteral("登陆"));
        b->setTabStop(true);
        QObject::connect(b, &TQzButton::clicked, [&] { ++clicks; });
        button = b;
    }
    layout->addWidget(button);
    auto *other = new TQZBitBtn(QStringLiteral("取消"), &window);
    other->setAutoDefault(false);
    layout->addWidget(other);
    QVERIFY(activate(window));
    button->setFocus();
    // Without this check a refused focus could pass unnoticed in the rows that expect no click.
    QVERIFY(button->hasFocus());
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicks, pressed ? 1 : 0);
    // An unused Return may travel on to the dialog, which must not close because of it.
    QVERIFY(window.isVisible());
    // A disabled button stays unpressed.
    button->setEnabled(false);
    QTest::keyClick(button, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(clicks, pressed ? 1 : 0);
}

void TestStdCtrls::embossMask()
{
    // One row holds one pixel for each rule. Green is left out only because it stands at the top
    // left; white and silver are left out wherever they stand; red is the one pixel that stays
    // opaque.
    const QImage glyph = picture(4, 1, [](int x, int) {
        static const QColor c[] = {Qt::green, Qt::white, QColor(192, 192, 192), Qt::red};
        return c[x];
    });
    const QImage mask = EmbossMask(glyph);
    QCOMPARE(qAlpha(mask.pixel(0, 0)), 0); // top-left colour
    QCOMPARE(qAlpha(mask.pixel(1, 0)), 0); // white
    QCOMPARE(qAlpha(mask.pixel(2, 0)), 0); // silver
    QCOMPARE(qAlpha(mask.pixel(3, 0)), 255);
}

void TestStdCtrls::labelCaptionAndFrame()
{
    TQZLabel label("客户");
    label.setColor(Qt::white);
    // Keeps both pictures at 60 x 20. With automatic sizing the longer caption would change the
    // image size, and the comparison would succeed even if the text were not redrawn.
    label.setAutoSize(false);
    label.resize(60, 20);
    const QImage before = label.grab().toImage();
    label.setCaption("供应商");
    QVERIFY(label.grab().toImage() != before);
    QCOMPARE(label.text(), QString("供应商"));

    label.setFrameStyle(fsBottom);
    QPalette pal = label.palette();
    // The frame line takes the text colour. Blue in the last row, 19, with white still at the top,
    // shows that only the bottom edge is drawn.
    pal.setColor(QPalette::WindowText, Qt::blue);
    label.setPalette(pal);
    const QImage img = label.grab().toImage();
    QCOMPARE(img.pixelColor(0, 19), QColor(Qt::blue));
    QCOMPARE(img.pixelColor(30, 0), QColor(Qt::white));

    // AutoSize follows the caption.
    TQZLabel grows("a");
    const int narrow = grows.width();
    grows.setCaption("一段比较长的标签文字");
    QVERIFY(grows.width() > narrow);
}

// Follows the link through its looks: raised, bold and underlined under the mouse, recessed after
// a click, and plain again once the mouse leaves. The recessed look outlasts the release and ends
// with the leave event.
void TestStdCtrls::labelLink()
{
    TQZLabel label("更多");
    label.setLinkControl(true);
    QSignalSpy clicked(&label, &TQZLabel::clicked);
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QApplication::sendEvent(&label, &enter);
    QCOMPARE(label.textStyle(), tsRaised);
    QVERIFY(label.font().bold() && label.font().underline());
    QTest::mouseClick(&label, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    QCOMPARE(clicked.count(), 1);
    QCOMPARE(label.textStyle(), tsRecessed);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&label, &leave);
    QCOMPARE(label.textStyle(), tsNone);
    QVERIFY(!label.font().bold() && !label.font().underline());
}

void TestStdCtrls::panelPictureLinesUp()
{
    // A 4 x 4 picture whose every pixel differs.
    const QImage tile = picture(4, 4, [](int x, int y) { return QColor(40 * x, 40 * y, 200); });
    TQZPanel outer;
    outer.setBevelOuter(bvNone);
    outer.setPicture(tile);
    outer.resize(40, 40);
    // A plain widget sits between the two panels, so the inner one has to look past its direct
    // parent to find the picture and add up the offsets: x is 1 + 2 = 3 and y is 2 + 0 = 2.
    auto *middle = new QWidget(&outer);
    middle->setGeometry(1, 2, 30, 30);
    auto *inner = new TQZPanel(middle);
    inner->setBevelOuter(bvNone);
    inner->setGeometry(2, 0, 20, 20);
    // Inner (0, 0) lies at outer (3, 2).
    const QImage in = inner->grab().toImage();
    QCOMPARE(in.pixelColor(0, 0), tile.pixelColor(3, 2));
    // One pixel further is outer x 4, which wraps to column 0 of the 4-pixel tile. A tile
    // restarted at the inner panel's own corner would fail both checks.
    QCOMPARE(in.pixelColor(1, 0), tile.pixelColor(0, 2));

    TQZPanel plain;
    plain.setBevelOuter(bvNone);
    plain.resize(10, 10);
    QCOMPARE(plain.grab().toImage().pixelColor(5, 5), plain.palette().color(QPalette::Button));
}

void TestStdCtrls::panelSplitter()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *top = new TQZPanel;
    top->setAlign(alTop);
    top->setSplitter(true);
    // The height is fixed, so the layout cannot stretch the panel and a change of height can come
    // only from the drag.
    top->setFixedHeight(50);
    layout->addWidget(top);
    layout->addWidget(new QWidget);
    window.resize(100, 200);
    QVERIFY(activate(window));
    // Outer bevel drawn, border and inner bevel absent: two lines on the
    // free (bottom) edge besides the bevel.
    QCOMPARE(top->contentsMargins(), QMargins(1, 1, 1, 3));
    // The band is the bottom margin: one bevel line and two splitter lines, 3 pixels starting at
    // 50 - 3 = 47. The press at y 48 falls inside it.
    QCOMPARE(top->splitterBand(), QRect(0, 47, 100, 3));
    QTest::mousePress(top, Qt::LeftButton, Qt::NoModifier, QPoint(50, 48));
    // Built by hand so that the move carries the held left button, as a drag does.
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 68), top->mapToGlobal(QPointF(50, 68)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(top, &move);
    QTest::mouseRelease(top, Qt::LeftButton, Qt::NoModifier, QPoint(50, 68));
    // The mouse went from y 48 to y 68, so the panel grows by 20, from 50 to 70.
    QCOMPARE(top->height(), 70);

    TQZPanel noSplit;
    noSplit.setAlign(alTop);
    QVERIFY(noSplit.splitterBand().isEmpty());
    QCOMPARE(noSplit.contentsMargins(), QMargins(1, 1, 1, 1));
}

void TestStdCtrls::checkBoxKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("checked");
    QTest::addColumn<int>("focus"); // -1 previous, 0 stays, 1 next
    QTest::newRow("Ctrl alone toggles") << int(Qt::Key_Control) << int(Qt::NoModifier) << true << 0;
    // Qt Test sends a Ctrl press and release around the S key, so the box sees Ctrl in this row
    // too and must tell a shortcut from Ctrl pressed alone.
    QTest::newRow("Ctrl held for a shortcut leaves it") << int(Qt::Key_S) << int(Qt::ControlModifier) << false << 0;
    QTest::newRow("keypad plus toggles") << int(Qt::Key_Plus) << int(Qt::KeypadModifier) << true << 0;
    QTest::newRow("Enter moves on") << int(Qt::Key_Return) << int(Qt::NoModifier) << false << 1;
    QTest::newRow("Down moves on") << int(Qt::Key_Down) << int(Qt::NoModifier) << false << 1;
    QTest::newRow("Up moves back") << int(Qt::Key_Up) << int(Qt::NoModifier) << false << -1;
}

void TestStdCtrls::checkBoxKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(bool, checked);
    QFETCH(int, focus);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new TQZCheckBox("前");
    auto *box = new TQZCheckBox("会员");
    auto *after = new TQZCheckBox("后");
    for (QWidget *w : {static_cast<QWidget *>(before), static_cast<QWidget *>(box), static_cast<QWidget *>(after)})
        layout->addWidget(w);
    QVERIFY(activate(window));
    box->setFocus();
    QTest::keyClick(box, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(box->isChecked(), checked);
    // Turns the focus column into a widget. Three boxes are needed so that moving on, moving back
    // and staying each end on a different one.
    QWidget *expect = focus < 0 ? before : focus > 0 ? after : box;
    QCOMPARE(QApplication::focusWidget(), expect);
}

void TestStdCtrls::groupBoxKeys()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *before = new TQZCheckBox("前");
    auto *group = new TQZGroupBox("组");
    group->setFocusPolicy(Qt::StrongFocus);
    auto *after = new TQZCheckBox("后");
    layout->addWidget(before);
    layout->addWidget(group);
    layout->addWidget(after);
    QVERIFY(activate(window));
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), after);
    // The key before has moved the focus away, so it is put back to make each step count from the
    // group.
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), before);
    group->setFocus();
    QTest::keyClick(group, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), after);
}

void TestStdCtrls::listBoxChecks()
{
    TQZListBox box;
    box.addItems({"机油", "轮胎", "刹车片"});
    QVERIFY(!box.GetChecked(0));
    QCOMPARE(box.State(0), cbUnchecked);
    QVERIFY(box.ItemEnabled(0));
    box.SetChecked(0, true);
    QVERIFY(box.GetChecked(0));
    // Grayed is a state of its own and does not count as checked, so code that must know all three
    // states has to use State.
    box.SetState(1, cbGrayed);
    QVERIFY(!box.GetChecked(1));
    QCOMPARE(box.State(1), cbGrayed);
    // Data attached to an item is kept apart from its check mark; storing 42 leaves the item
    // unchecked.
    box.SetItemData(2, 42);
    QCOMPARE(box.ItemData(2).toInt(), 42);
    QVERIFY(!box.GetChecked(2));
    // Out of range reads nothing and changes nothing.
    QVERIFY(!box.GetChecked(7));
    box.SetChecked(7, true);
    box.Toggle(7);
    // The check mark shows.
    box.resize(120, 80);
    // Set explicitly so that the two pictures differ in the check mark alone; the size was fixed
    // before both.
    box.SetChecked(2, false);
    const QImage off = box.grab().toImage();
    box.SetChecked(2, true);
    QVERIFY(box.grab().toImage() != off);
}

void TestStdCtrls::listBoxToggles()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *box = new TQZListBox;
    auto *after = new TQZCheckBox("后");
    layout->addWidget(box);
    layout->addWidget(after);
    box->addItems({"机油", "轮胎", "刹车片"});
    box->setAllowGrayed(true);
    QVERIFY(activate(window));
    QSignalSpy checks(box, &TQZListBox::clickCheck);

    // Three clicks on the check area: grayed, checked, unchecked.
    const QRect r0 = box->visualItemRect(box->item(0));
    // 5 pixels from the left edge hits the check area and 60 hits the text. Item rectangles are in
    // viewport coordinates, so the clicks go to the viewport and not to the box.
    const QPoint checkPoint(r0.left() + 5, r0.center().y());
    QList<TCheckBoxState> seen;
    for (int i = 0; i < 3; ++i) {
        QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, checkPoint);
        seen << box->State(0);
    }
    // With graying allowed the cycle starting from unchecked is grayed, checked, unchecked, and
    // each step sends one clickCheck.
    QCOMPARE(seen, (QList<TCheckBoxState>{cbGrayed, cbChecked, cbUnchecked}));
    QCOMPARE(checks.count(), 3);
    // A click on the text selects without toggling.
    QTest::mouseClick(box->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(r0.left() + 60, r0.center().y()));
    QCOMPARE(box->State(0), cbUnchecked);

    // Keys on the current item: Space, keypad plus and Ctrl toggle.
    box->setAllowGrayed(false);
    box->setCurrentRow(1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->GetChecked(1));
    QTest::keyClick(box, Qt::Key_Plus, Qt::KeypadModifier);
    QVERIFY(!box->GetChecked(1));
    QTest::keyClick(box, Qt::Key_Control);
    QVERIFY(box->GetChecked(1));
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier); // a shortcut, not a toggle
    QVERIFY(box->GetChecked(1));
    // A disabled item stays.
    box->SetItemEnabled(1, false);
    QTest::keyClick(box, Qt::Key_Space);
    QVERIFY(box->GetChecked(1));
    // Enter moves on.
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), after);
}

void TestStdCtrls::listBoxImageIndexes()
{
    TQZListBox box;
    box.addItems({"a", "b", "c"});
    // An index that was never set reads as 0, and the text list shows such items as "0" too.
    QCOMPARE(box.GetImageIndex(2), 0);
    QCOMPARE(box.imageIndexTexts(), (QStringList{"0", "0", "0"}));
    // The index list may grow past the three items: setting position 4 fills position 3 with 0 and
    // gives five entries. A negative position is ignored, so the size stays 5.
    box.SetImageIndex(4, 7);
    QCOMPARE(box.imageIndexTexts(), (QStringList{"0", "0", "0", "0", "7"}));
    QCOMPARE(box.GetImageIndex(4), 7);
    box.SetImageIndex(-1, 3);
    QCOMPARE(box.imageIndexTexts().size(), 5);

    // The image list goes: the box forgets it.
    auto *images = new QzImageList;
    box.setImageList(images);
    delete images;
    QCOMPARE(box.imageList(), nullptr);
}

// Widgets need a full QApplication, which this main creates before the tests run.
QTEST_MAIN(TestStdCtrls)
#include "tst_stdctrls.moc"
