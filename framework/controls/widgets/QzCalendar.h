#pragma once

#include "framework/controls/QzDate.h"

#include <QColor>
#include <QFlags>
#include <QImage>
#include <QPointer>
#include <QSpinBox>
#include <QWidget>
#include <functional>

class QMenu;

namespace qz {

enum TCalendarOption {
    coFullDisplay = 0x01,  // show the days of the neighbouring months
    coShowPopups = 0x02,   // month menu and year spinner in the title
    coMonthSwitch = 0x04,  // a neighbouring month's day switches the month
    coCancelIfOut = 0x08,  // releasing outside the days changes nothing
    coShowWeeks = 0x10,    // week-number column
    coShowToday = 0x20,    // today marker
    coShowTodayBtn = 0x40, // today button row
};
Q_DECLARE_FLAGS(TCalendarOptions, TCalendarOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TCalendarOptions)

enum TSelectStyle { ssNone, ssFrame, ssOval };
enum TCalendarBevelStyle { bsNone, bsLowered, bsRaised };
// The calendar draws only hsFrame (a thin frame round the day under the
// mouse); hsNone draws nothing.
enum THilightStyle { hsNone, hsMoving, hsRaising, hsFlushing, hsUnderline, hsColor, hsFrame };

class TQZCustomCalendar;

// The calendar's colours; a change repaints the calendar.
class TQZCalendarColors {
public:
    explicit TQZCalendarColors(TQZCustomCalendar *calendar);

    QColor Titles() const { return m_titles; }
    QColor WeekEnd() const { return m_weekEnd; }
    QColor Inactive() const { return m_inactive; }
    QColor InactiveWeekEnd() const { return m_inactiveWeekEnd; }
    QColor Select() const { return m_select; }
    void SetTitles(const QColor &c) { Set(m_titles, c); }
    void SetWeekEnd(const QColor &c) { Set(m_weekEnd, c); }
    void SetInactive(const QColor &c) { Set(m_inactive, c); }
    void SetInactiveWeekEnd(const QColor &c) { Set(m_inactiveWeekEnd, c); }
    void SetSelect(const QColor &c) { Set(m_select, c); }
    // Copies all five colours of another set and repaints.
    void Assign(const TQZCalendarColors &other);

private:
    void Set(QColor &field, const QColor &c);

    TQZCustomCalendar *m_calendar;
    QColor m_titles;
    QColor m_weekEnd;
    QColor m_inactive;
    QColor m_inactiveWeekEnd;
    QColor m_select;
};

// Geometry of a calendar from its font's average character width and
// character height; every rectangle the calendar paints or hit-tests.
struct TQZCalendarLayout {
    int unit = 0;      // width unit U
    int rowHeight = 0; // H
    int weekWidth = 0; // W: 4 U with the week column, else 0
    int width = 0;
    int height = 0;
    bool todayButton = false;

    static TQZCalendarLayout Make(int aveCharWidth, int charHeight, TCalendarOptions options);
    QRect PrevArrow() const;
    QRect NextArrow() const;
    QRect Title() const;
    QRect WeekDayCell(int column) const;
    QRect Cell(int cell) const;
    QRect WeekNumberCell(int row) const;
    QRect DaysArea() const;
    QRect TodayButton() const;
    // The cell (1..42) at a point, TQZCalendarDate::NoCell outside the days.
    int CellAt(const QPoint &pos) const;
};

// The year editor over the title's year: no typing, the year moves with the
// arrows; Enter takes the year, Esc cancels the calendar.
class TQzYearSpin : public QSpinBox {
    Q_OBJECT
public:
    explicit TQzYearSpin(TQZCustomCalendar *calendar);

signals:
    void Finished(bool takeYear);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    TQZCustomCalendar *m_calendar;
};

// A month calendar painted by hand: title with arrows, month menu and year
// spinner, weekday row and six weeks of days. The date and its grid live in
// Date() (TQZCalendarDate); the widget paints it and turns mouse and keys
// into date steps.
class TQZCustomCalendar : public QWidget {
    Q_OBJECT
public:
    // Parts of the calendar that react to the mouse.
    enum Part { NoPart, PrevArrowPart, NextArrowPart, MonthPart, YearPart, TodayPart, DaysPart };

    explicit TQZCustomCalendar(QWidget *parent = nullptr, Qt::WindowFlags flags = {});
    ~TQZCustomCalendar() override;

    TQZCalendarDate &Date() { return m_date; }
    const TQZCalendarDate &Date() const { return m_date; }
    TQZCalendarColors &Colors() { return m_colors; }

    TCalendarOptions Options() const { return m_options; }
    // Re-lays out; the grid is kept on neighbouring days exactly when
    // coMonthSwitch is not set.
    void SetOptions(TCalendarOptions options);
    TCalendarBevelStyle Bevel() const { return m_bevel; }
    void SetBevel(TCalendarBevelStyle bevel);
    TWeekEnds WeekEnds() const { return m_weekEnds; }
    void SetWeekEnds(TWeekEnds days);
    TSelectStyle SelectStyle() const { return m_selectStyle; }
    void SetSelectStyle(TSelectStyle style);
    THilightStyle HilightStyle() const { return m_hilight; }
    void SetHilightStyle(THilightStyle style);
    TWeekDay BeginingOfWeek() const { return m_date.BeginingOfWeek(); }
    void SetBeginingOfWeek(TWeekDay day);

    const TQZCalendarLayout &Layout() const { return m_layout; }
    // The title text (" 一月, 2008 ", or the short form when that is too
    // wide) and its month and year parts.
    QString TitleText() const;
    QRect MonthPartRect() const;
    QRect YearPartRect() const;
    Part PartAt(const QPoint &pos) const;

    TQzYearSpin *YearSpin() const { return m_yearSpin; }
    QMenu *MonthMenu() const { return m_monthMenu; }
    // Opens the year spinner over the title's year / the month menu.
    void ShowYearSpin();
    void ShowMonthMenu();
    // Ends the year spinner: takes its year or cancels the calendar.
    void EndYearSpin(bool takeYear);
    // Chooses a month as the month menu does.
    void ChooseMonth(int month);

    virtual void Accept();
    virtual void Cancel();

    std::function<void()> OnAccept;
    std::function<void()> OnCancel;
    std::function<void()> OnValueChange;
    std::function<void()> OnMouseEnter;
    std::function<void()> OnMouseLeave;

    QSize sizeHint() const override;

protected:
    // Works out the size from the font and the options (every font or
    // option change runs it).
    virtual void CalcSize(int &height, int &width);
    void UpdateSize();

    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void DateChanged();
    void ReleaseOnDays(int cell);
    bool Selectable(int cell) const;
    void SetHot(Part part, int cell);
    void PaintTitle(QPainter &p);
    void PaintDays(QPainter &p);
    void PaintToday(QPainter &p);
    QColor DayColor(int cell) const;
    static const QImage &TodayImage();

    TQZCalendarDate m_date;
    TQZCalendarColors m_colors;
    TQZCalendarLayout m_layout;
    TCalendarOptions m_options = coShowPopups;
    TCalendarBevelStyle m_bevel = bsRaised;
    TWeekEnds m_weekEnds = WeekDayBit(Sat) | WeekDayBit(Sun);
    TSelectStyle m_selectStyle = ssFrame;
    THilightStyle m_hilight = hsFrame;
    QColor m_dayColor;
    TQzYearSpin *m_yearSpin = nullptr;
    QMenu *m_monthMenu = nullptr;

    Part m_hotPart = NoPart;
    int m_hotCell = TQZCalendarDate::NoCell;
    Part m_pressedPart = NoPart;
    bool m_pressedDown = false;
    int m_pressCell = TQZCalendarDate::NoCell; // selection when a day drag began
    int m_dragCell = TQZCalendarDate::NoCell;  // cell under the mouse while dragging
};

} // namespace qz
