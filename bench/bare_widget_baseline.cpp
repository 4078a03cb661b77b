// The plain Qt 6 widget program bench_startup compares the program's
// start-up with: an application object and one window, shown.

#include <QApplication>
#include <QLabel>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("帐套选择"));
    window.setWindowTitle(QStringLiteral("帐套选择"));
    window.resize(400, 300);
    window.show();
    return QApplication::exec();
}
