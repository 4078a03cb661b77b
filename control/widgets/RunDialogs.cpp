/*
 * Asks for a rule's condition values and shows how far its run has come, both through WidgetRunUi.
 * The condition dialog works on its own copy of the rows, and the caller's list changes only when
 * the dialog is accepted. The progress window is made at the first showProgress, reused by later
 * calls and deleted by closeProgress. Its cancel button only sets a flag, which keepRunning passes
 * back as false when it is next asked.
 */
#include "control/widgets/RunDialogs.h"

#include "platform/MessageService.h"

#include <QApplication>
#include <QAbstractItemDelegate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace qz {

namespace {
// ColumnCount sizes both the grid and the array of cell texts, so the headers and those texts must
// follow this order.
enum Column { FieldColumn, OperatorColumn, ValueColumn, ColumnCount };
}

TFrmSetCondition::TFrmSetCondition(const QList<ConditionRow> &rows, bool showOperators, QWidget *parent)
    : TFrmBase(parent), m_rows(rows), m_grid(new QTableWidget(int(rows.size()), ColumnCount, this)),
      m_ok(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("请输入条件值"));
    m_grid->setObjectName(QStringLiteral("grid"));
    m_grid->setHorizontalHeaderLabels({QStringLiteral("数据字段"), QStringLiteral("比较符号"), QStringLiteral("对应值")});
    m_grid->verticalHeader()->hide();
    // The column is hidden, not left out, so ValueColumn keeps its index in both forms of the
    // dialog.
    m_grid->setColumnHidden(OperatorColumn, !showOperators);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    const QBrush shaded = palette().brush(QPalette::Button);
    for (int r = 0; r < rows.size(); ++r) {
        const QString texts[ColumnCount] = {rows[r].field, rows[r].op, rows[r].value};
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c != ValueColumn) {
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
                item->setBackground(shaded);
            }
            m_grid->setItem(r, c, item);
        }
    }
    if (!rows.isEmpty())
        m_grid->setCurrentCell(0, ValueColumn);

    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addWidget(new QLabel(QStringLiteral("注意：日期输入格式是  （年-月-日） 当天为 Today"), this));
    layout->addWidget(new QLabel(QStringLiteral("逻辑型输入格式（是/否） [F12]确定"), this));
    layout->addLayout(buttons);
    resize(520, 300);
}

// Starts from the rows given and replaces only the values, matching grid row to list row by index;
// the grid must therefore stay in its original order.
QList<ConditionRow> TFrmSetCondition::rows() const
{
    QList<ConditionRow> out = m_rows;
    for (int r = 0; r < out.size(); ++r)
        out[r].value = m_grid->item(r, ValueColumn)->text();
    return out;
}

bool TFrmSetCondition::FormKeyDown(QKeyEvent *event)
{
    // An open cell editor has the focus inside the grid.
    QWidget *focus = QApplication::focusWidget();
    // Null when the grid itself has the focus, as then no cell is being edited.
    QWidget *editor = focus && focus != m_grid && m_grid->isAncestorOf(focus) ? focus : nullptr;
    if (event->key() == Qt::Key_F12) {
        // A value still being typed is taken too.
        if (editor)
            emit m_grid->itemDelegate()->commitData(editor);
        // rows() reads the grid's items, so an open editor has to be committed before this.
        accept();
        return true;
    }
    // Enter on the last row moves on to 确定.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !editor
        && m_grid->currentRow() == m_grid->rowCount() - 1) {
        // With three rows this happens on row 2. An empty grid gets here too: its current row is
        // -1, which equals 0 - 1.
        m_ok->setFocus();
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

TFrmMsgProcess::TFrmMsgProcess(QWidget *parent)
    : TFrmBase(parent), m_label(new QLabel(this)), m_bar(new QProgressBar(this)), m_rows(new QLabel(this)),
      m_cancel(new QPushButton(QStringLiteral("取消"), this))
{
    setWindowTitle(QStringLiteral("正在处理数据，请稍等..."));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    QFont font = FrameworkFormFont(19);
    font.setBold(true);
    m_label->setFont(font);
    QPalette blue = m_label->palette();
    blue.setColor(QPalette::WindowText, Qt::blue);
    m_label->setPalette(blue);
    // While a statement runs: the rows read so far and a way out.
    m_rows->hide();
    m_cancel->hide();
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        m_cancelled = true;
        m_cancel->setEnabled(false);
        m_rows->setText(QStringLiteral("正在取消查询..."));
    });
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_rows, 1);
    bottom->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_label);
    layout->addWidget(m_bar);
    layout->addLayout(bottom);
    resize(360, 110);
}

void TFrmMsgProcess::showRowsRead(qint64 rows)
{
    // isHidden tells whether the button itself was hidden, so the test also holds before the
    // window is on screen.
    if (m_cancel->isHidden()) {
        m_rows->show();
        m_cancel->show();
    }
    // Once cancelled, later row counts must not overwrite the cancelling text.
    if (!m_cancelled)
        m_rows->setText(QStringLiteral("已读取 %1 行").arg(rows));
}

void TFrmMsgProcess::setProgress(const QString &text, int maximum, int position, int mode)
{
    m_label->setText(text);
    if (mode >= 2 && mode <= 6) {
        m_bar->setRange(0, 0); // busy, where the old window played an animation
    } else {
        // The range goes first because setValue ignores a value outside it: after a maximum of 10,
        // position 40 of 100 would be lost.
        m_bar->setRange(0, maximum);
        m_bar->setValue(position);
    }
}

WidgetRunUi::~WidgetRunUi()
{
    closeProgress();
}

bool WidgetRunUi::inputConditionValues(QList<ConditionRow> &rows, bool showOperators)
{
    TFrmSetCondition dialog(rows, showOperators, m_parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rows = dialog.rows();
    return true;
}

void WidgetRunUi::showProgress(const QString &text, int maximum, int position, int mode)
{
    // The cancelled flag is not reset on reuse, so a new run starts uncancelled only after
    // closeProgress.
    if (!m_progress) {
        m_progress = new TFrmMsgProcess(m_parent);
        // Windows stay responsive while a statement runs; the operator
        // reaches only this window (its 取消) meanwhile.
        m_progress->setWindowModality(Qt::ApplicationModal);
    }
    m_progress->setProgress(text, maximum, position, mode);
    m_progress->show();
    // The statement blocks this thread: paint the window before it runs.
    m_progress->repaint();
    // Clicks are held back here, so a press of the cancel button waits until events are processed
    // with user input allowed.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool WidgetRunUi::keepRunning(qint64 rowsRead)
{
    // Without a window there is nothing to cancel with, so the run goes on.
    if (!m_progress)
        return true;
    m_progress->showRowsRead(rowsRead);
    return !m_progress->cancelled();
}

void WidgetRunUi::closeProgress()
{
    // The QPointer becomes null with the delete, so a second call does nothing and the next
    // showProgress makes a new window.
    delete m_progress.data();
}

void WidgetRunUi::showMessage(const QString &text)
{
    inform(QString(), text);
}

} // namespace qz
