#pragma once

#include "framework/controls/widgets/QzEdits.h"

#include <QPointer>
#include <QStringList>

namespace qz {

// Where the candidate pad goes: its top-left corner at `at` (screen
// coordinates, just under the field), moved above the field (by its own
// height and the field's) when it would pass the screen's bottom, and left
// to end at the screen's right edge when it would pass that.
QPoint ImePadPosition(const QPoint &at, const QSize &pad, int fieldHeight, const QRect &screen);

// The candidate pad shown under a field while an input code is typed: a
// caption and up to eight numbered candidates, which the field's handler
// fills (OnImeTextChange, the grids' OnCellTextChange). The row under the
// mouse is highlighted; a press hides the pad, and the field takes the
// highlighted candidate through its code handler. The pad never takes the
// focus, so typing goes on in the field.
//
// A grid keeps a pad of its own (a child of the grid, freed with it) and
// drives it from its cell editor: after a code key goes up, Clear, let the
// handler fill Items, SetEditControl(editor), ShowAt(0, editor height); on
// picked(index) ask the code of a candidate above 0 and write it (or an
// empty text) into the cell, Clear, focus the editor. Enter takes
// ItemIndex() while the pad shows.
class TQzIMEPad : public QzCandidatePad {
    Q_OBJECT
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)

public:
    static constexpr int Margin = 3;
    static constexpr int RowHeight = 20;
    static constexpr int MaxRows = 8;

    explicit TQzIMEPad(QWidget *parent = nullptr);

    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption);
    QWidget *EditControl() const { return m_editControl; }
    void SetEditControl(QWidget *edit) override;

    // The candidates; the handler clears and fills them.
    QStringList &Items() { return m_items; }
    const QStringList &Items() const { return m_items; }
    void Clear();
    // The highlighted candidate (1 = the first), 0 when none is.
    int ItemIndex() const;
    int HighlightedRow() const { return m_highlighted; }
    // The highlighted candidate's text, empty when none.
    QString Candidate() const;

    // Width from the widest candidate; shown under the field at (x, y) of
    // it when there are candidates, hidden when there are none.
    void ShowAt(int x, int y) override;

signals:
    // A press on the pad hid it; the field takes the candidate.
    void picked(int itemIndex);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    int lastRow() const { return qMin(int(m_items.size()), MaxRows) - 1; }

    QString m_caption;
    QPointer<QWidget> m_editControl;
    QStringList m_items;
    int m_highlighted = 1;
};

} // namespace qz
