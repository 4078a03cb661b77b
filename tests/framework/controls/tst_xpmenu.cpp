#include "framework/controls/widgets/QzXPMenu.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyleOptionButton>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

using namespace qz;

namespace {

QIcon solidIcon(const QColor &color)
{
    QPixmap pm(16, 16);
    pm.fill(color);
    return QIcon(pm);
}

QColor plainColor(TColor c)
{
    return ColorToQColor(c);
}

QColor pixel(QWidget *w, const QPoint &at)
{
    return w->grab().toImage().pixelColor(at);
}

// A form with a main menu 会员管理 of pictured items and a popup menu.
struct MenuForm {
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
        leftAlone->setProperty("Tag", XPTagLeaveAlone);
        members->addSeparator();
        plain = members->addAction(QStringLiteral("积分换礼"));
        popup = new QMenu(&form);
        popup->addAction(QStringLiteral("复制"));
        painter = new TQZXPMenu(&form);
    }
    // Shows the drop-down with `active` selected.
    bool open(QAction *active)
    {
        members->popup(QPoint(10, 10));
        if (!QTest::qWaitForWindowExposed(members))
            return false;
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
};

void TestXPMenu::hooksMenusBarsAndPopups()
{
    MenuForm f;
    auto *untouched = new QMenu(&f.form);
    untouched->setProperty("Tag", XPTagLeaveAlone);
    f.painter->SetActive(true);
    QVERIFY(f.painter->isHooked(f.form.menuBar()));
    QVERIFY(f.painter->isHooked(f.members));
    QVERIFY(f.painter->isHooked(f.popup));
    QVERIFY(!f.painter->isHooked(untouched));
    QCOMPARE(f.members->style(), f.painter->style());
    // A menu added later is hooked before it shows.
    QMenu *later = f.form.menuBar()->addMenu(QStringLiteral("帮助"));
    later->ensurePolished();
    QVERIFY(f.painter->isHooked(later));
}

void TestXPMenu::selectedItemFillAndFrame()
{
    MenuForm f;
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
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
    QVERIFY(img.pixelColor(r.right() - 2, r.center().y()) != plainColor(c.selectFill));
    QVERIFY(img.pixelColor(r.left() + 1, r.center().y()) != plainColor(c.iconColumn));
}

void TestXPMenu::pictureLooks()
{
    MenuForm f;
    f.painter->SetActive(true);
    QVERIFY(f.open(f.plain));
    const QImage img = f.members->grab().toImage();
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
    const QImage before = f.members->grab().toImage();
    f.members->hide();
    f.painter->SetActive(true);
    QVERIFY(f.open(f.enabled));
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
    QProxyStyle own;
    f.popup->setStyle(&own);
    f.painter->SetActive(true);
    QCOMPARE(f.popup->style(), f.painter->style());
    delete f.painter;
    QCOMPARE(f.members->style(), QApplication::style());
    QCOMPARE(f.form.menuBar()->style(), QApplication::style());
    QCOMPARE(f.popup->style(), &own);
    // Menus still draw and later ones are left alone.
    QVERIFY(f.open(f.enabled));
    f.members->grab();
    QMenu *later = f.form.menuBar()->addMenu(QStringLiteral("帮助"));
    later->ensurePolished();
    QCOMPARE(later->style(), QApplication::style());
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
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    auto *onButton = qobject_cast<QToolButton *>(bar->widgetForAction(on));
    auto *offButton = qobject_cast<QToolButton *>(bar->widgetForAction(off));
    QVERIFY(painter.isHooked(bar) && painter.isHooked(onButton));
    const XPDerivedColors c = painter.RefreshColors(onButton);
    const QImage checked = onButton->grab().toImage();
    QCOMPARE(checked.pixelColor(1, 1), plainColor(c.checkedFill));
    QCOMPARE(checked.pixelColor(0, 1), plainColor(c.selectFrame));
    // An idle button: the bar's colour, and its picture dimmed.
    const QImage idle = offButton->grab().toImage();
    QCOMPARE(idle.pixelColor(1, 1), bar->palette().color(QPalette::Window));
    QCOMPARE(idle.pixelColor(idle.width() / 2, idle.height() / 2), QColor(255, 76, 76));
}

void TestXPMenu::controlColours_data()
{
    QTest::addColumn<int>("tag");
    QTest::addColumn<bool>("hidden");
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
    button->setVisible(!hidden);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QVERIFY(painter.isHooked(button));
    const XPDerivedColors c = painter.RefreshColors(button);
    const QColor got = button->grab().toImage().pixelColor(30, 4);
    if (surface == QLatin1String("true"))
        QCOMPARE(got, plainColor(painter.BtnSurfaceNormalColor));
    else if (surface == QLatin1String("derived"))
        QCOMPARE(got, plainColor(c.iconColumn));
    else {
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
    edit->setProperty("Tag", XPTagDerivedColors);
    auto *combo = new QComboBox(&form);
    combo->addItems({QStringLiteral("现金"), QStringLiteral("刷卡")});
    combo->setGeometry(10, 70, 120, 22);
    auto *button = new QPushButton(QStringLiteral("确定"), &form);
    button->setGeometry(10, 100, 80, 26);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    for (QWidget *w : {static_cast<QWidget *>(check), static_cast<QWidget *>(edit), static_cast<QWidget *>(combo),
                       static_cast<QWidget *>(button)})
        QVERIFY2(painter.isHooked(w), w->metaObject()->className());

    QStyleOptionButton opt;
    opt.initFrom(check);
    const QRect box = check->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, check);
    const QImage checkImage = check->grab().toImage();
    QCOMPARE(checkImage.pixelColor(box.topLeft() + QPoint(3, 3)), plainColor(painter.BtnSurfaceNormalColor));
    QCOMPARE(checkImage.pixelColor(box.left(), box.center().y()), plainColor(painter.BtnOutLineBorderColor));
    // An edit keeping the derived colours: its frame in the parent's colour shaded 60.
    const TColor parent = QColorToColor(form.palette().color(QPalette::Window));
    QCOMPARE(edit->grab().toImage().pixelColor(0, 11), plainColor(ShadeDown(parent, 60)));
    QCOMPARE(combo->grab().toImage().pixelColor(0, 11), plainColor(painter.BtnOutLineBorderColor));
    QCOMPARE(button->grab().toImage().pixelColor(40, 6), plainColor(painter.BtnSurfaceNormalColor));
}

void TestXPMenu::inactiveControlsGetTheirStyleBack()
{
    QWidget form;
    auto *plainButton = new QPushButton(QStringLiteral("确定"), &form);
    auto *styled = new QPushButton(QStringLiteral("取消"), &form);
    QProxyStyle own;
    styled->setStyle(&own);
    TQZXPMenu painter(&form);
    painter.SetActive(true);
    QCOMPARE(plainButton->style(), painter.style());
    QCOMPARE(styled->style(), painter.style());
    painter.SetXPControls(painter.XPControls() & ~TQZXPMenu::xcButton);
    QCOMPARE(plainButton->style(), QApplication::style());
    painter.SetXPControls(painter.XPControls() | TQZXPMenu::xcButton);
    QCOMPARE(plainButton->style(), painter.style());
    painter.SetActive(false);
    QCOMPARE(plainButton->style(), QApplication::style());
    QCOMPARE(styled->style(), &own);
    styled->setStyle(nullptr);
}

QTEST_MAIN(TestXPMenu)
#include "tst_xpmenu.moc"
