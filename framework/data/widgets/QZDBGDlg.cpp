/*
 * Lets the user pick which columns of a data grid are shown and on which ones the cursor stops.
 * ShowDBGridDlg runs the dialog modally, and each showing fills two check lists with one item per
 * grid column, in column order. The dialog changes nothing in the grid while it is open: the OK
 * button only sets m_apply, and ShowDBGridDlg calls ApplyToGrid once the modal loop has ended. An
 * item's index is its column's index throughout, so the columns must keep their order between
 * filling and applying.
 */
#include "framework/data/widgets/QZDBGDlg.h"

#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>

namespace qz {

namespace {

// The item pictures: 0 a shown column, 3 a column the cursor stops on.
QImage itemPicture(bool tabStop)
{
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds uninitialised pixels, so it is cleared before anything is drawn on it.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (tabStop) {
        p.setPen(QPen(QColor(0, 0, 160), 2));
        p.drawLine(3, 8, 12, 8);
        p.drawLine(9, 5, 12, 8);
        p.drawLine(9, 11, 12, 8);
    } else {
        p.setPen(QColor(64, 64, 64));
        p.setBrush(QColor(255, 255, 224));
        p.drawRect(2, 2, 11, 11);
        p.drawLine(2, 5, 13, 5);
        p.drawLine(7, 5, 7, 13);
    }
    return image;
}

// Each picture is added twice: indexes 0 and 1 are the shown-column picture, 2 and 3 the tab-stop
// one. fill() relies on indexes 0 and 3 being there.
QzImageList *dialogImages(QObject *owner)
{
    auto *images = new QzImageList(owner);
    images->add(itemPicture(false));
    images->add(itemPicture(false));
    images->add(itemPicture(true));
    images->add(itemPicture(true));
    return images;
}

TQZListBox *makeList(QWidget *parent, const char *name, QzImageList *images)
{
    auto *box = new TQZListBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setListBoxStyle(TQZListBox::lbsCheckBox | TQZListBox::lbsBitmap);
    box->setImageList(images);
    box->setToolTip(QStringLiteral("通过此功能，您可以设定那些数据显示，那些数据不显示.并可以设定输入时光标只在您选定的列上来回跳动。"));
    return box;
}

} // namespace

TFrmDBGridDlg::TFrmDBGridDlg(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmDBGridDlg"));
    setWindowTitle(QStringLiteral("数据编辑框参数设定"));
    QzImageList *images = dialogImages(this);
    m_lbxColumns = makeList(this, "LbxColumns", images);
    m_lbxTabStop = makeList(this, "LbxTabStop", images);
    auto *lblColumns = new QLabel(QStringLiteral("显示字段设定："), this);
    lblColumns->setBuddy(m_lbxColumns);
    auto *lblTabStop = new QLabel(QStringLiteral("列跳转设定："), this);
    lblTabStop->setBuddy(m_lbxTabStop);

    m_pmColumn = new QMenu(this);
    m_pmColumn->setObjectName(QStringLiteral("PMColumn"));
    m_pmColumn->addAction(QStringLiteral("全部选定"), this, &TFrmDBGridDlg::CheckAll);
    m_pmColumn->addAction(QStringLiteral("设为默认值"), this, &TFrmDBGridDlg::CheckDefault);
    m_pmColumn->addSeparator();
    m_pmColumn->addAction(QStringLiteral("清除所选列表"), this, &TFrmDBGridDlg::UncheckAll);
    // Only this list gets the menu, and its three actions change only this list. The position
    // arrives in viewport coordinates, hence the mapping through viewport().
    m_lbxColumns->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_lbxColumns, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { m_pmColumn->popup(m_lbxColumns->viewport()->mapToGlobal(pos)); });

    m_btnOK = new QPushButton(QStringLiteral("确定"), this);
    m_btnOK->setObjectName(QStringLiteral("BtnOK"));
    m_btnCancel = new QPushButton(QStringLiteral("取消"), this);
    m_btnCancel->setObjectName(QStringLiteral("BtnCancel"));
    connect(m_btnOK, &QPushButton::clicked, this, [this] {
        // Set before accept(), which ends the modal loop. Cancelling leaves the flag false, as
        // fill() set it.
        m_apply = true;
        accept();
    });
    connect(m_btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto *grid = new QGridLayout;
    grid->addWidget(lblColumns, 0, 0);
    grid->addWidget(lblTabStop, 0, 1);
    grid->addWidget(m_lbxColumns, 1, 0);
    grid->addWidget(m_lbxTabStop, 1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_btnOK);
    buttons->addWidget(m_btnCancel);
    auto *form = new QVBoxLayout(this);
    form->addLayout(grid);
    form->addLayout(buttons);
    m_lbxColumns->setMinimumSize(180, 260);
    m_lbxTabStop->setMinimumSize(180, 260);
    // A fixed single border: the dialog keeps its size.
    form->setSizeConstraint(QLayout::SetFixedSize);
}

// Only stores the values. It has to be called before the dialog is shown, because fill() reads the
// grid at that moment.
void TFrmDBGridDlg::SetGrid(TQZCustomDBGrid *grid, int mode)
{
    m_grid = grid;
    m_mode = mode;
}

// The lists are rebuilt on each showing, so choices left from an earlier showing are dropped.
void TFrmDBGridDlg::FormShow()
{
    TFrmBase::FormShow();
    CentreOnScreen(this);
    fill();
}

// Without a grid both lists stay empty.
void TFrmDBGridDlg::fill()
{
    m_apply = false;
    m_lbxColumns->clear();
    m_lbxTabStop->clear();
    if (!m_grid)
        return;
    const TQZDBGridColumns *columns = m_grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const QString caption = columns->GetColumn(i)->Title()->GetCaption();
        m_lbxColumns->addItem(caption);
        m_lbxColumns->SetImageIndex(i, 0);
        m_lbxTabStop->addItem(caption);
        m_lbxTabStop->SetImageIndex(i, 3);
    }
    // Each item shows its own column's state, whatever the other captions.
    for (int i = 0; i < columns->Count(); ++i)
        m_lbxColumns->SetChecked(i, columns->GetColumn(i)->Visible());
}

// Changes the check boxes only; the grid follows when ApplyToGrid() runs.
void TFrmDBGridDlg::CheckAll()
{
    for (int i = 0; i < m_lbxColumns->count(); ++i)
        m_lbxColumns->SetChecked(i, true);
}

void TFrmDBGridDlg::CheckDefault()
{
    // Every column shown: the item of each column.
    if (!m_grid)
        return;
    // The smaller count keeps the index valid in both: with 5 columns and 4 items, only items 0 to
    // 3 are checked.
    const int count = std::min(m_grid->Columns()->Count(), int(m_lbxColumns->count()));
    for (int i = 0; i < count; ++i)
        m_lbxColumns->SetChecked(i, true);
}

void TFrmDBGridDlg::UncheckAll()
{
    for (int i = 0; i < m_lbxColumns->count(); ++i)
        m_lbxColumns->SetChecked(i, false);
}

void TFrmDBGridDlg::ApplyToGrid()
{
    if (!m_grid)
        return;
    // Painting is held back for the whole window while the columns change. The former state is
    // restored rather than simply switched on, so a window whose updates were already off stays
    // that way. The destructor does this on an exception too.
    QWidget *owner = m_grid->window();
    const bool painting = owner->updatesEnabled();
    owner->setUpdatesEnabled(false);
    struct Resume {
        QWidget *owner;
        bool painting;
        ~Resume() { owner->setUpdatesEnabled(painting); }
    } resume{owner, painting};

    TQZDBGridColumns *columns = m_grid->Columns();
    const int count = std::min({columns->Count(), int(m_lbxColumns->count()), int(m_lbxTabStop->count())});
    // Worked out before the loop because it decides for all columns. With three columns and only
    // item 1 checked, the tab stops become false, true, false; with none checked, all three become
    // true.
    bool anyTabStop = false;
    for (int i = 0; i < count; ++i)
        anyTabStop = anyTabStop || m_lbxTabStop->GetChecked(i);
    {
        // The guard calls EndUpdate() when this block closes, even after an exception, and so
        // before LayoutChanged() runs below.
        columns->BeginUpdate();
        struct End {
            TQZDBGridColumns *columns;
            ~End() { columns->EndUpdate(); }
        } end{columns};
        for (int i = 0; i < count; ++i) {
            TQZColumn *column = columns->GetColumn(i);
            column->SetVisible(m_lbxColumns->GetChecked(i));
            // No item checked: the cursor stops on every column again.
            column->SetTabStop(anyTabStop ? m_lbxTabStop->GetChecked(i) : true);
        }
    }
    // Tab stops and widths follow the columns.
    m_grid->LayoutChanged();
}

void ShowDBGridDlg(TQZCustomDBGrid *grid, int mode)
{
    if (!grid)
        return;
    // The dialog lives on the stack, so its choices can still be read after exec() returns.
    TFrmDBGridDlg dialog(grid->window());
    dialog.SetGrid(grid, mode);
    dialog.exec();
    if (dialog.ApplyChosen())
        dialog.ApplyToGrid();
}

} // namespace qz
