/*
 * Builds the parts shared by the result windows: an output bar, a title and a key line, with
 * printing left to the derived window's PrintResult. A window calls makeOutputBar, adds buttons of
 * its own, then finishOutputBar, which creates the font size box. connectOutputs comes last,
 * because it needs both that box and the grid. Buttons and function keys meet in PrintResult,
 * whose flag tells preview from print.
 */
#include "control/widgets/ResultWindowBase.h"

#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridServices.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

namespace qz {

TResultWindowBase::TResultWindowBase(QWidget *parent) : TFrmBase(parent)
{
    setWindowTitle(QStringLiteral("报表数据结果"));
}

QPushButton *TResultWindowBase::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption)
            return b;
    return nullptr;
}

void TResultWindowBase::setFontPointSize(int size)
{
    QFont f = m_grid->font();
    f.setPointSize(size);
    m_grid->setFont(f);
    m_grid->update();
}

TResultWindowBase::OutputBar TResultWindowBase::makeOutputBar()
{
    // The layout has no parent yet, so the derived window must put it into its own layout; the
    // buttons belong to the window from the start.
    OutputBar bar{new QHBoxLayout, nullptr, nullptr, nullptr, nullptr, nullptr};
    bar.chart = addBarButton(bar, QStringLiteral("图表"));
    bar.excel = addBarButton(bar, QStringLiteral("Excel"));
    bar.word = addBarButton(bar, QStringLiteral("Word"));
    bar.preview = addBarButton(bar, QStringLiteral("预览"));
    bar.print = addBarButton(bar, QStringLiteral("打印"));
    return bar;
}

QPushButton *TResultWindowBase::addBarButton(const OutputBar &bar, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    bar.layout->addWidget(b);
    return b;
}

void TResultWindowBase::finishOutputBar(const OutputBar &bar)
{
    auto *sizeLabel = new QLabel(QStringLiteral("字体大小："), this);
    bar.layout->addWidget(sizeLabel);
    m_fontSize = new QSpinBox(this);
    m_fontSize->setRange(6, 48);
    sizeLabel->setBuddy(m_fontSize);
    bar.layout->addWidget(m_fontSize);
    bar.layout->addStretch();
    connect(addBarButton(bar, QStringLiteral("退出")), &QPushButton::clicked, this, &QDialog::reject);
}

void TResultWindowBase::connectOutputs(const OutputBar &bar, TQZDBGrid *grid)
{
    m_grid = grid;
    // The hook is looked up again at each click, so one that is removed later leaves the button
    // without effect.
    bar.chart->setVisible(bool(CurrentDBGridHooks().showGridChart));
    connect(bar.chart, &QPushButton::clicked, this, [this] {
        if (CurrentDBGridHooks().showGridChart)
            CurrentDBGridHooks().showGridChart(m_grid);
    });
    connect(bar.preview, &QPushButton::clicked, this, [this] { PrintResult(true); });
    connect(bar.print, &QPushButton::clicked, this, [this] { PrintResult(false); });
    // A font set in pixels reports -1 points, and the box then starts at 9. The value is set
    // before the connection below, so opening the window leaves the grid's font alone.
    m_fontSize->setValue(font().pointSize() > 0 ? font().pointSize() : 9);
    connect(m_fontSize, &QSpinBox::valueChanged, this, &TResultWindowBase::setFontPointSize);
}

QLabel *TResultWindowBase::makeTitle(const QString &text)
{
    auto *title = new QLabel(text, this);
    QFont tf(QStringLiteral("宋体"));
    tf.setPixelSize(21);
    tf.setBold(true);
    title->setFont(tf);
    title->setAlignment(Qt::AlignCenter);
    return title;
}

QHBoxLayout *TResultWindowBase::makeKeyLine()
{
    auto *line = new QHBoxLayout;
    line->addWidget(new QLabel(QStringLiteral("[F9]打印预览 [F10]直接打印 [Esc]退出"), this));
    line->addStretch();
    return line;
}

bool TResultWindowBase::FormKeyDown(QKeyEvent *event)
{
    // Returning true marks the key as handled; other keys go on to the base form.
    if (event->key() == Qt::Key_F9 || event->key() == Qt::Key_F10) {
        PrintResult(event->key() == Qt::Key_F9);
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

} // namespace qz
