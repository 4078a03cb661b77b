#pragma once

// What the two windows "报表数据结果" share (the report library's result
// window and the pick window of ShowResultSQL/ShowResultDataset): the output
// bar 图表, Excel, Word, 预览, 打印, the window's own buttons, 字体大小 and
// 退出; the report title in 21-pixel bold 宋体; the line of keys under the
// grid; F9 previews and F10 prints.

#include "framework/data/widgets/Base.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QSpinBox;

namespace qz {

class TQZDBGrid;

class TResultWindowBase : public TFrmBase {
    Q_OBJECT
public:
    QPushButton *button(const QString &caption) const;
    QSpinBox *fontSizeEdit() const { return m_fontSize; }
    // The font size box: the grid's text in `size` points.
    void setFontPointSize(int size);
    // 预览 (F9) and 打印 (F10).
    virtual void PrintResult(bool preview) = 0;

protected:
    explicit TResultWindowBase(QWidget *parent);

    // The bar's buttons from the left; the window's own buttons go after
    // 打印 (addBarButton), then finishOutputBar closes the bar.
    struct OutputBar {
        QHBoxLayout *layout;
        QPushButton *chart;
        QPushButton *excel;
        QPushButton *word;
        QPushButton *preview;
        QPushButton *print;
    };
    OutputBar makeOutputBar();
    QPushButton *addBarButton(const OutputBar &bar, const QString &caption);
    // 字体大小 and, at the right end, 退出 (closes the window).
    void finishOutputBar(const OutputBar &bar);
    // Once the grid is there: 图表 only with a chart hook, 预览 and 打印
    // print, the font size box starts at the window's size and sets the
    // grid's. Excel and Word are the window's own.
    void connectOutputs(const OutputBar &bar, TQZDBGrid *grid);

    QLabel *makeTitle(const QString &text);
    // "[F9]打印预览 [F10]直接打印 [Esc]退出" at the left of a line.
    QHBoxLayout *makeKeyLine();

    bool FormKeyDown(QKeyEvent *event) override;

private:
    TQZDBGrid *m_grid = nullptr;
    QSpinBox *m_fontSize = nullptr;
};

} // namespace qz
