#pragma once

#include <QChar>
#include <QString>
#include <functional>

namespace qz {

// The calculator behind the drop-down number pad: a display text, an entry
// state, a pending operator and an accumulator. Keys and button clicks both
// end in Calculate; the pad's widget only paints and forwards.
class QzNumPadEngine {
public:
    enum State { Ready = 0, Typing = 1, Error = 2 };
    // What the pad must do after a key.
    enum Outcome { NoAction, Accept, Cancel };

    static constexpr QChar Enter = QChar(u'\r');
    static constexpr QChar Backspace = QChar(u'\b');
    static constexpr QChar Escape = QChar(u'\x1b');
    static constexpr QChar ChangeSign = QChar(u'_');
    static constexpr QChar DecimalSeparator = QChar(u'.');
    static constexpr QChar NoOperator = QChar();
    static constexpr int ButtonCount = 19;
    static constexpr int NoButton = 19;

    QString DisplayText() const { return m_display; }
    // Stores a new display text; OnValueChange runs when it differs.
    void SetText(const QString &text);
    // The display as a number; 0 when empty, in the error state or when it
    // does not convert.
    double Value() const;
    void SetValue(double value);

    State EntryState() const { return m_state; }
    QChar PendingOperator() const { return m_pending; }
    double Accumulator() const { return m_accumulator; }

    // Opening the pad over an edit: the next digit starts a new number and
    // no operator left pending in another field applies here.
    void Open();
    // The one operation behind keys and clicks (see the character constants).
    Outcome Calculate(QChar c);
    // A typed character: Esc clears a typing or failed entry and cancels a
    // ready one; "," and "." enter the decimal separator; characters the pad
    // does not know are ignored.
    Outcome Key(QChar c);

    // Button layout: captions and the character each button enters.
    static QString Caption(int button);
    static QChar CharOfButton(int button);
    // The button drawn pressed while a key is down, NoButton for none.
    static int ButtonOfChar(QChar c);

    // The display form of a number: fixed notation with at most 15
    // significant digits (what a double holds faithfully), no trailing zeros
    // and no trailing separator.
    static QString FormatValue(double value);
    // The general floating-point text written into an edit on accept: up to
    // 15 significant digits, exponent form only for very large or small
    // numbers, no trailing zeros.
    static QString GeneralText(double value);

    std::function<void()> OnValueChange;

private:
    void Clear();
    bool StartTyping(QString &text);
    void ApplyOperator(QChar op);

    QString m_display;
    State m_state = Ready;
    QChar m_pending = NoOperator;
    double m_accumulator = 0;
};

} // namespace qz
