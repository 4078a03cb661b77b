/*
 * Small helpers shared by the finance windows: the display format of amounts, a labelled edit, the
 * current shop and the refusal of a reversed period.
 */
#include "app/finance/widgets/FinanceWindowSupport.h"

#include "app/finance/Period.h"
#include "app/shell/AppSession.h"
#include "platform/MessageService.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace qz {

void showMoneyAsFixed(TDataSet *ds, const QString &format)
{
    if (!ds)
        return;
    // Picks fields by data type, not by name, so quantities held as decimals or floats get the
    // format too, while integers and texts keep theirs.
    for (TField *f : ds->Fields()) {
        switch (f->DataType()) {
        case TFieldType::ftCurrency:
        case TFieldType::ftBCD:
        case TFieldType::ftFMTBcd:
        case TFieldType::ftFloat:
            f->setDisplayFormat(format);
            break;
        default:
            break;
        }
    }
}

QLineEdit *addLabelledEdit(QHBoxLayout *row, QWidget *parent, const QString &label, const QString &name)
{
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(name);
    auto *l = new QLabel(label, parent);
    l->setBuddy(edit);
    row->addWidget(l);
    row->addWidget(edit);
    return edit;
}

// Read from the session at each call, so callers need not keep a copy that could become outdated.
QString currentShop()
{
    return appSession().currentShopNo;
}

bool refusesPeriod(const QDate &from, const QDate &to)
{
    if (!isReversedPeriod(from, to))
        return false;
    showMessage(QString(), reversedPeriodMessage(), MsgKind::Warning, MsgOk);
    return true;
}

} // namespace qz
