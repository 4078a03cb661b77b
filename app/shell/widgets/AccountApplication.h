#pragma once

#include <QApplication>
#include <exception>

namespace qz {

// The program's application object. An error that leaves a window's handler
// (a database that stopped answering in a menu command, a file that cannot
// be written) is shown to the user and the program carries on, as the old
// platform's default error report did; EAbort leaves quietly.
class TAccountApplication : public QApplication {
    Q_OBJECT
public:
    TAccountApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    bool notify(QObject *receiver, QEvent *event) override;
};

// The default error report: the error's text in an error box with the
// application title as caption.
void ShowErrorReport(const std::exception &error);

// Names the program at start-up: "Account" where settings and files are
// named, and the application title as the caption of every message box that
// has none of its own.
void NameApplication();

// Loads Qt's own Chinese texts (the standard file and message dialogs, the
// edits' context menus) from the platform's Qt translations; false when
// they are not installed, and the program goes on with Qt's English.
bool LoadQtChineseTexts();

} // namespace qz
