/*
 * Shows the stored report templates of one report class and lets the user preview and print them
 * and, once editing is switched on, add, rename, delete and design them. Open must come first: it
 * sets the connection, the class and the data sets that the other methods use. Previewing,
 * printing and designing go through loadCurrent, which builds a Report from the list's current
 * row, and changes are written by ReportTemplateStore inside runUnit and then shown by reload.
 * What the user may do at a given moment is worked out in updateButtons from the current row,
 * m_editEnabled and m_editing.
 */
#include "app/reports/AReportDialog.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/WindowRegistry.h"
#include "framework/data/QzADODB.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/print/ReportEngine.h"
#include "framework/print/ReportModel.h"
#include "framework/print/ReportTemplate.h"
#include "framework/print/TemplateReport.h"
#include "framework/print/widgets/NetScapePreview.h"
#include "framework/print/widgets/PrintProgressForm.h"
#include "framework/print/widgets/ReportDesigner.h"
#include "framework/print/widgets/RptPrintForm.h"
#include "platform/AdoConnection.h"
#include "platform/ColumnLimits.h"
#include "platform/DataSource.h"
#include "platform/Database.h"
#include "platform/MessageService.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kCaption = QStringLiteral("操作提示");

QPushButton *button(QWidget *parent, const char *name, const QString &caption)
{
    auto *b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAccessibleName(caption);
    // Enter belongs to the row editor, never to a default button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

TFrmAReportDlg::TFrmAReportDlg(QWidget *owner) : TFrmABase(owner)
{
    setObjectName(QStringLiteral("FrmAReportDlg"));
    setWindowTitle(QStringLiteral("打印窗体"));
    pnlleft()->hide();
    m_list = new TQZADOQuery(this);
    m_list->setObjectName(QStringLiteral("QryReport"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_list);

    m_add = button(client(), "SbnAdd", QStringLiteral("增加"));
    m_modify = button(client(), "SptModify", QStringLiteral("修改"));
    m_delete = button(client(), "SptDelete", QStringLiteral("删除"));
    m_design = button(client(), "BtnDesign", QStringLiteral("设计"));
    m_preview = button(client(), "BtnPreview", QStringLiteral("打印预览"));
    m_print = button(client(), "BtnPrint", QStringLiteral("打印"));
    m_close = button(client(), "BtnClose", QStringLiteral("退出"));
    m_editState = button(client(), "BtnDesginState", QStringLiteral("编辑"));
    for (QPushButton *b : {m_add, m_modify, m_delete, m_design})
        b->setEnabled(false);

    m_grid = new TQZDBGrid(client());
    m_grid->setObjectName(QStringLiteral("DBGReport"));
    // Rows are not edited in the grid. Changes of name and type go through the row editor and
    // commitRow, which writes them with the store.
    m_grid->SetReadOnly(true);
    struct Col {
        const char *field;
        const char *title;
        int width;
    };
    for (const Col &c : {Col{"OrderID", "序号", 34}, Col{"ReportName", "报表名称", 341}, Col{"ReportType", "类型", 69}}) {
        TQZColumn *col = m_grid->Columns()->Add();
        col->SetFieldName(QString::fromLatin1(c.field));
        col->Title()->SetCaption(QString::fromUtf8(c.title));
        col->SetWidth(c.width);
    }
    m_grid->SetDataSource(m_source);

    // The row editor of 增加 and 修改: the name and the type of the row.
    m_nameEdit = new QLineEdit(client());
    m_nameEdit->setObjectName(QStringLiteral("EdtReportName"));
    m_typeBox = new QComboBox(client());
    m_typeBox->setObjectName(QStringLiteral("CbxReportType"));
    // The choices come from the store itself, so the text commitRow saves is the same text
    // updateButtons and loadCurrent compare with standardType().
    m_typeBox->addItems({ReportTemplateStore::standardType(), ReportTemplateStore::receiptType()});
    auto *editor = new QFormLayout;
    editor->addRow(QStringLiteral("报表名称"), m_nameEdit);
    editor->addRow(QStringLiteral("类型"), m_typeBox);
    m_nameEdit->setEnabled(false);
    m_typeBox->setEnabled(false);

    m_hint = new QLabel(QStringLiteral(" [ESC]退出 [F9]报表预览 [F10]打印"), client());
    m_hint->setObjectName(QStringLiteral("PnlHint"));

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_editState, m_add, m_modify, m_delete, m_design, m_preview, m_print, m_close})
        buttons->addWidget(b);
    auto *col = new QVBoxLayout(client());
    col->addLayout(buttons);
    col->addWidget(m_grid, 1);
    col->addLayout(editor);
    col->addWidget(m_hint);
    resize(520, 380);

    connect(m_editState, &QPushButton::clicked, this, &TFrmAReportDlg::enableEditing);
    connect(m_add, &QPushButton::clicked, this, &TFrmAReportDlg::addRow);
    connect(m_modify, &QPushButton::clicked, this, &TFrmAReportDlg::modifyRow);
    connect(m_delete, &QPushButton::clicked, this, &TFrmAReportDlg::deleteRow);
    connect(m_design, &QPushButton::clicked, this, &TFrmAReportDlg::design);
    connect(m_preview, &QPushButton::clicked, this, &TFrmAReportDlg::preview);
    connect(m_print, &QPushButton::clicked, this, &TFrmAReportDlg::print);
    connect(m_close, &QPushButton::clicked, this, &TFrmAReportDlg::close);
    connect(m_nameEdit, &QLineEdit::returnPressed, this, &TFrmAReportDlg::commitRow);
    // The buttons depend on the type of the current row, so they are worked out again at each
    // move: going from a standard row to a receipt row turns design, preview and print off.
    m_list->AfterScroll = [this](TDataSet *) { updateButtons(); };
    m_list->AfterOpen = [this](TDataSet *) { updateButtons(); };
    // The list is not open yet, so currentRow is empty and only 编辑 and 退出 stay enabled.
    updateButtons();
}

TFrmAReportDlg::~TFrmAReportDlg()
{
    // The list is a child object and is destroyed after this body, by the base class. Unhooking
    // the grid and clearing the handlers first keeps a late event of the data set from calling
    // updateButtons on a dialog that is already partly gone.
    m_grid->SetDataSource(nullptr);
    m_list->AfterScroll = nullptr;
    m_list->AfterOpen = nullptr;
}

Database &TFrmAReportDlg::db() const
{
    return m_connection->database();
}

void TFrmAReportDlg::showError(const QString &text)
{
    warn(kCaption, text);
}

// The data sets are kept as plain pointers and bound again at each load, so they must outlive the
// use of the dialog. False means the list could not be read and the error has been shown.
bool TFrmAReportDlg::Open(TADOConnection *connection, const QString &reportClass, const QList<TDataSet *> &dataSets)
{
    m_connection = connection;
    m_class = reportClass.trimmed();
    m_dataSets = dataSets;
    m_list->setConnection(connection);
    return reload();
}

bool TFrmAReportDlg::reload(qint64 currentId)
{
    try {
        // The query is closed before its text changes, and the parameter is set only after the
        // text that names it is in place.
        m_list->Close();
        m_list->setSQLText(ReportTemplateStore::listSql(db()));
        m_list->Parameters().ParamByName(QStringLiteral("ReportClass")).setValue(m_class);
        m_list->Open();
        // Zero means there is no row to go back to. commitRow passes the id of the row it wrote,
        // so the cursor returns to it after the reopening.
        if (currentId)
            m_list->Locate(QStringLiteral("ID"), currentId);
    } catch (const DbError &e) {
        showError(e.message());
        // With the list closed there is no current row, so this turns off the actions that need
        // one.
        updateButtons();
        return false;
    }
    updateButtons();
    return true;
}

std::optional<ReportTemplateRow> TFrmAReportDlg::currentRow() const
{
    // A closed list and an empty one both give no row. Otherwise the fields are copied out, so the
    // result stays usable after the list is reloaded or moved.
    if (!m_list->Active() || m_list->IsEmpty())
        return std::nullopt;
    ReportTemplateRow r;
    r.id = m_list->FieldByName(QStringLiteral("ID"))->AsLargeInt();
    r.reportClass = m_list->FieldByName(QStringLiteral("ReportClass"))->AsString();
    r.orderId = m_list->FieldByName(QStringLiteral("OrderID"))->AsInteger();
    r.name = m_list->FieldByName(QStringLiteral("ReportName"))->AsString();
    r.type = m_list->FieldByName(QStringLiteral("ReportType"))->AsString();
    r.revision = m_list->FieldByName(QStringLiteral("Revision"))->AsInteger();
    return r;
}

// The one place that sets these enabled states, to be called after each change of m_editEnabled,
// m_editing or the current row. With editing switched on and a receipt row selected, for example,
// add, modify and delete are enabled, and design, preview and print are not.
void TFrmAReportDlg::updateButtons()
{
    const auto row = currentRow();
    const bool editingRow = m_editing != Editing::None;
    // A receipt template has no design, preview or print here.
    const bool standard = row && row->type == ReportTemplateStore::standardType();
    m_add->setEnabled(m_editEnabled && !editingRow);
    m_modify->setEnabled(m_editEnabled && row && !editingRow);
    m_delete->setEnabled(m_editEnabled && row && !editingRow);
    m_design->setEnabled(m_editEnabled && standard && !editingRow);
    m_preview->setEnabled(standard && !editingRow);
    m_print->setEnabled(standard && !editingRow);
    m_nameEdit->setEnabled(editingRow);
    m_typeBox->setEnabled(editingRow);
    // The grid is locked during a row edit, so the user cannot move to another row and commitRow
    // finds the row modifyRow started from.
    m_grid->setEnabled(!editingRow);
}

void TFrmAReportDlg::enableEditing()
{
    // This only switches editing on; nothing here switches it off again.
    m_editEnabled = true;
    updateButtons();
}

void TFrmAReportDlg::addRow()
{
    if (!m_editEnabled || m_editing != Editing::None)
        return;
    m_editing = Editing::Adding;
    m_nameEdit->clear();
    m_typeBox->setCurrentText(ReportTemplateStore::standardType());
    // The name edit is disabled until this call, and a disabled widget cannot take the focus, so
    // setFocus has to follow it.
    updateButtons();
    m_nameEdit->setFocus();
}

void TFrmAReportDlg::modifyRow()
{
    const auto row = currentRow();
    if (!m_editEnabled || !row || m_editing != Editing::None)
        return;
    m_editing = Editing::Modifying;
    m_nameEdit->setText(row->name);
    m_typeBox->setCurrentText(row->type);
    updateButtons();
    m_nameEdit->setFocus();
    m_nameEdit->selectAll();
}

// Stores the row being added or modified; Enter in the name edit calls it. It returns true only
// after the write went through, and after a failed write m_editing is unchanged, so the user can
// correct the text and press Enter again.
bool TFrmAReportDlg::commitRow()
{
    if (m_editing == Editing::None)
        return false;
    qint64 id = 0;
    try {
        ReportTemplateStore store(db());
        if (m_editing == Editing::Adding) {
            // runUnit hands back what the function returns, here the id of the new row, which
            // reload needs to find it.
            id = runUnit(db(), [&](Transaction &tx) {
                return store.add(tx, m_class, m_nameEdit->text(), m_typeBox->currentText()).id;
            });
        } else {
            const auto row = currentRow();
            if (!row)
                return false;
            id = row->id;
            runUnit(db(), [&](Transaction &tx) { store.update(tx, id, m_nameEdit->text(), m_typeBox->currentText()); });
        }
    } catch (const ReportTemplateError &e) {
        // The edit stays open with what was typed.
        showError(e.message());
        return false;
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    // Cleared before reload, because reload ends in updateButtons, which would otherwise keep the
    // grid locked and unable to take the focus.
    m_editing = Editing::None;
    reload(id);
    m_grid->setFocus();
    return true;
}

void TFrmAReportDlg::cancelRow()
{
    // The typed text may stay in the disabled editor: addRow and modifyRow both overwrite it when
    // the next edit starts.
    m_editing = Editing::None;
    updateButtons();
    m_grid->setFocus();
}

void TFrmAReportDlg::deleteRow()
{
    const auto row = currentRow();
    if (!m_editEnabled || !row || m_editing != Editing::None)
        return;
    if (showMessage(kCaption, QStringLiteral("是否要删除该报表？"), MsgKind::Confirmation, MsgYes | MsgNo, MsgNo)
        != MsgYes)
        return;
    try {
        ReportTemplateStore store(db());
        runUnit(db(), [&](Transaction &tx) { store.remove(tx, row->id); });
    } catch (const ReportTemplateError &e) {
        showError(e.message());
    } catch (const DbError &e) {
        showError(e.message());
    }
    // The list is read again after a failure too, so that it shows what the table holds now.
    reload();
}

// Fills the report from the current row and binds the data sets to it. No row or a receipt row
// gives false without a message; errors are shown here, so callers just stop. rowOut is written
// only on success.
bool TFrmAReportDlg::loadCurrent(Report &report, ReportTemplateRow *rowOut, int *revision)
{
    const auto row = currentRow();
    if (!row || row->type != ReportTemplateStore::standardType())
        return false;
    QByteArray bytes;
    try {
        // The revision is fetched together with the bytes and not taken from the list, which is
        // only as recent as its last reload. saveDesign later hands this number to the store to
        // detect a save made in between.
        bytes = ReportTemplateStore(db()).data(row->id, revision);
    } catch (const ReportTemplateError &e) {
        showError(e.message());
        reload();
        return false;
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    // A row never designed starts as an empty report.
    if (!bytes.isEmpty()) {
        QString why;
        if (!reporttemplate::load(bytes, report, &why)) {
            showError(QStringLiteral("报表“%1”不能读取：%2").arg(row->name, why));
            return false;
        }
    }
    // The row's name replaces any title the stored template carried, so a renamed report previews
    // and prints under its new name.
    report.title = row->name;
    // Data sets are matched to link names by position, and the shorter list ends the loop. A null
    // entry keeps its place: with {a, null, c}, a goes to the first name, c to the third, and the
    // second stays unbound.
    for (int i = 0; i < m_dataSets.size() && i < TemplateReport::linkNames().size(); ++i)
        if (m_dataSets.at(i))
            report.setDataSet(TemplateReport::linkNames().at(i), m_dataSets.at(i));
    if (rowOut)
        *rowOut = *row;
    return true;
}

void TFrmAReportDlg::preview()
{
    if (m_editing != Editing::None)
        return;
    Report report;
    if (!loadCurrent(report))
        return;
    try {
        // A handler that is set takes the place of the preview window, and no engine is built
        // here.
        if (previewHandler) {
            previewHandler(report, report.title);
        } else {
            ReportEngine engine(report);
            previewReport(engine, report.title, this);
        }
    } catch (const std::exception &e) {
        showError(QStringLiteral("报表出错：") + QString::fromUtf8(e.what()));
    }
}

// Prepares the pages and prints them, through printHandler when it is set and through the print
// dialog otherwise. False covers both an error, which is shown, and a cancelled dialog, which is
// not.
bool TFrmAReportDlg::printReport(Report &report, const QString &title)
{
    try {
        ReportEngine engine(report);
        const ReportDocument doc = engine.prepare();
        // Checked before the handler and the dialog, so neither is given a document without pages.
        if (doc.pageCount() == 0) {
            showError(QStringLiteral("报表没有可打印的页"));
            return false;
        }
        if (printHandler)
            return printHandler(doc, title);
        TRptPrintForm dlg(doc.pageCount(), 1, this);
        dlg.setDocumentName(title);
        if (dlg.exec() != QDialog::Accepted)
            return false;
        // The print order counts pages from 1 and the document from 0: a request for pages 3 and 1
        // becomes 2 and 0.
        QList<int> order;
        for (int page : printPageOrder(dlg.request(), doc.pageCount(), 1))
            order << page - 1;
        QPrinter printer(dlg.selectedPrinter(), QPrinter::HighResolution);
        dlg.setUpPrinter(printer);
        // Set after the dialog has configured the printer, so these two values are the ones that
        // hold. Full page puts the origin at the corner of the paper instead of the printable
        // area.
        printer.setFullPage(true);
        printer.setDocName(title);
        return PrintWithProgress(doc, printer, order, this);
    } catch (const std::exception &e) {
        showError(QStringLiteral("报表出错：") + QString::fromUtf8(e.what()));
        return false;
    }
}

void TFrmAReportDlg::print()
{
    if (m_editing != Editing::None)
        return;
    Report report;
    if (loadCurrent(report))
        printReport(report, report.title);
}

// Prints one template of the class without showing this dialog. The name is looked up in the
// store, and a missing or receipt template is reported, since there is no list on screen to
// explain why nothing was printed.
bool TFrmAReportDlg::PrintByName(const QString &name)
{
    std::optional<ReportTemplateRow> row;
    try {
        row = ReportTemplateStore(db()).findByName(m_class, name);
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    if (!row) {
        showError(QStringLiteral("没有找到报表“%1”").arg(name));
        return false;
    }
    if (row->type != ReportTemplateStore::standardType()) {
        showError(QStringLiteral("报表“%1”是小票式，不能在这里打印").arg(name));
        return false;
    }
    // loadCurrent works on the list's current row, so the cursor has to be moved to the found
    // template first.
    m_list->Locate(QStringLiteral("ID"), row->id);
    Report report;
    return loadCurrent(report) && printReport(report, report.title);
}

// Saves the design and updates row and revision for the caller, so the next save from the same
// designer starts from the state just stored. When the design goes into a new template, row
// becomes that template and later saves go there.
bool TFrmAReportDlg::saveDesign(const Report &report, ReportTemplateRow &row, int &revision)
{
    // Serialized once, so the copy offered after a conflict holds exactly the design that could
    // not be saved.
    const QByteArray bytes = reporttemplate::save(report);
    try {
        ReportTemplateStore store(db());
        revision = runUnit(db(), [&](Transaction &tx) { return store.saveData(tx, row.id, bytes, revision); });
        return true;
    } catch (const ReportTemplateError &e) {
        // Only a conflict goes on to the question below; other refusals end the save with their
        // message.
        if (e.kind() != ReportTemplateError::Kind::Conflict) {
            showError(e.message());
            return false;
        }
        // Another counter saved this template since it was opened: the
        // design can go into a new template of the list instead.
        if (showMessage(kCaption, e.message() + QStringLiteral("\n是否另存为新报表？"), MsgKind::Confirmation,
                        MsgYes | MsgNo, MsgYes)
            != MsgYes)
            return false;
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    try {
        ReportTemplateStore store(db());
        // The new row and its design are written in one unit, so a failure does not leave an empty
        // template behind. A conflict on "A" offers its copy under the name "A(新)".
        const ReportTemplateRow added = runUnit(db(), [&](Transaction &tx) {
            return store.add(tx, m_class, row.name + QStringLiteral("(新)"), ReportTemplateStore::standardType(),
                             bytes);
        });
        // Assigned only after the unit has succeeded, so after a failed copy the designer still
        // refers to the template it opened.
        row = added;
        revision = added.revision;
        reload(added.id);
        return true;
    } catch (const ReportTemplateError &e) {
        showError(e.message());
    } catch (const DbError &e) {
        showError(e.message());
    }
    return false;
}

void TFrmAReportDlg::design()
{
    if (!m_editEnabled || m_editing != Editing::None)
        return;
    Report report;
    ReportTemplateRow row;
    int revision = 0;
    if (!loadCurrent(report, &row, &revision))
        return;
    // The function holds references to the locals row and revision, so it may be called only while
    // design() is running.
    auto save = [this, &row, &revision](const Report &r) { return saveDesign(r, row, revision); };
    if (designHandler)
        designHandler(report, save);
    else
        designReport(report, save, this);
    // Runs even when nothing was saved. After a save as a new template row.id is the new id, so
    // the list ends on the template last worked on.
    reload(row.id);
}

bool TFrmAReportDlg::FormKeyDown(QKeyEvent *event)
{
    // The base form sees the key first, and a key it handles goes no further.
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_Escape:
        // Escape works in two steps: during a row edit it drops the edit, and only the next press
        // closes the dialog.
        if (m_editing != Editing::None)
            cancelRow();
        else
            close();
        return true;
    case Qt::Key_F9:
        // The key goes through the button, so the rules of updateButtons hold for it too. It
        // counts as handled even when the button is disabled.
        if (m_preview->isEnabled())
            m_preview->click();
        return true;
    case Qt::Key_F10:
        if (m_print->isEnabled())
            m_print->click();
        return true;
    default:
        return false;
    }
}

// Registers the dialog with the form factory and installs the function that opens it for a report
// class. An empty report name shows the dialog; a given name prints that template directly.
void RegisterReportWindows()
{
    RegisterWindowClass<TFrmAReportDlg>(QStringLiteral("TFrmAReportDlg"));
    SetReportDialog([](const QString &reportClass, QWidget *owner, const QString &reportName,
                       const QList<TDataSet *> &dataSets) {
        TdmdataUnit *dm = dmdataUnit();
        if (!dm) {
            ShowPlainMessage(QStringLiteral("没有打开帐套"));
            return;
        }
        QPointer<QWidget> w = CreateRegisteredWindow(QStringLiteral("TFrmAReportDlg"), owner);
        auto *dlg = qobject_cast<TFrmAReportDlg *>(w.data());
        if (!dlg)
            return;
        // The dialog must survive its own closing, because it is deleted explicitly below. The
        // QPointer turns null if the window is destroyed earlier, for example with its owner, and
        // deleting null does nothing.
        dlg->setAttribute(Qt::WA_DeleteOnClose, false);
        if (dlg->Open(dm->ADOConnection, reportClass, dataSets)) {
            if (reportName.isEmpty())
                dlg->exec();
            else
                dlg->PrintByName(reportName);
        }
        delete w.data();
    });
}

} // namespace qz
