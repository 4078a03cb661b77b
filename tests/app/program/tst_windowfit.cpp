// Every window the program can open fits the smallest counter screen,
// 1024 x 768, with all its buttons on the screen.

#include "app/main/ProgramWindows.h"
#include "tests/app/shell/ShellWindowSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace qz;

class TestWindowFit : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyWindowFitsTheScreen_data();
    void everyWindowFitsTheScreen();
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
    test::ShellServicesFixture f(QStringLiteral("sqlite"));
    ScriptedMessages msgs;
    auto main = test::makeMain();
    std::unique_ptr<QWidget> w(CreateRegisteredWindow(className, nullptr));
    QVERIFY(w);
    w->setWindowModality(Qt::NonModal);
    {
        ModalCloser closer(w.get());
        w->show();
        QTest::qWait(50);
    }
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
        if (!b->isVisibleTo(w.get()))
            continue;
        const QRect onWindow(b->mapTo(w.get(), QPoint(0, 0)), b->size());
        QVERIFY2(w->rect().contains(onWindow),
                 qPrintable(QStringLiteral("%1: button %2 (%3) lies outside at %4,%5")
                                .arg(w->windowTitle(), b->text(), b->objectName())
                                .arg(onWindow.x())
                                .arg(onWindow.y())));
    }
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
