// Qt headers nearly every unit of a library reads, compiled once per
// library: parsing them is most of a unit's compile time.
#include <QtCore/QtCore>
#ifdef QT_GUI_LIB
#include <QtGui/QtGui>
#endif
#ifdef QT_WIDGETS_LIB
#include <QtWidgets/QtWidgets>
#endif
#ifdef QT_SQL_LIB
#include <QtSql/QtSql>
#endif
