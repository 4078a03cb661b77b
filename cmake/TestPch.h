// Headers nearly every test reads, compiled once per test folder: parsing
// the Qt headers is most of a test's compile time.
#include <QtTest>
#include <QSignalSpy>
#include <QTemporaryDir>
#ifdef QT_SQL_LIB
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlRecord>
#endif
#ifdef QT_WIDGETS_LIB
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>
#endif
