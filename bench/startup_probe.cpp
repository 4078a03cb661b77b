// Preloaded (LD_PRELOAD) into a program that bench_startup times: when the
// window titled QZ_PROBE_TITLE (any window when it is empty) has painted
// for the first time (its paint event handled, text and all, and on an X
// display the painted picture taken in by the server), the probe prints the
// moment on the steady clock and the process's resident memory, and ends
// the program there and then; another window painted first (a splash
// aside) ends it too, saying so. The program itself is run unchanged.

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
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

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QString title) : m_title(std::move(title)) {}

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && object->isWidgetType()) {
            auto *w = static_cast<QWidget *>(object);
            if (!w->isWindow() || w->windowType() == Qt::SplashScreen)
                return false;
            if (m_title.isEmpty() || w->windowTitle() == m_title) {
                // After the paint event, once the picture went to the screen.
                QMetaObject::invokeMethod(
                    qApp,
                    [] {
                        waitForXServer();
                        const auto at = std::chrono::steady_clock::now().time_since_epoch();
                        std::printf("window painted %lld rss %ld\n",
                                    static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(at).count()),
                                    residentKb());
                        std::fflush(nullptr);
                        std::_Exit(0);
                    },
                    Qt::QueuedConnection);
                return false;
            }
            // Another window first (a message that the program cannot go
            // on): it would wait for an answer nobody gives.
            std::fprintf(stdout, "another window painted first: %s\n", qPrintable(w->windowTitle()));
            std::fflush(nullptr);
            std::_Exit(3);
        }
        return false;
    }

private:
    QString m_title;
};

void installProbe()
{
    if (!qEnvironmentVariableIsSet("QZ_PROBE_TITLE"))
        return;
    QCoreApplication::instance()->installEventFilter(new FirstPaint(qEnvironmentVariable("QZ_PROBE_TITLE")));
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installProbe)
