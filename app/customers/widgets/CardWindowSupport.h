#pragma once

#include <functional>

class QDateEdit;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QString;
class QWidget;

namespace qz {

class Money;
class Transaction;

// What the card windows share: their messages, their unit of work and the
// rows of their dialogs.
namespace cardwindows {

void info(const QString &text);
// The shop the program runs for.
QString shop();
// Runs one write in its own unit; a refusal or failure is shown.
bool inUnit(const std::function<void(Transaction &)> &write);

QLineEdit *formEdit(QFormLayout *form, const QString &label, const QString &name, bool readOnly = false);
QDateEdit *formDate(QFormLayout *form, const QString &label, const QString &name);
QPushButton *dialogButton(QHBoxLayout *row, QWidget *parent, const QString &text, const QString &name);
QString moneyText(Money m);

} // namespace cardwindows
} // namespace qz
