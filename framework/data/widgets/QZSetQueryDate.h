#pragma once

#include "framework/data/widgets/DlgBase.h"

#include "platform/Field.h"

#include <QPointer>

namespace qz {

class TQZCustomCalendar;

// "选择日期": a month calendar that writes the date picked (a double click
// on a day, or Enter) into a field as text in the process's short date
// format; Esc closes without changing it. Frees itself when closed.
class TFrmSetQueryDate : public TFrmDlgBase {
    Q_OBJECT
public:
    explicit TFrmSetQueryDate(QWidget *parent = nullptr);

    TField *Field() const { return m_field; }
    void SetField(TField *field) { m_field = field; }
    TQZCustomCalendar *Calendar() const { return m_calendar; }

    // Writes the calendar's date into the field (its data set put in edit
    // mode first, not posted) and closes with OK.
    void PickDate();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void DoShown() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TQZCustomCalendar *m_calendar;
    QPointer<TField> m_field;
};

// Shows the date picker modally for `field` (may be null: nothing is written).
void PickFieldDate(TField *field);

} // namespace qz
