/*
 * Edits a head record and its lines in two memory tables, leaving the reading and storing to the
 * subclass's LoadRecord() and SaveRecord(). The first show loads the kept grid layouts and then
 * calls Load(); while that runs, m_loading makes the field hooks store text directly, and
 * afterwards typed text goes through headText() or lineText(). Buttons and keys share the same
 * click methods, so the viewing check inside those methods covers both.
 */
#include "app/shell/widgets/HeadLinesEditor.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

THeadLinesEditor::THeadLinesEditor(const QString &caption, QWidget *parent)
    : TFrmABase(parent), m_head(new TQzMemTable(this)), m_lines(new TQzMemTable(this)),
      m_headSource(new TDataSource(this)), m_lineSource(new TDataSource(this))
{
    setWindowTitle(caption);
    pnlleft()->hide();
    resize(760, 560);
    m_headSource->setDataSet(m_head);
    m_lineSource->setDataSet(m_lines);

    auto *layout = new QVBoxLayout(client());
    auto *buttons = new QHBoxLayout;
    const auto button = [&](const QString &text, const QString &name) {
        auto *b = new QPushButton(text, client());
        b->setObjectName(name);
        // In a dialog a push button is auto-default, so Enter in a field could otherwise press one
        // of these.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        return b;
    };
    m_saveAdd = button(QStringLiteral("保存增加"), QStringLiteral("BtnSaveAdd"));
    m_saveExit = button(QStringLiteral("保存退出"), QStringLiteral("BtnSaveExit"));
    m_audit = button(QStringLiteral("审核"), QStringLiteral("BtnAudit"));
    m_cancel = button(QStringLiteral("取消退出"), QStringLiteral("BtnCancel"));
    m_print = button(QStringLiteral("打印"), QStringLiteral("BtnPrint"));
    // Starts hidden; a window with something to approve can show it through BtnAudit().
    m_audit->hide();
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(m_saveAdd, &QPushButton::clicked, this, [this] { SaveAddClick(); });
    connect(m_saveExit, &QPushButton::clicked, this, [this] { SaveExitClick(); });
    connect(m_audit, &QPushButton::clicked, this, [this] { AuditClick(); });
    connect(m_cancel, &QPushButton::clicked, this, [this] { CancelExitClick(); });
    connect(m_print, &QPushButton::clicked, this, [this] { PrintClick(); });

    auto *title = new QLabel(caption, client());
    title->setObjectName(QStringLiteral("lblTitle"));
    title->setAlignment(Qt::AlignCenter);
    layout->addWidget(title);

    // Head and grid sit in one widget so that setViewing() can disable both with one call while
    // the buttons outside it, such as 打印, stay usable.
    m_content = new QWidget(client());
    auto *inner = new QVBoxLayout(m_content);
    inner->setContentsMargins(0, 0, 0, 0);
    m_headColumns = new QHBoxLayout;
    m_form = new QFormLayout;
    m_headColumns->addLayout(m_form, 1);
    inner->addLayout(m_headColumns);
    m_grid = new TQZDBGrid(m_content);
    m_grid->setObjectName(QStringLiteral("DBGrid1"));
    m_grid->SetDataSource(m_lineSource);
    m_grid->OnEditButtonClick = [this](QObject *) { pickLine(); };
    m_grid->OnDblClick = [this](QObject *) { pickLine(); };
    inner->addWidget(m_grid, 1);
    layout->addWidget(m_content, 1);

    m_legend = new QLabel(QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出 [F4] 审核  [+] 或双击选取数据  F9 打印"), client());
    m_legend->setObjectName(QStringLiteral("lblLegend"));
    layout->addWidget(m_legend);
}

THeadLinesEditor::~THeadLinesEditor() = default;

QFormLayout *THeadLinesEditor::startHeadColumn()
{
    m_headColumns->addSpacing(16);
    m_form = new QFormLayout;
    m_headColumns->addLayout(m_form, 1);
    return m_form;
}

// Appends to the grid's columns without clearing them, so a second call adds further columns. The
// ellipsis button of each cell leads to pickLine().
void THeadLinesEditor::setGridColumns(const QList<QPair<QString, QString>> &columns)
{
    m_grid->Columns()->BeginUpdate();
    for (const auto &c : columns) {
        TQZColumn *col = m_grid->Columns()->Add();
        col->SetFieldName(c.first);
        col->Title()->SetCaption(c.second);
        col->SetButtonStyle(TQZColumn::cbsEllipsis);
    }
    m_grid->Columns()->EndUpdate();
}

void THeadLinesEditor::setViewing(bool on)
{
    // The flag is what stops the save and approve commands; hiding the buttons alone would leave
    // F2, F3 and F4 working.
    m_viewing = on;
    m_saveAdd->setVisible(!on);
    m_saveExit->setVisible(!on);
    m_legend->setVisible(!on);
    m_content->setEnabled(!on);
}

void THeadLinesEditor::showEvent(QShowEvent *event)
{
    TFrmABase::showEvent(event);
    if (m_shown)
        return;
    m_shown = true;
    loadGridLayouts(this, windowTitle());
    Load();
}

void THeadLinesEditor::done(int result)
{
    // accept() and reject() both pass through done(), so the layouts are kept after a save as well
    // as after a cancel.
    saveGridLayouts(this, windowTitle());
    TFrmABase::done(result);
}

void THeadLinesEditor::fillTable(TQzMemTable *table, const QString &shapeTable, const QString &sql, const QVariantList &values)
{
    // A row still being edited is given up before the table is emptied; what was typed into it is
    // lost.
    if (isEditState(table->State()))
        table->Cancel();
    // Only the first fill builds the structure, from a SELECT that returns no rows. Later fills
    // keep the fields and exchange the rows, so shapeTable has no effect on them.
    if (!table->Active()) {
        TQZADOQuery *shape = makeAccountQuery(this);
        openStatement(*shape, {QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(shapeTable), {}});
        shape->Close();
        table->CopyStructure(shape);
        table->Open();
        delete shape;
    }
    table->EmptyTable();
    TQZADOQuery *rows = makeAccountQuery(this);
    openStatement(*rows, {sql, values});
    LoadDataSetToMemTable(table, rows, table, 0);
    delete rows;
    table->First();
}

void THeadLinesEditor::hookFields(TQzMemTable *table, bool head)
{
    for (TField *f : table->Fields())
        f->OnSetText = [this, head](TField *field, const QString &text) {
            // The flag is read when text arrives, not when the hook is set, so the same hook
            // stores loaded text as it is and sends typed text through the rules.
            if (m_loading) {
                field->setAsString(text);
                return;
            }
            if (head)
                headText(field, text);
            else
                lineText(field, text);
        };
}

void THeadLinesEditor::headText(TField *field, const QString &text)
{
    field->setAsString(text);
}

void THeadLinesEditor::lineText(TField *field, const QString &text)
{
    field->setAsString(text);
}

void THeadLinesEditor::startEditing()
{
    // Hooks go on the fields the tables have at this moment, so both tables must be filled first.
    // Calling this on every load is fine: each assignment replaces the former hook.
    hookFields(m_head, true);
    hookFields(m_lines, false);
    if (m_head->IsEmpty())
        m_head->Append();
    else
        m_head->Edit();
}

void THeadLinesEditor::Load()
{
    m_loading = true;
    try {
        LoadRecord();
    } catch (const std::exception &e) {
        // The exception ends here, so m_loading is reset below after a failed load too. If it
        // stayed true, typed text would skip the rules.
        showDataError(e);
    }
    m_loading = false;
}

void THeadLinesEditor::postPending(TDataSet *table)
{
    if (!isEditState(table->State()))
        return;
    // Only a newly inserted row can count as blank. An inserted row holding nothing but spaces is
    // cancelled, one with "A" in a single field is posted, and an existing row whose fields were
    // all cleared is posted as well.
    bool blank = table->State() == TDataSetState::dsInsert;
    for (TField *f : table->Fields())
        blank = blank && (f->IsNull() || f->AsString().trimmed().isEmpty());
    if (blank)
        table->Cancel();
    else
        table->Post();
}

bool THeadLinesEditor::SaveAddClick()
{
    if (m_viewing || !SaveRecord())
        return false;
    // With the key empty, Load() brings up a new record. After a failed save this is not reached,
    // so the key and the typed data stay for another try.
    OpeningKey.clear();
    Load();
    return true;
}

bool THeadLinesEditor::SaveExitClick()
{
    if (m_viewing || !SaveRecord())
        return false;
    accept();
    return true;
}

void THeadLinesEditor::CancelExitClick()
{
    reject();
}

void THeadLinesEditor::AuditClick()
{
    if (!m_viewing)
        Audit();
}

void THeadLinesEditor::PrintClick()
{
    PrintReport(printClass(), m_head, m_lines);
}

bool THeadLinesEditor::FormKeyDown(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        if (askOkCancel(QStringLiteral("询问"), QStringLiteral("是否取消退出。"), false))
            CancelExitClick();
        // The key counts as handled whatever the answer; passed on, Esc would reach the dialog's
        // own handling and could close it despite a refusal.
        return true;
    case Qt::Key_F2:
        SaveAddClick();
        return true;
    case Qt::Key_F3:
        SaveExitClick();
        return true;
    case Qt::Key_F4:
        AuditClick();
        return true;
    case Qt::Key_F6:
        m_grid->setFocus();
        m_grid->SetSelectedIndex(0);
        return true;
    case Qt::Key_F9:
        PrintClick();
        return true;
    default:
        return TFrmABase::FormKeyDown(event);
    }
}

} // namespace qz
