// Every window the program can open fits the smallest counter screen,
// 1024 x 768, with all its buttons on the screen, each showing its whole
// caption in the CJK face the program draws with.
//
// Layout does not depend on the database engine, so the windows open over a
// SQLite account set only.

#include "app/customers/widgets/CardPassword.h"
#include "app/customers/widgets/GiftCatalogueWindows.h"
#include "app/customers/widgets/GiftPicker.h"
#include "app/customers/widgets/PointsGiftWindows.h"
#include "app/customers/widgets/RechargeWindows.h"
#include "app/customers/widgets/VehicleWindows.h"
#include "app/main/ProgramWindows.h"
#include "app/shell/widgets/GridPicker.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/Select.h"
#include "app/stock/widgets/CategoryPicker.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFontInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

using namespace qz;

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowFitsTheScreen_data();
    void everyWindowFitsTheScreen();
    void everyButtonShowsItsCaption_data();
    void everyButtonShowsItsCaption();
};

namespace {

const QRect counterScreen(0, 0, 1024, 768);

// Closes whatever modal dialog a window opens while it shows (a query
// condition, a picker), so the window itself can be measured.
class ModalCloser {
public:
    explicit ModalCloser(QWidget *keep)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [keep] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal && modal != keep)
                modal->close();
        });
        m_timer.start(20);
    }

private:
    QTimer m_timer;
};

// The dialogs windows open for a moment (a find, a pick, a memo), which the
// form factory does not know.
const QMap<QString, WindowFactory> &openedDialogs()
{
    static const QMap<QString, WindowFactory> dialogs = {
        {QStringLiteral("TFrmFind"), [](QWidget *owner) { return new TFrmFind(owner); }},
        {QStringLiteral("TFrmAselect"), [](QWidget *owner) { return new TFrmAselect(owner); }},
        {QStringLiteral("TFrmClientMemo"), [](QWidget *owner) { return new TFrmClientMemo(owner); }},
        {QStringLiteral("TFrmAEditCode"), [](QWidget *owner) { return new TFrmAEditCode(owner); }},
        {QStringLiteral("TFrmReaderpw"), [](QWidget *owner) { return new TFrmReaderpw(owner); }},
        {QStringLiteral("TFrmACardZsItemEdit"), [](QWidget *owner) { return new TFrmACardZsItemEdit(owner); }},
        {QStringLiteral("TFrmSanBaoMemo"), [](QWidget *owner) { return new TFrmSanBaoMemo(owner); }},
        {QStringLiteral("TFrmACardZsEdit"), [](QWidget *owner) { return new TFrmACardZsEdit(owner); }},
        {QStringLiteral("TFrmACardAddEdit"), [](QWidget *owner) { return new TFrmACardAddEdit(owner); }},
        {QStringLiteral("TFrmaSelectZsItem"), [](QWidget *owner) { return new TFrmaSelectZsItem(owner); }},
    };
    return dialogs;
}

QWidget *createWindow(const QString &className)
{
    if (const WindowFactory make = openedDialogs().value(className))
        return make(nullptr);
    return CreateRegisteredWindow(className, nullptr);
}

// A window shown on its own over a fresh account set, with the modal
// dialogs it opens on showing closed; the services live as long as it.
struct OpenWindow {
    explicit OpenWindow(const QString &className)
        : services(QStringLiteral("sqlite")), main(test::makeMain()), window(createWindow(className))
    {
        if (!window)
            return;
        window->setWindowModality(Qt::NonModal);
        ModalCloser closer(window.get());
        window->show();
        QTest::qWait(50);
    }

    test::ShellServicesFixture services;
    ScriptedMessages msgs;
    std::unique_ptr<TFrmAMain> main;
    std::unique_ptr<QWidget> window;
};

// The buttons of a window a person sees, with a caption.
QList<QAbstractButton *> captionedButtons(QWidget *window)
{
    QList<QAbstractButton *> shown;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->isVisibleTo(window) && !b->text().isEmpty())
            shown << b;
    return shown;
}

// The width the button's style leaves its caption: the contents inside the
// frame, less the icon and the check indicator drawn beside it.
int captionRoom(QAbstractButton *b)
{
    QStyle *style = b->style();
    const int iconRoom = b->icon().isNull() ? 0 : b->iconSize().width() + 4;
    if (auto *tool = qobject_cast<QToolButton *>(b)) {
        // A tool button draws its label inside its frame; an icon only
        // shares the row when the text stands beside it.
        QStyleOptionToolButton opt;
        opt.initFrom(tool);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, tool);
        const bool beside = tool->toolButtonStyle() == Qt::ToolButtonTextBesideIcon;
        return tool->width() - 2 * frame - (beside ? iconRoom : 0);
    }
    if (qobject_cast<QPushButton *>(b)) {
        QStyleOptionButton opt;
        opt.initFrom(b);
        opt.text = b->text();
        return style->subElementRect(QStyle::SE_PushButtonContents, &opt, b).width() - iconRoom;
    }
    QStyleOptionButton opt;
    opt.initFrom(b);
    opt.text = b->text();
    const auto contents = qobject_cast<QRadioButton *>(b) ? QStyle::SE_RadioButtonContents
                                                          : QStyle::SE_CheckBoxContents;
    return style->subElementRect(contents, &opt, b).width() - iconRoom;
}

// The caption as painted: the mnemonic's & gone, its letter underlined.
QString shownCaption(const QAbstractButton *b)
{
    const QString text = b->text();
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text[i];
    }
    return shown;
}

} // namespace

void TestWindowFit::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry(), counterScreen);
    RegisterProgramWindows();
}

void TestWindowFit::everyWindowFitsTheScreen_data()
{
    QTest::addColumn<QString>("className");
    RegisterProgramWindows();
    for (const QString &name : RegisteredWindowClasses())
        QTest::newRow(qPrintable(name)) << name;
}

void TestWindowFit::everyWindowFitsTheScreen()
{
    QFETCH(QString, className);
    OpenWindow open(className);
    QWidget *w = open.window.get();
    QVERIFY(w);
    if (!w->isVisible())
        QSKIP("the window closed itself on showing");
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect frame = w->frameGeometry();
    QVERIFY2(frame.width() <= avail.width() && frame.height() <= avail.height(),
             qPrintable(QStringLiteral("%1 is %2 x %3").arg(w->windowTitle()).arg(frame.width()).arg(frame.height())));
    QVERIFY2(avail.contains(frame), qPrintable(QStringLiteral("%1 lies at %2,%3")
                                                   .arg(w->windowTitle())
                                                   .arg(frame.x())
                                                   .arg(frame.y())));
    for (QAbstractButton *b : w->findChildren<QAbstractButton *>()) {
        if (!b->isVisibleTo(w))
            continue;
        const QRect onWindow(b->mapTo(w, QPoint(0, 0)), b->size());
        QVERIFY2(w->rect().contains(onWindow),
                 qPrintable(QStringLiteral("%1: button %2 (%3) lies outside at %4,%5")
                                .arg(w->windowTitle(), b->text(), b->objectName())
                                .arg(onWindow.x())
                                .arg(onWindow.y())));
    }
}

void TestWindowFit::everyButtonShowsItsCaption_data()
{
    everyWindowFitsTheScreen_data();
    for (const QString &name : openedDialogs().keys())
        QTest::newRow(qPrintable(name)) << name;
}

// The whole caption fits inside the button, measured in the font the button
// paints with, and no two buttons of a window read alike (a cut caption
// that leaves 保存退出 and 取消退出 both showing 退出).
void TestWindowFit::everyButtonShowsItsCaption()
{
    QFETCH(QString, className);
    OpenWindow open(className);
    QWidget *w = open.window.get();
    QVERIFY(w);
    if (!w->isVisible())
        QSKIP("the window closed itself on showing");
    QStringList faults;
    // Buttons of one panel; the same caption in two groups (生成 of the
    // fixed and of the serial codes) is told apart by its group. With every
    // caption whole, what a button shows is its caption.
    QSet<QPair<QWidget *, QString>> seen;
    for (QAbstractButton *b : captionedButtons(w)) {
        const QString caption = shownCaption(b);
        const QString family = QFontInfo(b->font()).family();
        // Measured in another face the figures would say nothing of the counter.
        QVERIFY2(family.startsWith(QStringLiteral("Noto Sans CJK")),
                 qPrintable(QStringLiteral("%1: %2 draws in %3").arg(w->windowTitle(), caption, family)));
        const int needed = b->fontMetrics().size(Qt::TextShowMnemonic, b->text()).width();
        const int room = captionRoom(b);
        if (needed > room)
            faults << QStringLiteral("%1 needs %2 pixels, has %3").arg(caption).arg(needed).arg(room);
        // A pick button "..." is told apart by the box it stands beside.
        if (caption == QStringLiteral("..."))
            continue;
        const auto key = qMakePair(b->parentWidget(), caption);
        if (seen.contains(key))
            faults << QStringLiteral("two buttons read %1").arg(caption);
        seen.insert(key);
    }
    QVERIFY2(faults.isEmpty(), qPrintable(w->windowTitle() + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
}

// The screen of the smallest counter: the offscreen platform is given one
// screen of 1024 x 768 before the application starts.
int main(int argc, char **argv)
{
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screen.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.write(R"({"screens":[{"name":"counter","x":0,"y":0,"width":1024,"height":768,)"
               R"("logicalDpiX":96,"logicalDpiY":96,"dpr":1}]})");
    file.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    TestWindowFit test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowfit.moc"
