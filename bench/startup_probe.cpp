// Preloaded (LD_PRELOAD) into a program that bench_startup times: when the
// window titled QZ_PROBE_TITLE (any window when it is empty) has painted
// for the first time (its paint event handled, text and all, and on an X
// display the painted picture taken in by the server), the probe prints the
// moment on the steady clock and the process's resident memory, and ends
// the program there and then; another window painted first (a splash
// aside) ends it too, saying so. The program itself is run unchanged.
//
// With QZ_PROBE_LOGIN set (an operator's code; QZ_PROBE_PASSWORD the
// password) the probe goes on past the account-set window as a person
// would, once each window has painted: it presses the set window's 确定
// (the set listed first), fills the operator login and presses 登陆, closes
// the daily reminder when it shows, and prints the resident memory once
// the main form has painted with its desktop and no dialog over it.

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMetaObject>
#include <QPointer>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>

namespace {

// Resident memory of this process in kB (VmRSS), 0 when unknown.
long residentKb()
{
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, "VmRSS:", 6) == 0) {
            kb = std::strtol(line + 6, nullptr, 10);
            break;
        }
    std::fclose(f);
    return kb;
}

// On an X display: waits for a reply of the server, so everything sent
// before (the window's map and its painted picture) has been handled by it.
// Looked up at run time: the xcb library is in the process only when Qt
// runs on X.
void waitForXServer()
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection())
        return;
    struct Cookie {
        unsigned int sequence;
    };
    using Request = Cookie (*)(void *);
    using Reply = void *(*)(void *, Cookie, void **);
    auto request = reinterpret_cast<Request>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus"));
    auto reply = reinterpret_cast<Reply>(dlsym(RTLD_DEFAULT, "xcb_get_input_focus_reply"));
    if (!request || !reply)
        return;
    void *error = nullptr;
    std::free(reply(x11->connection(), request(x11->connection()), &error));
    std::free(error);
}

// "<what> painted <steady-clock ns> rss <kB>", once the picture is on the screen.
void reportPainted(const char *what)
{
    waitForXServer();
    const auto at = std::chrono::steady_clock::now().time_since_epoch();
    std::printf("%s painted %lld rss %ld\n", what,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at).count()),
                residentKb());
    std::fflush(nullptr);
}

[[noreturn]] void endProgram(int code)
{
    std::fflush(nullptr);
    std::_Exit(code);
}

QWidget *windowNamed(const char *name)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String(name))
            return w;
    return nullptr;
}

// Presses a window's button by its object name; a missing one ends the run.
void press(QWidget *window, const char *button)
{
    auto *b = window->findChild<QAbstractButton *>(QLatin1String(button));
    if (!b) {
        std::printf("no button %s in %s\n", button, qPrintable(window->objectName()));
        endProgram(4);
    }
    b->click();
}

class Probe : public QObject {
public:
    Probe(QString title, QString login, QString password, bool drive)
        : m_title(std::move(title)), m_login(std::move(login)), m_password(std::move(password)), m_drive(drive)
    {
    }

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Paint || !object->isWidgetType())
            return false;
        auto *w = static_cast<QWidget *>(object);
        if (m_stage == Stage::MainForm && w->window()->objectName() == QLatin1String("FrmAMain")) {
            mainFormPainted();
            return false;
        }
        if (!w->isWindow() || w->windowType() == Qt::SplashScreen)
            return false;
        if (m_stage == Stage::FirstWindow && (m_title.isEmpty() || w->windowTitle() == m_title)) {
            m_stage = m_drive ? Stage::MainForm : Stage::Done;
            // After the paint event, once the picture went to the screen.
            QPointer<QWidget> window(w);
            later([this, window] {
                reportPainted("window");
                if (!m_drive)
                    endProgram(0);
                if (window)
                    press(window, "BtnOk");
            });
            return false;
        }
        if (m_stage == Stage::MainForm && answer(w))
            return false;
        if (m_stage == Stage::FirstWindow || m_stage == Stage::MainForm) {
            // Another window (a message that the program cannot go on): it
            // would wait for an answer nobody gives.
            std::fprintf(stdout, "another window painted first: %s\n", qPrintable(w->windowTitle()));
            endProgram(3);
        }
        return false;
    }

private:
    enum class Stage { FirstWindow, MainForm, Done };

    template <typename F>
    void later(F f)
    {
        QMetaObject::invokeMethod(qApp, std::move(f), Qt::QueuedConnection);
    }

    // The windows between the set window and the main form; false for any other.
    bool answer(QWidget *w)
    {
        const QString name = w->objectName();
        if (name == QLatin1String("FrmAMain"))
            return true;
        const bool login = name == QLatin1String("FrmALogin");
        if (!login && name != QLatin1String("FrmAlerk"))
            return false;
        if (m_answered.contains(name))
            return true;
        m_answered << name;
        QPointer<QWidget> window(w);
        later([this, window, login] {
            if (!window)
                return;
            if (login) {
                auto *user = window->findChild<QComboBox *>(QStringLiteral("CbxUsercode"));
                auto *password = window->findChild<QLineEdit *>(QStringLiteral("EdtPassword"));
                if (!user || !password || user->findText(m_login) < 0) {
                    std::printf("the login offers no operator %s\n", qPrintable(m_login));
                    endProgram(4);
                }
                user->setCurrentIndex(user->findText(m_login));
                password->setText(m_password);
                press(window, "BtnLogin");
            } else if (auto *dialog = qobject_cast<QDialog *>(window.data())) {
                dialog->reject();
            } else {
                window->close();
            }
            // The part of the main form the window covered is painted
            // again (a display asks for it; offscreen nobody does).
            later([] {
                if (QWidget *main = windowNamed("FrmAMain"))
                    main->update();
            });
        });
        return true;
    }

    // The main form counts once its desktop shows and no dialog is over it.
    void mainFormPainted()
    {
        QWidget *main = windowNamed("FrmAMain");
        auto *desktop = main ? main->findChild<QWidget *>(QStringLiteral("FrmADesktop")) : nullptr;
        if (!desktop || !desktop->isVisible() || QApplication::activeModalWidget())
            return;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w != main && w->isVisible() && w->windowType() != Qt::ToolTip)
                return;
        m_stage = Stage::Done;
        later([] {
            reportPainted("main");
            endProgram(0);
        });
    }

    QString m_title, m_login, m_password;
    bool m_drive;
    Stage m_stage = Stage::FirstWindow;
    QStringList m_answered;
};

void installProbe()
{
    if (!qEnvironmentVariableIsSet("QZ_PROBE_TITLE"))
        return;
    QCoreApplication::instance()->installEventFilter(
        new Probe(qEnvironmentVariable("QZ_PROBE_TITLE"), qEnvironmentVariable("QZ_PROBE_LOGIN"),
                  qEnvironmentVariable("QZ_PROBE_PASSWORD"), qEnvironmentVariableIsSet("QZ_PROBE_LOGIN")));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
