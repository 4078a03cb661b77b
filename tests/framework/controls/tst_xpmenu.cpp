/*
 * Paints menus, bars, buttons, edits, panels and group boxes through a TQZXPMenu and compares
 * single pixels with the colours it derives. The usual path is to build a form, set properties,
 * create the painter on that form, call SetActive(true) to hook the widgets, then grab one and
 * read it. RefreshColors() supplies the colours in use, so the expectations follow the system
 * palette instead of fixed values. A "Tag" property takes single widgets or actions out of the
 * painting, and several tests switch the painter off again to see the earlier look return.
 */
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/controls/widgets/QzXPMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace qz;

namespace {

QIcon solidIcon(const QColor &color)
{
    // A single flat colour lets a test read any pixel of the picture and still know what to
    // expect.
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

QColor plainColor(TColor c)
{
    // Turns the painter's colour type into the one that pixelColor() returns, so that the two can
    // be compared.
    return ColorToQColor(c);
}

int countColor(const QImage &img, const QRect &area, const QColor &color)
{
    int n = 0;
    // right() and bottom() of a QRect are the last pixels inside it, hence the <=. The area must
    // lie within the image, because pixelColor() has no valid answer outside it.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += img.pixelColor(x, y) == color;
    return n;
}

// A strip of four 16 x 16 cells: red, green, blue, yellow.
QImage glyphStrip(int cells)
{
    // A new QImage has undefined pixels, but the loop covers the whole width. cells must lie
    // between 1 and 4, since the colour table has four entries.
    QImage strip(16 * cells, 16, QImage::Format_ARGB32);
    const QColor colours[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow};
    QPainter p(&strip);
    for (int i = 0; i < cells; ++i)
        p.fillRect(16 * i, 0, 16, 16, colours[i]);
    return strip;
}

// A form with a main menu 会员管理 of pictured items and a popup menu.
struct MenuForm {
    // Parent of the popup menu and the painter and owner of the menu bar, so the pointers below
    // stay valid while the form lives.
    QMainWindow form;
    QMenu *members;
    QMenu *popup;
    QAction *enabled, *disabled, *leftAlone, *plain;
    TQZXPMenu *painter;

    MenuForm()
    {
        members = form.menuBar()->addMenu(QStringLiteral("会员管理"));
        enabled = members->addAction(solidIcon(Qt::red), QStringLiteral("会员卡类型"));
        disabled = members->addAction(solidIcon(Qt::red), QStringLiteral("会员卡管理"));
        disabled->setEnabled(false);
        leftAlone = members->addAction(solidIcon(Qt::red), QStringLiteral("会员卡查询"));
        // The tag sits on the action here, which takes one item out while the rest of its menu is
        // still painted.
        leftAlone->setProperty("Tag", XPTagLeaveAlone);
        members->addSeparator();
        plain = members->addAction(QStringLiteral("积分换礼"));
        // Hangs on no menu bar, so the painter has to find it as a child of the form.
        popup = new QMenu(&form);
        popup->addAction(QStringLiteral("复制"));
        // Tests activate the painter themselves, after setting options such as FlatMenu and
        // Gradient.
        painter = new TQZXPMenu(&form);
    }
    // Shows the drop-down with `active` selected.
    bool open(QAction *active)
    {
        // popup() returns at once, so the wait below is needed before the menu has a geometry and
        // can be grabbed.
        members->popup(QPoint(10, 10));
        if (!QTest::qWaitForWindowExposed(members))
            return false;
        // Selects the item without a mouse, which makes the selected look independent of where the
        // pointer happens to be.
        members->setActiveAction(active);
        return true;
    }
};

} // namespace

class TestXPMenu : public QObject {
    Q_OBJECT
private slots:
    void hooksMenusBarsAndPopups();
    void selectedItemFillAndFrame();
    void leftAloneItemDrawnByBaseStyle();
    void pictureLooks();
    void picturesAreCached();
    void inactiveGivesQtLookBack();
    void destroyedPainterLeavesNoHook();
    void toolBarButtons();
    void controlColours_data();
    void controlColours();
    void controlKinds();
    void inactiveControlsGetTheirStyleBack();
    void flatMenuBorder_data();
    void flatMenuBorder();
    void gradientItems_data();
    void gradientItems();
    void defaultItemEmbossed();
    void barItemPicture_data();
    void barItemPicture();
    void memoAndRichEditFrames();
    void defaultButtonEmbossed();
    void speedButtonGlyphCells_data();
    void speedButtonGlyphCells();
    void speedButtonLayout_data();
    void speedButtonLayout();
    void memoSurfaceColour_data();
    void memoSurfaceColour();
    void bitmapButtonGlyph_data();
    void bitmapButtonGlyph();
    void checkBoxDoubleClickTogglesTwice();
    void transparentSpeedButton_data();
    void transparentSpeedButton();
    void comboButtonStrip_data();
    void comboButtonStrip();
    void panelBevels_data();
    void panelBevels();
    void groupBoxFrameAndCaption_data();
    void groupBoxFrameAndCaption();
    void hotFollowsTheMouse();
};

void TestXPMenu::hooksMenusBarsAndPopups()
{
    MenuForm f;
    auto *untouched = new QMenu(&f.form);
    // The tag is set before SetActive(true), so it is in place when the painter looks for menus.
    untouched->setProperty("Tag", XPTagLeaveAlone);
    f.painter->SetActive(true);
    QVERIFY(f.painter->isHooked(f.form.menuBar()));
    QVERIFY(f.painter->isHooked(f.members));
    QVERIFY(f.painter->isHooked(f.popup));
    QVERIFY(!f.painter->isHooked(untouched));
    // Being hooked means having the painter's style as the widget's own style.
    QCOMPARE(f.members->style(), f.painter->style());
    // A menu added later is hooked before it shows.
    QMenu *later = f.form.menuBar()->addMenu(QStringLiteral("帮助"));
    // Polishes the menu as a first show would, so the hook can be tested without opening a window.
    later->ensurePolished();
    QVERIFY(f.painter->isHooked(later));
}

void TestXPMenu::selectedItemFillAndFrame()
{
    // The right end of an item is read 2 pixels in, clear of the frame, and at a height where
    // neither caption nor picture reaches.
    MenuForm f;
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
    // Read after the menu is open, so the colours belong to the widget as it is painted.
    const XPDerivedColors c = f.painter->RefreshColors(f.members);
    const QRect r = f.members->actionGeometry(f.enabled);
    const QImage img = f.members->grab().toImage();
    QCOMPARE(img.pixelColor(r.right() - 2, r.center().y()), plainColor(c.selectFill));
    QCOMPARE(img.pixelColor(r.left(), r.center().y()), plainColor(c.selectFrame));
    QCOMPARE(img.pixelColor(r.center().x(), r.top() + 1), plainColor(c.selectFrame));
    // An unselected item: item background right, icon column left.
    const QRect p = f.members->actionGeometry(f.plain);
    QCOMPARE(img.pixelColor(p.right() - 2, p.center().y()), plainColor(c.itemBack));
    QCOMPARE(img.pixelColor(p.left() + 1, p.center().y()), plainColor(c.iconColumn));
    // Items are measured by the painter: at least the icon column wide, the
    // separator 4 high.
    QCOMPARE(f.members->actionGeometry(f.members->actions().at(3)).height(), 4);
}

void TestXPMenu::leftAloneItemDrawnByBaseStyle()
{
    MenuForm f;
    f.painter->SetActive(true);
    QVERIFY(f.open(f.leftAlone));
    const XPDerivedColors c = f.painter->RefreshColors(f.members);
    const QRect r = f.members->actionGeometry(f.leftAlone);
    const QImage img = f.members->grab().toImage();
    // The base style's own colours are unknown here, so the test only asks that they differ from
    // the painter's fill and icon column.
    QVERIFY(img.pixelColor(r.right() - 2, r.center().y()) != plainColor(c.selectFill));
    QVERIFY(img.pixelColor(r.left() + 1, r.center().y()) != plainColor(c.iconColumn));
}

void TestXPMenu::pictureLooks()
{
    MenuForm f;
    f.painter->SetActive(true);
    // Selecting the plain item keeps both pictured items in their unselected look.
    QVERIFY(f.open(f.plain));
    const QImage img = f.members->grab().toImage();
    // A 16 pixel picture in the 24 wide column starts at (24 - 16) / 2 - 1 = 3 from the left and 3
    // from the top. Adding 8 to both reaches its middle.
    auto pictureCentre = [&](QAction *a) {
        const QRect r = f.members->actionGeometry(a);
        return img.pixelColor(r.left() + (24 - 16) / 2 - 1 + 8, r.top() + 3 + 8);
    };
    // Disabled: grey = average 85 + GrayLevel 10, lightened 40 %: 159.
    QCOMPARE(pictureCentre(f.disabled), QColor(159, 159, 159));
    // Unselected on high colour: lightened by DimLevel 30 %.
    QCOMPARE(pictureCentre(f.enabled), QColor(255, 76, 76));
}

void TestXPMenu::picturesAreCached()
{
    MenuForm f;
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
    // The first grab fills the cache, and the later ones must find their pictures there. A growing
    // count would mean that a key changes between paints of the same look.
    f.members->grab();
    const int made = f.painter->cachedPictureCount();
    QVERIFY(made > 0);
    f.members->grab();
    f.members->grab();
    QCOMPARE(f.painter->cachedPictureCount(), made);
}

void TestXPMenu::inactiveGivesQtLookBack()
{
    MenuForm f;
    QVERIFY(f.open(f.enabled));
    // The reference is taken before the painter is activated, with the same item selected as in
    // the later grabs, so that only the style can make a difference.
    const QImage before = f.members->grab().toImage();
    // Hidden before the switch, so that the next open() lays the menu out and shows it anew under
    // the other style.
    f.members->hide();
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
    // Guards the last comparison: if the painter changed nothing, equal images at the end would
    // prove nothing.
    QVERIFY(f.members->grab().toImage() != before);
    f.members->hide();
    f.painter->SetActive(false);
    QVERIFY(!f.painter->isHooked(f.members));
    QVERIFY(f.open(f.enabled));
    QCOMPARE(f.members->grab().toImage(), before);
}

void TestXPMenu::destroyedPainterLeavesNoHook()
{
    MenuForm f;
    // A widget does not own its style. This one is destroyed before f, so the popup has to let go
    // of it at the end of the test.
    QProxyStyle own;
    f.popup->setStyle(&own);
    f.painter->SetActive(true);
    QCOMPARE(f.popup->style(), f.painter->style());
    // Deleting a child also takes it off its parent's list, so the form will not delete the
    // painter a second time.
    delete f.painter;
    QCOMPARE(f.members->style(), QApplication::style());
    QCOMPARE(f.form.menuBar()->style(), QApplication::style());
    // A style set on the widget itself must come back, not the application style that the other
    // menus return to.
    QCOMPARE(f.popup->style(), &own);
    // Menus still draw and later ones are left alone.
    QVERIFY(f.open(f.enabled));
    f.members->grab();
    QMenu *later = f.form.menuBar()->addMenu(QStringLiteral("帮助"));
    later->ensurePolished();
    QCOMPARE(later->style(), QApplication::style());
    // Drops the pointer to own before own goes out of scope.
    f.popup->setStyle(nullptr);
}

void TestXPMenu::toolBarButtons()
{
    QMainWindow form;
    QToolBar *bar = form.addToolBar(QStringLiteral("工具"));
    QAction *on = bar->addAction(solidIcon(Qt::red), QStringLiteral("锁定"));
    on->setCheckable(true);
    on->setChecked(true);
    QAction *off = bar->addAction(solidIcon(Qt::red), QStringLiteral("打印"));
    // Declared after the form, so it is destroyed first. The other way round the form would try to
    // delete a child that lives on the stack.
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    auto *onButton = qobject_cast<QToolButton *>(bar->widgetForAction(on));
    auto *offButton = qobject_cast<QToolButton *>(bar->widgetForAction(off));
    QVERIFY(painter.isHooked(bar) && painter.isHooked(onButton));
    const XPDerivedColors c = painter.RefreshColors(onButton);
    const QImage checked = onButton->grab().toImage();
    // Pixel (1, 1) lies just inside the one-pixel frame and (0, 1) on it.
    QCOMPARE(checked.pixelColor(1, 1), plainColor(c.checkedFill));
    QCOMPARE(checked.pixelColor(0, 1), plainColor(c.selectFrame));
    // An idle button: the bar's colour, and its picture dimmed.
    const QImage idle = offButton->grab().toImage();
    QCOMPARE(idle.pixelColor(1, 1), bar->palette().color(QPalette::Window));
    // The picture is centred in the button, so its middle is the button's middle: red dimmed by 30
    // percent.
    QCOMPARE(idle.pixelColor(idle.width() / 2, idle.height() / 2), QColor(255, 76, 76));
}

void TestXPMenu::controlColours_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("hidden");
    // "base" stands for a button that the painter leaves alone.
    QTest::addColumn<QString>("surface"); // "true", "derived", "base"
    QTest::newRow("true style") << 0 << false << "true";
    QTest::newRow("tag keeps derived colours") << XPTagDerivedColors << false << "derived";
    QTest::newRow("negative tag never painted") << -1 << false << "base";
    QTest::newRow("hidden speed button not painted") << 0 << true << "base";
}

void TestXPMenu::controlColours()
{
    QFETCH(int, tag);
    QFETCH(bool, hidden);
    QFETCH(QString, surface);
    QWidget form;
    form.resize(200, 100);
    auto *button = new QToolButton(&form);
    button->setProperty("Tag", tag);
    button->setGeometry(10, 10, 60, 30);
    // Set explicitly, because visibility decides whether the painter paints. grab() can render the
    // button even while it is hidden.
    button->setVisible(!hidden);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    // Hooked in all rows, even those that are not painted: whether to paint is decided later, from
    // tag and visibility.
    QVERIFY(painter.isHooked(button));
    const XPDerivedColors c = painter.RefreshColors(button);
    // Halfway along and 4 pixels down, inside the frame; the button has neither text nor picture
    // that could cover this point.
    const QColor got = button->grab().toImage().pixelColor(30, 4);
    if (surface == QLatin1String("true"))
        QCOMPARE(got, plainColor(painter.BtnSurfaceNormalColor));
    else if (surface == QLatin1String("derived"))
        QCOMPARE(got, plainColor(c.iconColumn));
    else {
        // The base style's colour is not known, so the button only has to avoid both colours of
        // the painter.
        QVERIFY(got != plainColor(painter.BtnSurfaceNormalColor));
        QVERIFY(got != plainColor(c.iconColumn));
    }
}

void TestXPMenu::controlKinds()
{
    QWidget form;
    form.resize(300, 200);
    auto *check = new QCheckBox(&form);
    check->setGeometry(10, 10, 40, 20);
    auto *edit = new QLineEdit(&form);
    edit->setGeometry(10, 40, 120, 22);
    // Only the edit gets this tag, so the frame checks below cover both the derived and the
    // true-style colours.
    edit->setProperty("Tag", XPTagDerivedColors);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("刷卡")});
    combo->setGeometry(10, 70, 120, 22);
    auto *button = new QPushButton(QStringLiteral("确定"), &form);
    button->setGeometry(10, 100, 80, 26);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    // The casts give the list one element type, without which the loop could not deduce it from
    // four different widget classes.
    for (QWidget *w : {static_cast<QWidget *>(check), static_cast<QWidget *>(edit), static_cast<QWidget *>(combo),
                       static_cast<QWidget *>(button)})
        QVERIFY2(painter.isHooked(w), w->metaObject()->className());

    QStyleOptionButton opt;
    opt.initFrom(check);
    // The rectangle is asked from the widget's current style, which is the painter after
    // activation, so it is the place the painter really draws at.
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check);
    const QImage checkImage = check->grab().toImage();
    // A square a scroll-bar thumb wide in the check box's colour, the box 2 pixels in.
    QCOMPARE(box.width(), check->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, check));
    QCOMPARE(box.height(), box.width());
    QCOMPARE(checkImage.pixelColor(box.left(), box.center().y()), check->palette().color(QPalette::Window));
    // Counted from the left of the square, pixels 0 and 1 are margin, pixel 2 is the outline and
    // pixel 3 is the surface.
    QCOMPARE(checkImage.pixelColor(box.topLeft() + QPoint(3, 3)), plainColor(painter.BtnSurfaceNormalColor));
    QCOMPARE(checkImage.pixelColor(box.left() + 2, box.center().y()), plainColor(painter.BtnOutLineBorderColor));
    // An edit keeping the derived colours: its frame in the parent's colour shaded 60.
    const TColor parent = QColorToColor(form.palette().color(QPalette::Window));
    // Row 11 is half way down the 22 pixel edit, and column 0 is its left frame.
    QCOMPARE(edit->grab().toImage().pixelColor(0, 11), plainColor(ShadeDown(parent, 60)));
    QCOMPARE(combo->grab().toImage().pixelColor(0, 11), plainColor(painter.BtnOutLineBorderColor));
    QCOMPARE(button->grab().toImage().pixelColor(40, 6), plainColor(painter.BtnSurfaceNormalColor));
}

void TestXPMenu::inactiveControlsGetTheirStyleBack()
{
    QWidget form;
    auto *plainButton = new QPushButton(QStringLiteral("确定"), &form);
    auto *styled = new QPushButton(QStringLiteral("取消"), &form);
    // Shared lifetime matters here too: own dies before form, which is why styled is given a null
    // style at the end.
    QProxyStyle own;
    styled->setStyle(&own);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QCOMPARE(plainButton->style(), painter.style());
    QCOMPARE(styled->style(), painter.style());
    // Taking one kind out of the set must unhook its widgets at once, without switching the whole
    // painter off.
    painter.SetXPControls(painter.XPControls() & ~TQZXPMenu::xcButton);
    QCOMPARE(plainButton->style(), QApplication::style());
    painter.SetXPControls(painter.XPControls() | TQZXPMenu::xcButton);
    QCOMPARE(plainButton->style(), painter.style());
    painter.SetActive(false);
    QCOMPARE(plainButton->style(), QApplication::style());
    // The painter has to remember this style across the removal and return of xcButton, and must
    // not take its own style for the widget's earlier one.
    QCOMPARE(styled->style(), &own);
    styled->setStyle(nullptr);
}

void TestXPMenu::flatMenuBorder_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void TestXPMenu::flatMenuBorder()
{
    QFETCH(bool, rtl);
    MenuForm f;
    // Set before activation, because the flat border changes the menu's measurements as well as
    // its painting.
    f.painter->FlatMenu = true;
    if (rtl)
        f.members->setLayoutDirection(Qt::RightToLeft);
    f.painter->SetActive(true);
    QVERIFY(f.open(f.plain));
    const XPDerivedColors c = f.painter->RefreshColors(f.members);
    const QImage img = f.members->grab().toImage();
    const int w = img.width(), h = img.height(), mid = h / 2;
    // Items sit inside a 3-pixel border.
    QCOMPARE(f.members->actionGeometry(f.enabled).left(), 3);
    // The last item column is w - 4, since the frame stands at w - 3 and the shadow takes w - 2
    // and w - 1.
    QCOMPARE(f.members->actionGeometry(f.enabled).right(), w - 4);
    // The frame, and the two-pixel shadow at the right and bottom with
    // button-face corners.
    QCOMPARE(img.pixelColor(0, mid), plainColor(c.flatBorder));
    QCOMPARE(img.pixelColor(w - 3, mid), plainColor(c.flatBorder));
    QCOMPARE(img.pixelColor(w / 2, h - 3), plainColor(c.flatBorder));
    QCOMPARE(img.pixelColor(w - 2, mid), plainColor(c.flatShadow));
    QCOMPARE(img.pixelColor(w - 1, mid), plainColor(c.flatShadow));
    QCOMPARE(img.pixelColor(w / 2, h - 1), plainColor(c.flatShadow));
    QCOMPARE(img.pixelColor(w / 2, h - 2), plainColor(c.flatShadow));
    // The shadow is set off by one corner at the top right and one at the bottom left, which show
    // the button face instead.
    const QColor face = f.members->palette().color(QPalette::Button);
    QCOMPARE(img.pixelColor(w - 1, 0), face);
    QCOMPARE(img.pixelColor(0, h - 1), face);
    // The icon strip runs on through the inner ring; the rest of the ring
    // is the item background.
    const int stripX = rtl ? w - 4 - 5 : 3 + 5;
    const int backX = rtl ? 3 + 5 : w - 4 - 5;
    // Row 0 is the frame and the items start at row 3, so rows 1 and 2 are the ring between them.
    QCOMPARE(img.pixelColor(stripX, 1), plainColor(c.iconColumn));
    QCOMPARE(img.pixelColor(stripX, 2), plainColor(c.iconColumn));
    QCOMPARE(img.pixelColor(backX, 1), plainColor(c.itemBack));
    if (!rtl)
        QCOMPARE(img.pixelColor(1, mid), plainColor(c.iconColumn));
    // A selected item stops one pixel short of the frame's right side.
    const QRect r = f.members->actionGeometry(f.plain);
    if (!rtl) {
        // r.right() is column w - 4, so the selection's right edge falls on w - 5 and leaves w - 4
        // in the item colour.
        QCOMPARE(img.pixelColor(r.right() - 1, r.center().y()), plainColor(c.selectFrame));
        QCOMPARE(img.pixelColor(r.right(), r.center().y()), plainColor(c.itemBack));
    }
}

void TestXPMenu::gradientItems_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("flat");
    QTest::newRow("left to right") << false << false;
    QTest::newRow("right to left") << true << false;
    QTest::newRow("flat, left to right") << false << true;
    QTest::newRow("flat, right to left") << true << true;
}

void TestXPMenu::gradientItems()
{
    QFETCH(bool, rtl);
    QFETCH(bool, flat);
    MenuForm f;
    f.painter->Gradient = true;
    f.painter->FlatMenu = flat;
    if (rtl)
        f.members->setLayoutDirection(Qt::RightToLeft);
    f.painter->SetActive(true);
    // Another item is selected, so the plain one shows its bare gradient.
    QVERIFY(f.open(f.enabled));
    const XPDerivedColors c = f.painter->RefreshColors(f.members);
    const QImage img = f.members->grab().toImage();
    // Above the caption of an unselected item, columns counted from the
    // icon side.
    const QRect r = f.members->actionGeometry(f.plain);
    // Columns count from the icon side, so one list of columns serves both directions. Row 1 of
    // the item lies above the caption and keeps its ink out of the samples.
    auto at = [&](int column) {
        return img.pixelColor(rtl ? r.right() - column : r.left() + column, r.top() + 1);
    };
    // With an icon column of 24 the levels are 0, 30, 87 and 96, and again 96 at the far end. They
    // cover the steep part, its last column and the upper limit.
    for (int column : {0, 10, 29, 40, r.width() - 1})
        QCOMPARE(at(column), plainColor(BlendToWhite(c.iconColumn, XPGradientLevel(column, 24))));
    if (flat) {
        // The border's ring carries the gradient on.
        const int x = rtl ? img.width() - 4 - 10 : 3 + 10;
        QCOMPARE(img.pixelColor(x, 1), plainColor(BlendToWhite(c.iconColumn, XPGradientLevel(10, 24))));
    }
    // The selection is drawn over the gradient.
    const QRect s = f.members->actionGeometry(f.enabled);
    // Read at the end away from the icons, where the gradient is lightest, so a selection drawn
    // under it or blended with it would show.
    QCOMPARE(img.pixelColor(rtl ? s.left() + 2 : s.right() - 2, s.center().y()), plainColor(c.selectFill));
}

void TestXPMenu::defaultItemEmbossed()
{
    MenuForm f;
    // The painted text is searched for its emboss colours, so the caption is set before the first
    // grab and stays the same for both.
    f.plain->setText(QStringLiteral("Default item"));
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
    const XPDerivedColors c = f.painter->RefreshColors(f.members);
    const QRect r = f.members->actionGeometry(f.plain);
    const QColor deepest = plainColor(ShadeDown(c.itemBack, 60));
    const QColor shallow = plainColor(ShadeDown(c.itemBack, 30));
    // Proves that the colour is absent without the emboss, since otherwise finding it later would
    // mean nothing.
    QCOMPARE(countColor(f.members->grab().toImage(), r, deepest), 0);
    // The menu is closed while the default action changes, so the next open() lays it out and
    // paints it afresh.
    f.members->hide();
    f.members->setDefaultAction(f.plain);
    QVERIFY(f.open(f.enabled));
    const QImage img = f.members->grab().toImage();
    QVERIFY(countColor(img, r, deepest) > 0);
    // The two shades, 60 and 30 below the item colour, must both appear: the emboss has more than
    // one step.
    QVERIFY(countColor(img, r, shallow) > 0);
}

void TestXPMenu::barItemPicture_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("left to right") << false << true;
    QTest::newRow("right to left") << true << true;
    QTest::newRow("disabled") << false << false;
}

void TestXPMenu::barItemPicture()
{
    QFETCH(bool, rtl);
    QFETCH(bool, enabled);
    MenuForm f;
    f.members->menuAction()->setIcon(solidIcon(Qt::red));
    f.members->menuAction()->setEnabled(enabled);
    QMenuBar *bar = f.form.menuBar();
    if (rtl)
        bar->setLayoutDirection(Qt::RightToLeft);
    f.painter->SetActive(true);
    f.form.resize(400, 200);
    f.form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f.form));
    const XPDerivedColors c = f.painter->RefreshColors(bar);
    const QRect r = bar->actionGeometry(f.members->menuAction());
    // Bar items count the picture's own width, not the icon column.
    const QFontMetrics fm(f.painter->captionFont());
    // Caption width plus 5, the 16 of the picture itself and 8 for a bar item. An icon column of
    // 24 would make the item 8 wider.
    QCOMPARE(r.width(), fm.horizontalAdvance(QStringLiteral("会员管理")) + 5 + 16 + 8);
    const QImage img = bar->grab().toImage();
    // Left to right the picture starts 1 pixel in. Right to left it covers r.right() - 20 to
    // r.right() - 5, so the two places are not mirror images.
    const int left = rtl ? r.right() - 5 - 16 + 1 : r.left() + 1;
    // An idle picture is dimmed, a disabled one greyed; beside it the bar.
    const QColor expected = enabled ? QColor(255, 76, 76) : QColor(159, 159, 159);
    QCOMPARE(img.pixelColor(left, r.top() + 3), expected);
    // With the pixel above this checks opposite corners, so a picture that is shifted or scaled
    // fails.
    QCOMPARE(img.pixelColor(left + 15, r.top() + 3 + 15), expected);
    QCOMPARE(img.pixelColor(rtl ? left + 16 : left - 1, r.top() + 3), plainColor(c.menuBar));
}

void TestXPMenu::memoAndRichEditFrames()
{
    QWidget form;
    form.resize(300, 200);
    auto *memo = new QPlainTextEdit(&form);
    memo->setGeometry(10, 10, 120, 60);
    auto *rich = new QTextEdit(&form);
    rich->setGeometry(10, 100, 120, 60);
    // Somewhere to put the focus at the end, so that neither memo holds it while the painter is
    // switched off.
    auto *plainEdit = new QLineEdit(&form);
    plainEdit->setGeometry(150, 10, 100, 22);
    // Kept from before activation, because the painter may widen the frame and has to give the old
    // width back.
    const int baseWidth = rich->frameWidth();
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QVERIFY(painter.isHooked(memo) && painter.isHooked(rich));
    QVERIFY(rich->frameWidth() >= 2);
    const XPDerivedColors c = painter.RefreshColors(memo);
    // Without focus or mouse the frame is the parent's colour shaded by 60, so it depends on the
    // form and not on the memo's own palette.
    const QColor idle = plainColor(ShadeDown(QColorToColor(form.palette().color(QPalette::Window)), 60));
    for (QWidget *w : {static_cast<QWidget *>(memo), static_cast<QWidget *>(rich)}) {
        const QImage img = w->grab().toImage();
        QCOMPARE(img.pixelColor(0, 30), idle);
        QCOMPARE(img.pixelColor(60, 0), idle);
        // One pixel further in the memo's own base colour must already show, so the visible line
        // is one pixel wide even though the frame is at least 2.
        QCOMPARE(img.pixelColor(1, 30), w->palette().color(QPalette::Base));
    }
    // Focused: the frame in the selection frame colour lightened 60.
    form.show();
    // Needs an active window and not just an exposed one, because hasFocus() stays false
    // otherwise.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    for (QWidget *w : {static_cast<QWidget *>(memo), static_cast<QWidget *>(rich)}) {
        w->setFocus();
        QTRY_VERIFY(w->hasFocus());
        QCOMPARE(w->grab().toImage().pixelColor(0, 30), plainColor(BlendToWhite(c.selectFrame, 60)));
    }
    plainEdit->setFocus();
    painter.SetActive(false);
    QCOMPARE(rich->frameWidth(), baseWidth);
}

void TestXPMenu::defaultButtonEmbossed()
{
    QWidget form;
    form.resize(300, 100);
    auto *plainButton = new QPushButton(QStringLiteral("Cancel"), &form);
    plainButton->setGeometry(10, 10, 90, 28);
    // The same caption and size as the other button, so being the default is the only difference
    // between the two images.
    auto *defaultButton = new QPushButton(QStringLiteral("Cancel"), &form);
    defaultButton->setGeometry(110, 10, 90, 28);
    defaultButton->setDefault(true);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    const QColor deepest = plainColor(ShadeDown(painter.BtnSurfaceNormalColor, 60));
    const QImage plainImage = plainButton->grab().toImage();
    const QImage defaultImage = defaultButton->grab().toImage();
    // 3 pixels are cut off on each side to keep frame lines of a similar shade out of the count.
    QCOMPARE(countColor(plainImage, plainImage.rect().adjusted(3, 3, -3, -3), deepest), 0);
    QVERIFY(countColor(defaultImage, defaultImage.rect().adjusted(3, 3, -3, -3), deepest) > 0);
}

void TestXPMenu::speedButtonGlyphCells_data()
{
    QTest::addColumn<int>("cells");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("down");
    QTest::addColumn<QColor>("centre");
    // Idle pictures on high colour are dimmed 30 %.
    QTest::newRow("normal: first cell, dimmed") << 4 << true << false << QColor(255, 76, 76);
    // The strip brings its own disabled picture, so the green cell is drawn as it is and not
    // greyed.
    QTest::newRow("disabled: second cell") << 4 << false << false << QColor(0, 255, 0);
    QTest::newRow("down: fourth cell") << 4 << true << true << QColor(255, 255, 0);
    // A strip of two has no fourth cell, so the first is used, and a button that is down does not
    // dim it.
    QTest::newRow("down, two cells: first") << 2 << true << true << QColor(255, 0, 0);
    // With no cell for the disabled state the first one is turned to grey instead, giving the same
    // 159 as in pictureLooks.
    QTest::newRow("disabled, one cell: greyed") << 1 << false << false << QColor(159, 159, 159);
}

void TestXPMenu::speedButtonGlyphCells()
{
    QFETCH(int, cells);
    QFETCH(bool, enabled);
    QFETCH(bool, down);
    QFETCH(QColor, centre);
    QWidget form;
    form.resize(200, 100);
    auto *button = new QToolButton(&form);
    button->setGeometry(10, 10, 60, 30);
    button->setProperty("Glyph", glyphStrip(cells));
    button->setProperty("NumGlyphs", cells);
    button->setCheckable(true);
    button->setChecked(down);
    button->setEnabled(enabled);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    const QImage img = button->grab().toImage();
    // A 16 x 16 cell centred in 60 x 30: from (22, 7).
    QCOMPARE(img.pixelColor(22, 7), centre);
    QCOMPARE(img.pixelColor(37, 22), centre);
    // One pixel left of the cell must be something else, or a fill of the whole button in that
    // colour would pass.
    QVERIFY(img.pixelColor(21, 7) != centre);
    const int made = painter.cachedPictureCount();
    button->grab();
    // Painting the same look again must take the cell from the cache and add nothing.
    QCOMPARE(painter.cachedPictureCount(), made);
}

void TestXPMenu::speedButtonLayout_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("rtl");
    QTest::newRow("glyph left") << int(XPGlyphLayout::Left) << false;
    QTest::newRow("glyph right") << int(XPGlyphLayout::Right) << false;
    QTest::newRow("glyph top") << int(XPGlyphLayout::Top) << false;
    QTest::newRow("glyph bottom") << int(XPGlyphLayout::Bottom) << false;
    QTest::newRow("glyph left, right to left") << int(XPGlyphLayout::Left) << true;
}

void TestXPMenu::speedButtonLayout()
{
    QFETCH(int, layout);
    QFETCH(bool, rtl);
    QWidget form;
    form.resize(200, 150);
    auto *button = new QToolButton(&form);
    button->setGeometry(10, 10, 100, 60);
    button->setText(QStringLiteral("Print"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setProperty("Glyph", glyphStrip(1));
    button->setProperty("Layout", layout);
    // The same 6 is passed to PlaceXPGlyph below. If the painter ignored the property, the glyph
    // would land elsewhere.
    button->setProperty("Spacing", 6);
    if (rtl)
        button->setLayoutDirection(Qt::RightToLeft);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    // Measured with TextShowMnemonic, so that an "&" in a caption would not count towards its
    // width.
    const QSize text = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
    const XPGlyphPlace place = PlaceXPGlyph(button->rect(), QSize(16, 16), text, XPGlyphLayout(layout), 6, rtl);
    const QImage img = button->grab().toImage();
    QCOMPARE(img.pixelColor(place.glyph), QColor(255, 76, 76));
    QCOMPARE(img.pixelColor(place.glyph + QPoint(15, 15)), QColor(255, 76, 76));
    // The glyph stands on the named side of the centre.
    const QPoint centre = button->rect().center();
    // The direction swaps only the left and right layouts, so a left glyph moves to the right side
    // when reading right to left.
    const bool right = layout == int(XPGlyphLayout::Right) || (rtl && layout == int(XPGlyphLayout::Left));
    // The pixels above only show that the painter agrees with PlaceXPGlyph. This part checks the
    // place itself against the layout's name.
    if (layout == int(XPGlyphLayout::Top))
        QVERIFY(place.glyph.y() + 16 <= centre.y());
    else if (layout == int(XPGlyphLayout::Bottom))
        QVERIFY(place.glyph.y() > centre.y());
    else if (right)
        QVERIFY(place.glyph.x() > centre.x());
    else
        QVERIFY(place.glyph.x() + 16 <= centre.x());
}

void TestXPMenu::memoSurfaceColour_data()
{
    QTest::addColumn<bool>("rich");
    QTest::addColumn<bool>("ownPalette");
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("trueStyle");
    QTest::addColumn<bool>("surface");
    // The surface colour is expected only with tag 0 and the true style together; either one alone
    // leaves the memo's colour.
    QTest::newRow("memo") << false << false << 0 << true << true;
    QTest::newRow("rich edit") << true << false << 0 << true << true;
    QTest::newRow("memo with its own palette") << false << true << 0 << true << true;
    QTest::newRow("rich edit with its own palette") << true << true << 0 << true << true;
    QTest::newRow("memo keeping the derived colours") << false << false << XPTagDerivedColors << true << false;
    QTest::newRow("memo never painted") << false << false << -1 << true << false;
    QTest::newRow("memo, derived-colour painter") << false << false << 0 << false << false;
}

void TestXPMenu::memoSurfaceColour()
{
    QFETCH(bool, rich);
    QFETCH(bool, ownPalette);
    QFETCH(int, tag);
    QFETCH(bool, trueStyle);
    QFETCH(bool, surface);
    QWidget form;
    form.resize(300, 200);
    // Both branches are cast to the common base, since the conditional operator finds no common
    // type for two unrelated pointers.
    QAbstractScrollArea *memo = rich ? static_cast<QAbstractScrollArea *>(new QTextEdit(&form))
                                     : static_cast<QAbstractScrollArea *>(new QPlainTextEdit(&form));
    memo->setGeometry(10, 10, 120, 60);
    if (tag)
        memo->setProperty("Tag", tag);
    const QColor own(255, 255, 200);
    // Without its own palette the memo inherits one, and the two cases have to be undone
    // differently at the end.
    if (ownPalette) {
        QPalette pal = memo->palette();
        pal.setColor(QPalette::Base, own);
        memo->setPalette(pal);
    }
    // Read before the painter exists, as the colour to which everything has to return.
    const QColor before = memo->palette().color(QPalette::Base);
    TQZXPMenu painter(&form);
    painter.SetControlUseTrueXPStyle(trueStyle);
    painter.SetActive(true);
    // The writing surface, inside the frame.
    const QColor shown = memo->viewport()->grab().toImage().pixelColor(20, 20);
    QCOMPARE(shown, surface ? plainColor(painter.BtnSurfaceNormalColor) : before);
    // Switching the true style over while active follows it.
    painter.SetControlUseTrueXPStyle(!trueStyle);
    // After the switch the condition is turned round: a row that began with derived colours now
    // gets the surface, unless its tag forbids it.
    const bool surfaceNow = !trueStyle && tag == 0;
    QCOMPARE(memo->palette().color(QPalette::Base), surfaceNow ? plainColor(painter.BtnSurfaceNormalColor) : before);
    // Puts the row's own setting back, so that switching off is tested from both styles.
    painter.SetControlUseTrueXPStyle(trueStyle);
    // Inactive: the memo's own colour (or its parent's) is back.
    painter.SetActive(false);
    QCOMPARE(memo->palette().color(QPalette::Base), before);
    // A colour of the right value is not enough: a memo that inherited its palette must inherit
    // again, or it would no longer follow its parent.
    QCOMPARE(memo->testAttribute(Qt::WA_SetPalette), ownPalette);
    QCOMPARE(memo->viewport()->grab().toImage().pixelColor(20, 20), before);
}

void TestXPMenu::bitmapButtonGlyph_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("strip");
    QTest::addColumn<QColor>("glyph");
    // Idle pictures on high colour are dimmed 30 %.
    const QColor dimmedRed(255, 76, 76);
    QTest::newRow("glyph left") << int(XPGlyphLayout::Left) << false << true << true << dimmedRed;
    QTest::newRow("glyph right") << int(XPGlyphLayout::Right) << false << true << true << dimmedRed;
    QTest::newRow("glyph top") << int(XPGlyphLayout::Top) << false << true << true << dimmedRed;
    QTest::newRow("glyph bottom") << int(XPGlyphLayout::Bottom) << false << true << true << dimmedRed;
    QTest::newRow("glyph left, right to left") << int(XPGlyphLayout::Left) << true << true << true << dimmedRed;
    // Of the four cells the second is green. A strip with that cell is not greyed, unlike the
    // plain icon two rows further on.
    QTest::newRow("disabled: the second cell") << int(XPGlyphLayout::Left) << false << false << true
                                               << QColor(Qt::green);
    QTest::newRow("icon instead of a strip") << int(XPGlyphLayout::Left) << false << true << false << dimmedRed;
    QTest::newRow("icon, disabled: greyed") << int(XPGlyphLayout::Left) << false << false << false
                                            << QColor(159, 159, 159);
}

void TestXPMenu::bitmapButtonGlyph()
{
    QFETCH(int, layout);
    QFETCH(bool, rtl);
    QFETCH(bool, enabled);
    QFETCH(bool, strip);
    QFETCH(QColor, glyph);
    QWidget form;
    form.resize(200, 150);
    // Makes the protected initStyleOption() callable, so the test can ask the style about the
    // button in its real state.
    struct OpenBitBtn : TQZBitBtn {
        using TQZBitBtn::TQZBitBtn;
        using TQZBitBtn::initStyleOption;
    };
    auto *button = new OpenBitBtn(QStringLiteral("Print"), &form);
    button->setGeometry(10, 10, 100, 60);
    if (strip) {
        // Strip and icon are alternatives here: the icon branch sets no "Glyph" property, so the
        // painter must fall back to the button's icon.
        button->setProperty("Glyph", glyphStrip(4));
        button->setProperty("NumGlyphs", 4);
    } else {
        button->setIcon(solidIcon(Qt::red));
    }
    button->setProperty("Layout", layout);
    button->setProperty("Spacing", 6);
    button->setEnabled(enabled);
    if (rtl)
        button->setLayoutDirection(Qt::RightToLeft);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QVERIFY(painter.isHooked(button));
    // Laid out in the button's contents as a speed button's face.
    QStyleOptionButton opt;
    button->initStyleOption(&opt);
    // The glyph is placed within the contents rectangle, not the whole button as for a tool
    // button, so the style is asked for it first.
    const QRect contents = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    const QSize text = QFontMetrics(button->font()).size(Qt::TextShowMnemonic, button->text());
    const XPGlyphPlace place = PlaceXPGlyph(contents, QSize(16, 16), text, XPGlyphLayout(layout), 6, rtl);
    const QImage img = button->grab().toImage();
    QCOMPARE(img.pixelColor(place.glyph), glyph);
    QCOMPARE(img.pixelColor(place.glyph + QPoint(15, 15)), glyph);
    // The pixel diagonally outside the corner must differ, which fixes the glyph's top left
    // exactly.
    QVERIFY(img.pixelColor(place.glyph - QPoint(1, 1)) != glyph);
    // The face is the painter's: the true-style surface colour.
    QCOMPARE(img.pixelColor(button->width() / 2, 4), plainColor(painter.BtnSurfaceNormalColor));
    // Inactive, the button draws its own face again.
    painter.SetActive(false);
    // The palette's button colour is the sign that the painter no longer draws this button.
    QCOMPARE(button->grab().toImage().pixelColor(button->width() / 2, 4), button->palette().color(QPalette::Button));
}

void TestXPMenu::checkBoxDoubleClickTogglesTwice()
{
    QWidget form;
    form.resize(200, 100);
    auto *check = new QCheckBox(QStringLiteral("打折"), &form);
    check->setGeometry(10, 10, 100, 22);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QVERIFY(painter.isHooked(check));
    // Counts the signals and not just the final state, since no toggle at all would also leave the
    // box unchecked.
    int toggles = 0;
    connect(check, &QCheckBox::toggled, &form, [&] { ++toggles; });
    // The second press of a double click arrives as a double click.
    const QPointF at(8, 11);
    // The events are built by hand, because the second press must have the double-click type. If
    // that type were ignored, the count would stop at 1.
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        // buttons() tells what is still held after the event, so it is empty for a release.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, check->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(check, &e);
    }
    QCOMPARE(toggles, 2);
    QVERIFY(!check->isChecked());
}

void TestXPMenu::transparentSpeedButton_data()
{
    QTest::addColumn<bool>("down");
    QTest::newRow("idle: the form shows through") << false;
    QTest::newRow("down: the form darkened") << true;
}

void TestXPMenu::transparentSpeedButton()
{
    QFETCH(bool, down);
    QWidget form;
    form.resize(200, 100);
    QPalette pal = form.palette();
    // Three different channels, none of them full, so that both a missing background and swapped
    // channels would show.
    pal.setColor(QPalette::Window, QColor(200, 220, 240));
    form.setPalette(pal);
    form.setAutoFillBackground(true);
    auto *button = new QToolButton(&form);
    button->setGeometry(10, 10, 60, 30);
    button->setProperty("Transparent", true);
    button->setCheckable(true);
    button->setChecked(down);
    TQZXPMenu painter(&form);
    // The derived colours are wanted here, as the tint of a pressed transparent button is made
    // from the selection fill.
    painter.SetControlUseTrueXPStyle(false);
    painter.SetActive(true);
    const XPDerivedColors c = painter.RefreshColors(button);
    const QColor tint = plainColor(BlendToWhite(c.selectFill, 20));
    // Down, each channel is joined bit by bit with the tint, which can only darken it: 200 (0xC8)
    // under a tint channel of 0xF0 gives 0xC0, or 192.
    const QColor expected = down ? QColor(200 & tint.red(), 220 & tint.green(), 240 & tint.blue()) : QColor(200, 220, 240);
    // The form is grabbed and not the button, because what shows through is painted by the form
    // underneath.
    const QImage img = form.grab().toImage();
    // Inside the frame, away from the (empty) face.
    QCOMPARE(img.pixelColor(10 + 4, 10 + 15), expected);
}

void TestXPMenu::comboButtonStrip_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::newRow("left to right") << false;
    QTest::newRow("right to left") << true;
}

void TestXPMenu::comboButtonStrip()
{
    QFETCH(bool, rtl);
    QWidget form;
    form.resize(200, 100);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("刷卡")});
    combo->setGeometry(10, 10, 120, 22);
    combo->setProperty("Tag", XPTagDerivedColors);
    if (rtl)
        combo->setLayoutDirection(Qt::RightToLeft);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    form.show();
    // The window has to be active for the combo to take the focus, on which the frame colour
    // depends.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    combo->setFocus();
    QTRY_VERIFY(combo->hasFocus());
    const XPDerivedColors c = painter.RefreshColors(combo);
    // The button is one pixel wider than a scroll bar, asked from the style in use.
    const int bw = combo->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, combo) + 1;
    const QImage img = combo->grab().toImage();
    const int y = img.height() / 2;
    // The button, the line along it in the focused frame colour, then the
    // strip in the control's colour.
    const int line = rtl ? 1 + bw : img.width() - 2 - bw;
    // Points from the line into the text side, so line - step is the button and line + step the
    // first pixel of the strip.
    const int step = rtl ? 1 : -1;
    QCOMPARE(img.pixelColor(line - step, y), plainColor(c.checkedFill));
    QCOMPARE(img.pixelColor(line, y), plainColor(BlendToWhite(c.selectFrame, 60)));
    // Checks the four pixels next to the line, which must all have the control's own colour.
    for (int i = 1; i < 5; ++i)
        QCOMPARE(img.pixelColor(line + i * step, y), combo->palette().color(QPalette::Base));
}

void TestXPMenu::panelBevels_data()
{
    QTest::addColumn<int>("outer");
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("border");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QPoint>("topLeft"); // where the outermost drawn bevel starts
    QTest::addColumn<bool>("raised");
    QTest::addColumn<bool>("painted");
    QTest::newRow("outer raised") << int(bvRaised) << int(bvNone) << 0 << 0 << QPoint(0, 0) << true << true;
    QTest::newRow("outer lowered") << int(bvLowered) << int(bvNone) << 0 << 0 << QPoint(0, 0) << false << true;
    // With no outer bevel the inner one starts right after the border, 2 pixels in from each side.
    QTest::newRow("inner lowered inside a border of 2") << int(bvNone) << int(bvLowered) << 2 << 0 << QPoint(2, 2)
                                                        << false << true;
    QTest::newRow("negative tag: its own look") << int(bvRaised) << int(bvNone) << 0 << -1 << QPoint(0, 0) << true
                                                << false;
}

void TestXPMenu::panelBevels()
{
    QFETCH(int, outer);
    QFETCH(int, inner);
    QFETCH(int, border);
    QFETCH(int, tag);
    QFETCH(QPoint, topLeft);
    QFETCH(bool, raised);
    QFETCH(bool, painted);
    QWidget form;
    form.resize(200, 100);
    auto *panel = new TQZPanel(&form);
    panel->setGeometry(10, 10, 80, 40);
    panel->setColor(QColor(180, 200, 220));
    panel->setBevelOuter(TBevelCut(outer));
    panel->setBevelInner(TBevelCut(inner));
    panel->setBorderWidth(border);
    panel->setBevelWidth(1);
    // Tag 0 is the same as having none, so the property is set only for the other rows.
    if (tag)
        panel->setProperty("Tag", tag);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    // A negative tag leaves the panel hooked; it only keeps the painter from drawing it.
    QVERIFY(painter.isHooked(panel));
    // Painted, the edges come from the panel's colour: 180, 200, 220 lightens to 225, 233, 241 and
    // darkens to 120, 142, 160. Otherwise they are the palette's own light and dark.
    const QColor light = painted ? plainColor(BlendToWhite(QColorToColor(QColor(180, 200, 220)), 60))
                                 : panel->palette().color(QPalette::Light);
    const QColor dark = painted ? plainColor(ShadeDown(QColorToColor(QColor(180, 200, 220)), 60))
                                : panel->palette().color(QPalette::Dark);
    QImage img = panel->grab().toImage();
    // The last pixel of the panel moved in by the same offset as the top left: (79, 39), or (77,
    // 37) with a border of 2.
    const QPoint bottomRight = QPoint(panel->width() - 1, panel->height() - 1) - topLeft;
    // Read 10 pixels along the edge, well away from the corners where light and dark meet.
    QCOMPARE(img.pixel(topLeft + QPoint(10, 0)), (raised ? light : dark).rgb());
    QCOMPARE(img.pixel(bottomRight - QPoint(10, 0)), (raised ? dark : light).rgb());
    // Inactive: the panel's own bevel colours again.
    painter.SetActive(false);
    img = panel->grab().toImage();
    // Switched off, the panel keeps its bevel and only the colours change back to the palette's.
    QCOMPARE(img.pixel(topLeft + QPoint(10, 0)), panel->palette().color(raised ? QPalette::Light : QPalette::Dark).rgb());
}

void TestXPMenu::groupBoxFrameAndCaption_data()
{
    QTest::addColumn<bool>("rtl");
    QTest::addColumn<bool>("flat");
    QTest::newRow("3-D") << false << false;
    QTest::newRow("flat") << false << true;
    QTest::newRow("3-D, right to left") << true << false;
}

void TestXPMenu::groupBoxFrameAndCaption()
{
    QFETCH(bool, rtl);
    QFETCH(bool, flat);
    QWidget form;
    form.resize(220, 120);
    auto *box = new QGroupBox(QStringLiteral("固定条码："), &form);
    box->setGeometry(10, 10, 180, 90);
    box->setFlat(flat);
    if (rtl)
        box->setLayoutDirection(Qt::RightToLeft);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QVERIFY(painter.isHooked(box));
    const TColor base = QColorToColor(box->palette().color(QPalette::Window));
    const QColor dark = plainColor(ShadeDown(base, 60)), light = plainColor(BlendToWhite(base, 60));
    const QFontMetrics fm(box->font());
    // The frame's top line runs through the middle of the caption's height, so the caption seems
    // to interrupt it.
    const int top = fm.height() / 2;
    const int tw = fm.horizontalAdvance(box->title());
    const QImage img = box->grab().toImage();
    // x counted from the caption's side.
    auto at = [&](int x, int y) { return img.pixelColor(rtl ? img.width() - 1 - x : x, y); };
    QCOMPARE(at(4, top), dark);
    // In 3-D a light line follows directly under the dark one; a flat box has the dark line alone.
    QCOMPARE(at(4, top + 1), flat ? box->palette().color(QPalette::Window) : light);
    QCOMPARE(img.pixelColor(0, top + 20), dark);
    // The gap: no frame line just before and after the caption, ink in it.
    QCOMPARE(at(8, top), box->palette().color(QPalette::Window));
    // The caption takes tw pixels from x = 9. The gap reaches one pixel beyond it on both sides,
    // and the line has resumed 4 pixels later.
    QCOMPARE(at(9 + tw, top), box->palette().color(QPalette::Window));
    QCOMPARE(at(9 + tw + 4, top), dark);
    // The lettering depends on the font, so dark pixels are counted instead of comparing exact
    // places.
    int ink = 0;
    for (int x = 9; x < 9 + tw; ++x)
        for (int y = 0; y < fm.height(); ++y)
            ink += qGray(at(x, y).rgb()) < 100;
    QVERIFY(ink > 10);
    // Above the frame line and beside the caption the box must show its own background.
    QCOMPARE(at(6, 3), box->palette().color(QPalette::Window));
}

namespace {

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject *, QEvent *e) override
    {
        // Sees only events sent to the filtered widget itself, so repaints of a memo's viewport
        // are not counted, just those of its frame.
        paints += e->type() == QEvent::Paint;
        // False lets the event go on to the widget, which must still paint.
        return false;
    }
};

} // namespace

void TestXPMenu::hotFollowsTheMouse()
{
    QWidget form;
    form.resize(300, 120);
    auto *memo = new QPlainTextEdit(&form);
    memo->setGeometry(10, 10, 120, 60);
    auto *off = new QPlainTextEdit(&form);
    off->setGeometry(150, 10, 120, 60);
    // Gets the same Enter event as the other memo, as a control that must not react to it.
    off->setEnabled(false);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    PaintCounter counter, offCounter;
    memo->installEventFilter(&counter);
    off->installEventFilter(&offCounter);
    // Works off the paints still waiting from the first show, so they are not taken for reactions
    // to the mouse.
    QCoreApplication::processEvents();
    counter.paints = offCounter.paints = 0;
    // The mouse comes over the memo: its frame is drawn hot.
    memo->setAttribute(Qt::WA_UnderMouse, true);
    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(memo, &enter);
    QApplication::sendEvent(off, &enter);
    // A repaint is only scheduled by the event and comes later through the event loop, hence the
    // waiting check.
    QTRY_VERIFY(counter.paints > 0);
    const XPDerivedColors c = painter.RefreshColors(memo);
    // The hot frame has the same colour as a focused one: the selection frame lightened by 60.
    QCOMPARE(memo->grab().toImage().pixelColor(0, 30), plainColor(BlendToWhite(c.selectFrame, 60)));
    // ... and leaves it.
    counter.paints = 0;
    memo->setAttribute(Qt::WA_UnderMouse, false);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(memo, &leave);
    QTRY_VERIFY(counter.paints > 0);
    // A disabled control is not hot.
    QCOMPARE(offCounter.paints, 0);
}

QTEST_MAIN(TestXPMenu)
#include "tst_xpmenu.moc"
