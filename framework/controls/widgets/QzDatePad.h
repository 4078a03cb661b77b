#pragma once

#include "framework/controls/widgets/QzCalendar.h"
#include "framework/controls/widgets/QzDropPad.h"

namespace qz {

// The drop-down calendar under a date edit. One pad serves all date edits
// (Shared()); it opens on the date it showed last, not on the edit's text.
// An edit opens it with
//   pad->SetCaller(edit);
//   pad->OnAccept = ...; pad->OnCancel = ...; pad->OnValueChange = ...;
//   pad->ShowAt(-3, edit->height());
// shows BrowseText() while the user browses and writes AcceptedText() on
// accept. Accept: a click on a day, Enter, the today button. Cancel: Esc,
// Esc in the year spinner, a click outside, the focus leaving the pad.
class TQZDatePad : public TQZCustomCalendar {
    Q_OBJECT
public:
    // A hidden pop-up; `parent` only for tests, the shared pad has none.
    explicit TQZDatePad(QWidget *parent = nullptr);
    ~TQZDatePad() override;

    static TQZDatePad *Shared();

    // The edit the pad serves: positions are taken in its coordinates and
    // the focus goes back to it. The pad forgets it and its handlers when
    // the edit is destroyed.
    void SetCaller(QWidget *edit);
    QWidget *Caller() const { return m_link.Edit(); }
    // Same as SetCaller: the edit the pad is opened under.
    void SetParentEdit(QWidget *edit) { SetCaller(edit); }
    QWidget *ParentEdit() const { return Caller(); }

    // Opens the pad with its top-left one pixel right of and below (x, y)
    // of the Caller (screen coordinates without one), kept on the screen.
    void ShowAt(int x, int y);
    bool IsOpen() const { return m_open; }

    // The date as the edit shows it while browsing ("2008-1-3") and as it
    // is written on accept ("2008-01-03").
    QString BrowseText() const { return Date().AsText(); }
    QString AcceptedText() const;

    // Run the handler, then hide and give the focus back to the Caller.
    void Accept() override;
    void Cancel() override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void Close();
    void EditGone();

    QzDropPadLink m_link;
    bool m_open = false;
};

} // namespace qz
