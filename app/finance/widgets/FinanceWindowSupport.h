#pragma once

#include <QString>

class QDate;
class QHBoxLayout;
class QLineEdit;
class QWidget;

namespace qz {

class TDataSet;

// What the finance windows share: money fields shown as "0.00", a labelled
// plain edit in a row, and the current shop.
void showMoneyAsFixed(TDataSet *ds, const QString &format = QStringLiteral("0.00"));
QLineEdit *addLabelledEdit(QHBoxLayout *row, QWidget *parent, const QString &label, const QString &name);
QString currentShop();
// Whether a statistics window must not query this period: a first day
// after the last is refused with a message.
bool refusesPeriod(const QDate &from, const QDate &to);

} // namespace qz
