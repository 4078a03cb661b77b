/*
 * A modal calendar that writes the chosen day into a field as text. Enter arrives through
 * FormKeyDown and a double click through the event filter on the calendar; both end in PickDate,
 * which puts the data set into edit mode, writes and closes. SetField has to come before the pick,
 * otherwise the form closes without writing.
 */
#include "framework/data/widgets/QZSetQueryDate.h"

#include "framework/controls/widgets/QzCalendar.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "platform/DataSet.h"
#include "platform/FormatSettings.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QVBoxLayout>

namespace qz {

TFrmSetQueryDate::TFrmSetQueryDate(QWidget *parent) : TFrmDlgBase(parent)
{
    setObjectName(QStringLiteral("FrmSetQueryDate"));
    setWindowTitle(QStringLiteral("选择日期"));
    PnlTop()->hide();
    m_calendar = new TQZCustomCalendar(Client());
    m_calendar->setObjectName(QStringLiteral("Calendar"));
    m_calendar->setFont(FrameworkFormFont(16));
    // Double clicks go to the calendar widget and not to the form, so the form has to watch them
    // through a filter.
    m_calendar->installEventFilter(this);
    auto *box = new QVBoxLayout(Client());
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_calendar);
    setFixedSize(m_calendar->sizeHint());
}

void TFrmSetQueryDate::DoShown()
{
    // Each showing starts at today; the date already in the field is not read.
    m_calendar->Date().SetDateTime(m_calendar->Date().Today());
    m_calendar->setFocus(Qt::OtherFocusReason);
}

void TFrmSetQueryDate::PickDate()
{
    // Also reached when the field was destroyed while the calendar was open, as m_field is a
    // QPointer.
    if (!m_field) {
        close();
        return;
    }
    try {
        TDataSet *ds = m_field->DataSet();
        if (ds && !isEditState(ds->State()))
            ds->Edit();
        m_field->setAsString(defaultFormatSettings().dateText(m_calendar->Date().AsDateTime()));
    } catch (const std::exception &e) {
        // The field refused the date: say so and let the user pick again.
        ShowExceptionMessage(e);
        return;
    }
    done(QDialog::Accepted);
}

bool TFrmSetQueryDate::FormKeyDown(QKeyEvent *event)
{
    // The base form sees the key first, and a key it handles never gets as far as picking.
    if (TFrmDlgBase::FormKeyDown(event))
        return true;
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        PickDate();
        return true;
    }
    return false;
}

bool TFrmSetQueryDate::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_calendar && event->type() == QEvent::MouseButtonDblClick) {
        auto *me = static_cast<QMouseEvent *>(event);
        // Only the day cells pick; a double click on another part of the calendar takes its normal
        // course.
        if (me->button() == Qt::LeftButton
            && m_calendar->PartAt(me->position().toPoint()) == TQZCustomCalendar::DaysPart) {
            PickDate();
            return true;
        }
    }
    return TFrmDlgBase::eventFilter(watched, event);
}

void PickFieldDate(TField *field)
{
    auto *picker = new TFrmSetQueryDate;
    picker->SetField(field);
    picker->exec();
}

} // namespace qz
