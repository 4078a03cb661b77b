#pragma once

#include "framework/controls/QzEditLayout.h"

#include <QColor>
#include <QCursor>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <functional>
#include <optional>

namespace qz {

class TQZCustomLinkEdit;

enum TEditDataType { edtText, edtNumber, edtDate, edtPickList, edtFind };

// The information-tip background a focused field is painted in.
QColor InfoBkColor();

// What a field needs of the input-code candidate pad (TQzIMEPad derives
// from this). One pad serves every field of the process; it lives as long
// as the program.
class QzCandidatePad : public QWidget {
    Q_OBJECT
public:
    using QWidget::QWidget;
    // The field the pad drops down under; positions are in its coordinates.
    virtual void SetEditControl(QWidget *edit) = 0;
    // Shows the pad at (x, y) of its field when it has candidates.
    virtual void ShowAt(int x, int y) = 0;
};
// The shared pad, a TQzIMEPad made on first use (or what an installed
// factory makes, for tests; installing one drops the pad made so far).
QzCandidatePad *SharedCandidatePad();
// The pad when it was made, without making it.
QzCandidatePad *ExistingCandidatePad();
void SetCandidatePadFactory(std::function<QzCandidatePad *()> factory);

// The look-ups an edit of kind edtFind opens, installed by the modules that
// build them.
struct EditFindHooks {
    // The bill-structure value selection: the value of `field` in the row
    // picked from the look-up of the structure `code`; nothing when cancelled.
    std::function<std::optional<QString>(const QString &field, const QString &code)> selectFieldValue;
    // The input-code name look-up for `kind` ("I" + field): the name picked,
    // empty when none.
    std::function<QString(const QString &kind, const QString &field, const QString &text)> imeLookup;
};
void SetEditFindHooks(EditFindHooks hooks);
const EditFindHooks &CurrentEditFindHooks();

// The button at the right end of an edit, owned by the edit. Its hot key is
// the numeric-pad plus key.
class TQZEditButton : public QObject {
    Q_OBJECT
    Q_PROPERTY(QCursor Cursor READ cursor WRITE setCursor)
    Q_PROPERTY(QImage Glyph READ glyph WRITE setGlyph)
    Q_PROPERTY(QString Hint READ hint WRITE setHint)
    Q_PROPERTY(bool ShowHint READ showHint WRITE setShowHint)
    Q_PROPERTY(bool Visible READ isVisible WRITE setVisible)

public:
    static QString defaultHint() { return QStringLiteral(" [+键]: 弹出对话框选择 "); }

    explicit TQZEditButton(TQZCustomLinkEdit *edit);

    TQZCustomLinkEdit *edit() const { return m_edit; }
    QImage glyph() const { return m_glyph; }
    void setGlyph(const QImage &glyph);
    bool isVisible() const { return m_visible; }
    // The program's choice; disabling the edit hides the button until the
    // edit is enabled again.
    void setVisible(bool visible);
    QCursor cursor() const { return m_cursor; }
    void setCursor(const QCursor &cursor) { m_cursor = cursor; }
    QString hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    bool showHint() const { return m_showHint; }
    void setShowHint(bool show) { m_showHint = show; }
    bool isPressed() const { return m_pressed; }

    // Re-lays out the edit's text and repaints the button.
    virtual void Changed();

private:
    friend class TQZCustomLinkEdit;
    void setPressed(bool pressed);
    void followEnabled(bool enabled);

    TQZCustomLinkEdit *m_edit;
    QImage m_glyph;
    bool m_visible = true;
    bool m_chosen = true; // the visibility the program (or the edit's kind) gave
    QCursor m_cursor{Qt::PointingHandCursor};
    QString m_hint = defaultHint();
    bool m_showHint = true;
    bool m_pressed = false;
};

// The framework's flat single-line edit: frame lines in a colour instead of
// a 3-D border, the information-tip background while focused, Enter and the
// arrow keys moving between fields, a filter of allowed characters, and the
// hook of the input-code candidate pad.
class TQZCustomEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(int FrameStyle READ frameStyleBits WRITE setFrameStyleBits)
    Q_PROPERTY(QColor LineColor READ lineColor WRITE setLineColor)
    Q_PROPERTY(int Alignment READ textAlignmentInt WRITE setTextAlignmentInt)
    Q_PROPERTY(bool ImePadVisible READ imePadVisible WRITE setImePadVisible)
    Q_PROPERTY(QString ValidChars READ validChars WRITE setValidChars)
    Q_PROPERTY(QString InPutType READ inputType WRITE setInputType)
    Q_PROPERTY(QString InPutField READ inputField WRITE setInputField)
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int BorderStyle READ borderStyleInt WRITE setBorderStyleInt)
    Q_PROPERTY(bool FillParent READ fillParent WRITE setFillParent)

public:
    // A 3-D border (bsSingle), or frame lines (bsNone).
    enum TBorderStyle { bsNone, bsSingle };

    // The handler fills the candidate pad for the typed text.
    using ImeTextChangeHandler = std::function<void(TQZCustomEdit &edit, const QString &text, QzCandidatePad *&pad)>;
    // The code of the candidate chosen for the typed text; empty: none.
    using ImeCodeHandler = std::function<QString(TQZCustomEdit &edit, const QString &imeCode)>;

    explicit TQZCustomEdit(QWidget *parent = nullptr);

    TFrameStyle frameStyle() const { return m_frameStyle; }
    void setFrameStyle(TFrameStyle sides);
    QColor lineColor() const { return m_lineColor; }
    void setLineColor(const QColor &color);
    // Left, centre or right; the text stays at the top of its rectangle.
    Qt::Alignment textAlignment() const { return alignment() & Qt::AlignHorizontal_Mask; }
    void setTextAlignment(Qt::Alignment horizontal);
    bool imePadVisible() const { return m_imePadVisible; }
    void setImePadVisible(bool visible) { m_imePadVisible = visible; }
    // The characters that may be typed; empty: all.
    QString validChars() const { return m_validChars; }
    void setValidChars(const QString &chars) { m_validChars = chars; }
    QString inputType() const { return m_inputType; }
    void setInputType(const QString &type) { m_inputType = type; }
    QString inputField() const { return m_inputField; }
    void setInputField(const QString &field) { m_inputField = field; }
    // The background colour. A colour other than the information-tip colour
    // is also the one restored when the edit loses the focus.
    QColor color() const;
    void setColor(const QColor &color);
    TBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TBorderStyle style);
    // The edit fills its parent (the text then sits 2 pixels lower).
    bool fillParent() const { return m_fillParent; }
    void setFillParent(bool fill);

    void setOnImeTextChange(ImeTextChangeHandler handler) { m_onImeTextChange = std::move(handler); }
    void setOnImeCode(ImeCodeHandler handler) { m_onImeCode = std::move(handler); }

    // The client area (inside the 3-D border when there is one).
    QRect clientRect() const;
    // Where the text goes.
    virtual QRect GetEditRect() const;
    // Applies GetEditRect to the text.
    virtual void UpdateEditRect();
    virtual bool CanModify();
    // Enter and Esc never reach the text; with ValidChars set only the
    // characters listed do.
    virtual bool IsValidChar(QChar key) const;
    // Pastes the clipboard's text; with ValidChars set, without the
    // characters that may not be typed.
    void PasteValid();

signals:
    // OnChange: the text changed, or a pad wrote its value into it.
    void changed();

protected:
    // Key handling in the order of the old platform: KeyDown (true when the
    // key was used), then the typed character (false drops it).
    virtual bool KeyDown(QKeyEvent *event);
    virtual bool KeyPress(QChar key);
    virtual void KeyUp(QKeyEvent *event);
    // Entry and exit of the focus (not while one of the field's own pop-ups
    // holds it).
    virtual void DoEnter();
    virtual void DoExit();
    virtual void PaintFrame(QPainter &p);
    // Moves the focus to the next or previous field of the window.
    void MoveFocus(bool next);
    // The text changed, or a pad wrote its value (OnChange).
    virtual void Change();

    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    int frameStyleBits() const { return int(m_frameStyle); }
    void setFrameStyleBits(int bits) { setFrameStyle(TFrameStyle(bits)); }
    int textAlignmentInt() const { return int(textAlignment()); }
    void setTextAlignmentInt(int a) { setTextAlignment(Qt::Alignment(a)); }
    int borderStyleInt() const { return m_borderStyle; }
    void setBorderStyleInt(int s) { setBorderStyle(TBorderStyle(s)); }
    void applyColor(const QColor &color);

    TFrameStyle m_frameStyle = AllFrameSides;
    QColor m_lineColor = Qt::black;
    bool m_imePadVisible = false;
    QString m_validChars;
    QString m_inputType;
    QString m_inputField;
    QColor m_restoreColor;
    TBorderStyle m_borderStyle = bsSingle;
    bool m_fillParent = false;
    ImeTextChangeHandler m_onImeTextChange;
    ImeCodeHandler m_onImeCode;
};

// An edit with the button at its right end: the numeric-pad plus key, a
// click on the button or (in TQZEdit) a double click runs ButtonClick.
class TQZCustomLinkEdit : public TQZCustomEdit {
    Q_OBJECT
    Q_PROPERTY(QObject *Button READ buttonObject)

public:
    explicit TQZCustomLinkEdit(QWidget *parent = nullptr);

    TQZEditButton *button() const { return m_button; }
    QRect ButtonRect() const;
    QRect GetEditRect() const override;

    virtual void AcceptValue();
    virtual void CancelValue();
    virtual void ButtonClick() = 0;
    virtual void ShowPad(bool show) = 0;

    bool isPadOpen() const { return m_padOpen; }
    bool isMouseOverButton() const { return m_overButton; }
    bool isMouseInside() const { return m_inside; }

signals:
    // The key help of the focused field (OnHotKeyHint); empty on leaving.
    void hotKeyHint(const QString &hint);

protected:
    bool KeyDown(QKeyEvent *event) override;
    bool KeyPress(QChar key) override;
    void DoEnter() override;
    void DoExit() override;
    void setPadOpen(bool open) { m_padOpen = open; }
    virtual void PaintButton(QPainter &p);

    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QObject *buttonObject() const { return m_button; }
    void setOverButton(bool over);

    TQZEditButton *m_button;
    bool m_padOpen = false;
    bool m_overButton = false;
    bool m_inside = false;
    bool m_pressOnButton = false;
};

// The edit of every window: its kind decides what the button does (the
// number pad, the date pad, a look-up) unless buttonClicked is connected.
class TQZEdit : public TQZCustomLinkEdit {
    Q_OBJECT
    Q_PROPERTY(int DataType READ dataTypeInt WRITE setDataTypeInt)

public:
    explicit TQZEdit(QWidget *parent = nullptr);

    TEditDataType dataType() const { return m_dataType; }
    // Sets up the button: hidden for text, the calculator, calendar or find
    // picture for number, date and find; a pick list leaves it as it is.
    void setDataType(TEditDataType type);

    void ButtonClick() override;
    void ShowPad(bool show) override;
    void AcceptValue() override;
    void CancelValue() override;

    // The text the edit had when its pad opened.
    QString savedText() const { return m_savedText; }

signals:
    // OnButtonClick: when connected, the button runs it instead of its pad.
    void buttonClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    int dataTypeInt() const { return m_dataType; }
    void setDataTypeInt(int t) { setDataType(TEditDataType(t)); }
    void openNumberPad();
    void openDatePad();
    void runFind();

    TEditDataType m_dataType = edtText;
    QString m_savedText;
};

} // namespace qz
