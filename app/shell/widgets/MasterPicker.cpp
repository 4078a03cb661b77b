/*
 * Fills a picker's client area from the top down: a row of three filter boxes, a row of buttons,
 * then the grid. The constructor makes the first two rows, and makePickGrid, called later, puts
 * the grid under them through the same layout. Searching and closing go to the inherited Search
 * and CloseClick, while the third button and F2 both end in the derived class's AddClick.
 */
#include "app/shell/widgets/MasterPicker.h"

#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/widgets/QzDBGrid.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

TMasterPicker::TMasterPicker(const QString &codeCaption, const QString &nameCaption, const QString &thirdCaption,
                             QWidget *parent)
    : TGridPicker(parent)
{
    m_layout = new QVBoxLayout(client());
    auto *filters = new QGridLayout;
    int column = 0;
    // Caption i takes grid columns 2i and 2i + 1, so the third box (i = 2) stands in column 5.
    // m_filters has room for exactly three.
    for (const QString &caption : {codeCaption, nameCaption, thirdCaption}) {
        auto *edit = new TQZEdit(client());
        auto *label = new QLabel(caption, client());
        label->setBuddy(edit);
        filters->addWidget(label, 0, column * 2);
        filters->addWidget(edit, 0, column * 2 + 1);
        m_filters[column++] = edit;
    }
    m_filters[0]->installEventFilter(this);
    m_layout->addLayout(filters);
    auto *buttons = new QHBoxLayout;
    auto *search = new QPushButton(QStringLiteral("查询(F12)"), client());
    auto *close = new QPushButton(QStringLiteral("关闭(Esc)"), client());
    m_add = new QPushButton(QStringLiteral("新增F2)"), client());
    for (QPushButton *b : {search, close, m_add}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch(1);
    m_layout->addLayout(buttons);
    connect(search, &QPushButton::clicked, this, [this] { Search(); });
    connect(close, &QPushButton::clicked, this, [this] { CloseClick(); });
    connect(m_add, &QPushButton::clicked, this, [this] { AddClick(); });
}

TQZDBGrid *TMasterPicker::makePickGrid(const QList<GridColumnDef> &columns)
{
    TQZDBGrid *grid = TGridPicker::makePickGrid(client(), QStringLiteral("dbgSelect"), columns);
    // Stretch 1 gives the spare height to the grid; the two rows above have none.
    m_layout->addWidget(grid, 1);
    return grid;
}

bool TMasterPicker::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        AddClick();
        return true;
    }
    return TGridPicker::FormKeyDown(event);
}

bool TMasterPicker::eventFilter(QObject *watched, QEvent *event)
{
    // The press is passed on after the search, so the box can still take it.
    if (watched == m_filters[0] && event->type() == QEvent::MouseButtonPress)
        Search();
    return TGridPicker::eventFilter(watched, event);
}

} // namespace qz
