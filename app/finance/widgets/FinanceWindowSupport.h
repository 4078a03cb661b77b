#pragma once

#include <QString>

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

} // namespace qz
