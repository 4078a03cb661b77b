// Preloaded (LD_PRELOAD) into a program that bench_startup times: when the
// window titled QZ_PROBE_TITLE (any window when it is empty) first paints,
// the program ends there and then, so the time until it ends is its time
// from process start to that window on the screen; another window painted
// first (a splash aside) ends it too, saying so. The program itself is run
// unchanged.

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <cstdio>
#include <cstdlib>

namespace {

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
                std::fputs("window painted\n", stdout);
                std::fflush(nullptr);
                std::_Exit(0);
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
