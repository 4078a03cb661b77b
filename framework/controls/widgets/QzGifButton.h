#pragma once

#include <QColor>
#include <QImage>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace qz {

class TEffectBmp;

// Base of the image buttons: paints into an off-screen picture and then onto
// the widget. A transparent control paints nothing under its content, so the
// parent's picture (and the controls below it) show through; an opaque one
// fills its Color first.
class TEffectGControl : public QWidget {
    Q_OBJECT
public:
    explicit TEffectGControl(QWidget *parent = nullptr);

    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool on);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);

protected:
    // Draws the control's content onto the off-screen picture.
    virtual void PaintContent(QPainter &p);
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_transparent = false;
    QColor m_color;
};

// A picture button: it shows UpGlyph, fades into ActiveGlyph in steps of 0.1
// per timer tick while the mouse is over it and back when the mouse leaves,
// shows DownGlyph while pressed (when it has one), and emits clicked() when
// the left button is released over it. Caption is carried for the caller
// (the desktop dispatches on it); the button does not draw it.
class tQZGifButton : public TEffectGControl {
    Q_OBJECT
public:
    explicit tQZGifButton(QWidget *parent = nullptr);

    QImage UpGlyph() const { return m_up; }
    QImage DownGlyph() const { return m_down; }
    QImage ActiveGlyph() const { return m_active; }
    void SetUpGlyph(const QImage &image);
    void SetDownGlyph(const QImage &image);
    void SetActiveGlyph(const QImage &image);
    // The pictures' bottom-left pixel colour is transparent.
    bool GlyphsTransparent() const { return m_glyphsTransparent; }
    void SetGlyphsTransparent(bool on);
    // Milliseconds between fade steps.
    int Interval() const { return m_timer.interval(); }
    void SetInterval(int ms) { m_timer.setInterval(ms); }
    QString Caption() const { return m_caption; }
    void SetCaption(const QString &caption) { m_caption = caption; }
    int VersionID() const { return m_versionId; }
    void SetVersionID(int id) { m_versionId = id; }

    // 0 shows UpGlyph, 1 ActiveGlyph.
    double FadePosition() const { return m_position; }
    bool IsFading() const { return m_timer.isActive(); }
    bool IsPressed() const { return m_pressed; }
    bool IsHovered() const { return m_hover; }
    // One step of the running fade, as the timer runs it.
    void FadeTick();

signals:
    void clicked();

protected:
    void PaintContent(QPainter &p) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void MouseEntered();
    void MouseLeft();
    void SetPosition(double position);
    void DrawGlyph(QPainter &p, const QImage &image) const;

    QImage m_up;
    QImage m_down;
    QImage m_active;
    // The up and active pictures as pixel buffers, kept while a fade runs.
    std::shared_ptr<TEffectBmp> m_upBuffer;
    std::shared_ptr<TEffectBmp> m_activeBuffer;
    bool m_glyphsTransparent = false;
    QString m_caption;
    int m_versionId = 0;
    QTimer m_timer;
    bool m_fadingIn = true;
    double m_position = 0;
    bool m_pressed = false;
    bool m_hover = false;
};

} // namespace qz
