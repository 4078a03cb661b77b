/*
 * Gives the card windows their shared messages, form rows and buttons, and one way to run a write.
 * A window passes its write to inUnit, which runs it in a unit on the account database, shows any
 * failure itself and returns only whether it succeeded.
 */
#include "app/customers/widgets/CardWindowSupport.h"

#include "app/documents/DocumentError.h"
#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/MessageService.h"
#include "platform/Money.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

namespace qz::cardwindows {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

} // namespace

void info(const QString &text)
{
    showMessage(QString(), text, MsgKind::Information, MsgOk);
}

QString shop()
{
    return appSession().currentShopNo;
}

bool inUnit(const std::function<void(Transaction &)> &write)
{
    try {
        // The refusals caught below show their own text. The general handler has to stay last, or
        // it would also take refusals derived from std::exception.
        runUnit(AccountDatabase(), write);
    } catch (const CustomerError &e) {
        info(e.message());
        return false;
    } catch (const CardError &e) {
        info(e.message());
        return false;
    } catch (const ValueRefused &e) {
        // A text or amount that cannot be stored: it says which.
        info(e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return false;
    }
    return true;
}

QLineEdit *formEdit(QFormLayout *form, const QString &label, const QString &name, bool readOnly)
{
    // The form should already sit on a widget, because that widget becomes the edit's parent and
    // owner.
    auto *e = new QLineEdit(form->parentWidget());
    e->setObjectName(name);
    e->setReadOnly(readOnly);
    form->addRow(label, e);
    return e;
}

QDateEdit *formDate(QFormLayout *form, const QString &label, const QString &name)
{
    auto *d = new QDateEdit(form->parentWidget());
    d->setObjectName(name);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    form->addRow(label, d);
    return d;
}

QPushButton *dialogButton(QHBoxLayout *row, QWidget *parent, const QString &text, const QString &name)
{
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // Keeps Enter in one of the dialog's edits from pressing this button.
    b->setAutoDefault(false);
    row->addWidget(b);
    return b;
}

QString moneyText(Money m)
{
    // Cutting two characters leaves two decimals only while toString writes four: 12.5 as
    // "12.5000" becomes "12.50".
    return m.rounded(2).toString().chopped(2);
}

} // namespace qz::cardwindows
