/*
 * Exports a data grid to Word, Excel, text, HTML or DBF, through a dialog or by direct calls. The
 * helpers turn the grid's columns into the column lists the exporters take, and the exporters read
 * the rows from the grid's data set. In the dialog, the checked radio button's id is the format:
 * it decides whether the file name box is enabled and which branch BtnOKClick runs.
 * InstallGridExport has to run before the grid's showTranOut hook can open this dialog.
 */
#include "framework/data/widgets/QzTranOut.h"

#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "framework/data/widgets/QzGridWordExport.h"
#include "platform/MessageService.h"

#include <QButtonGroup>
#include <QDesktopServices>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

namespace qz {

namespace {

// The one shared opener, returned by reference so that SetExcelWorkbookOpener can replace it. The
// default hands the file to the desktop's program for its type.
TExcelWorkbookOpener &opener()
{
    static TExcelWorkbookOpener o = [](const QString &fileName) {
        return QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
    };
    return o;
}

QString caption()
{
    return QGuiApplication::applicationDisplayName();
}

// Hidden columns are left out here, whereas GridExportColumns lists them too with their visible
// flag.
QList<TQZExcelColumn> excelColumns(const TQZCustomDBGrid *grid)
{
    QList<TQZExcelColumn> out;
    const TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TQZColumn *c = columns->GetColumn(i);
        if (c->Visible())
            out.append({c->FieldName(), c->Title()->GetCaption(), c->Width()});
    }
    return out;
}

// The position in this list becomes the button id, which is compared with the fmt constants, so
// the order must agree with them.
const char *const FormatItems[] = {
    "Word     OFFICE的Word格式", "Excel    OFFICE的Excel格式", "Txt      本文格式", "Html     网页格式",
    "DBF      文件数据库格式"};

} // namespace

QList<TQZExportColumn> GridExportColumns(const TQZCustomDBGrid *grid)
{
    QList<TQZExportColumn> out;
    const TQZDBGridColumns *columns = grid->Columns();
    for (int i = 0; i < columns->Count(); ++i) {
        const TQZColumn *c = columns->GetColumn(i);
        out.append({c->FieldName(), c->Title()->GetCaption(), c->Visible()});
    }
    return out;
}

// A null grid throws the same error type that BtnOKClick catches, so there the user gets a message
// box.
QString SaveGridToFile(const TQZDatasetToText &exporter, TQZCustomDBGrid *grid, const QString &fileName)
{
    if (!grid)
        throw TQZDBToTextError(QString::fromUtf16(NoGridText));
    return exporter.SaveToFile(grid->DataSet(), GridExportColumns(grid), fileName);
}

void SaveGridToFile(const TQZDataSetToHTML &exporter, TQZCustomDBGrid *grid, const QString &fileName)
{
    if (!grid)
        throw TQZDBToTextError(QString::fromUtf16(NoGridText));
    exporter.SaveToFile(grid->DataSet(), GridExportColumns(grid), fileName);
}

void SetExcelWorkbookOpener(TExcelWorkbookOpener o)
{
    opener() = std::move(o);
}

// Writes the workbook first and opens it second. False can therefore also mean that the file was
// written but could not be opened; it is not removed then. Only EExcelExportError is turned into a
// message, other exceptions reach the caller.
bool ExportGridToExcelFile(TQZCustomDBGrid *grid, const QString &fileName, const QString &title,
                           const QString &footnote)
{
    if (!grid)
        return false;
    try {
        WriteDataSetToXlsx(grid->DataSet(), excelColumns(grid), fileName, title, footnote);
    } catch (const EExcelExportError &e) {
        error(caption(), e.message());
        return false;
    }
    // The first test covers an empty opener, which must not be called.
    if (!opener() || !opener()(fileName)) {
        inform(caption(), QString::fromUtf16(NoExcelText));
        return false;
    }
    return true;
}

bool ExportGridToExcel(TQZCustomDBGrid *grid)
{
    return ExportGridToExcel(grid, QString(), QString());
}

// The null test comes first because the grid is also used to make the file name.
bool ExportGridToExcel(TQZCustomDBGrid *grid, const QString &title, const QString &footnote)
{
    if (!grid)
        return false;
    return ExportGridToExcelFile(grid, NewExportFileName(grid, QStringLiteral("xlsx")), title, footnote);
}

TFrmTranOut::TFrmTranOut(TQZCustomDBGrid *grid, QWidget *parent) : QDialog(parent), m_grid(grid)
{
    setObjectName(QStringLiteral("FrmTranOut"));
    setWindowTitle(QStringLiteral("数据导出窗口"));
    QFont f = font();
    f.setFamily(QStringLiteral("宋体"));
    setFont(f);

    m_select = new QGroupBox(QStringLiteral("导出格式"), this);
    m_select->setObjectName(QStringLiteral("RGPSelect"));
    m_items = new QButtonGroup(this);
    auto *grid2 = new QGridLayout(m_select);
    constexpr int count = int(std::size(FormatItems));
    for (int i = 0; i < count; ++i) {
        auto *b = new QRadioButton(QString::fromUtf8(FormatItems[i]), m_select);
        m_items->addButton(b, i);
        // Two columns, filled downwards.
        grid2->addWidget(b, i % ((count + 1) / 2), i / ((count + 1) / 2));
    }
    m_items->setExclusive(true);

    auto *label = new QLabel(QStringLiteral("导出文件名："), this);
    m_fileName = new TQZEdit(this);
    m_fileName->setObjectName(QStringLiteral("EdtFileName"));
    m_fileName->setDataType(edtFind);
    m_fileName->button()->setHint(QStringLiteral("请点击此按钮选定或设定数据..."));
    m_fileName->button()->setShowHint(true);
    label->setBuddy(m_fileName);

    m_ok = new QPushButton(QStringLiteral("确定"), this);
    m_ok->setObjectName(QStringLiteral("BtnOK"));
    m_cancel = new QPushButton(QStringLiteral("取消"), this);
    m_cancel->setObjectName(QStringLiteral("BtnCancel"));

    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(label);
    fileRow->addWidget(m_fileName, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_select);
    layout->addLayout(fileRow);
    layout->addLayout(buttons);

    // Shared by the file name button and the Excel branch of BtnOKClick. An empty result means the
    // user cancelled, and both callers then leave things as they are.
    AskFileName = [this](const QString &suffix, const QString &current) {
        QFileDialog dlg(this);
        dlg.setAcceptMode(QFileDialog::AcceptSave);
        dlg.setDefaultSuffix(suffix);
        if (!current.isEmpty())
            dlg.selectFile(current);
        return dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty() ? dlg.selectedFiles().first()
                                                                                  : QString();
    };
    connect(m_items, &QButtonGroup::idClicked, this, [this] { applyFormatRule(); });
    connect(m_fileName, &TQZEdit::buttonClicked, this, [this] {
        const QString name = AskFileName(m_defaultSuffix, m_fileName->text());
        if (!name.isEmpty())
            m_fileName->setText(name);
    });
    connect(m_ok, &QPushButton::clicked, this, &TFrmTranOut::BtnOKClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Nothing is checked yet, so this first call leaves the file name box enabled.
    applyFormatRule();
}

QRadioButton *TFrmTranOut::Item(int index) const
{
    return qobject_cast<QRadioButton *>(m_items->button(index));
}

// Gives -1 while no button is checked.
int TFrmTranOut::ItemIndex() const
{
    return m_items->checkedId();
}

// An index without a button keeps the current choice. The rule is applied by hand because
// idClicked is sent for user clicks, not for setChecked.
void TFrmTranOut::SetItemIndex(int index)
{
    if (QAbstractButton *b = m_items->button(index))
        b->setChecked(true);
    applyFormatRule();
}

// Word does not use the name box, and Excel asks for its name when OK is pressed.
void TFrmTranOut::applyFormatRule()
{
    const int i = ItemIndex();
    m_fileName->setEnabled(i != fmtWord && i != fmtExcel);
}

// An empty file name for text, HTML or DBF returns early and keeps the dialog open. The other
// paths that reach the end accept the dialog, including after a reported export error, a cancelled
// Excel file name or no format chosen.
void TFrmTranOut::BtnOKClick()
{
    const int format = ItemIndex();
    const QString fileName = m_fileName->text().trimmed();
    switch (format) {
    case fmtWord:
        ExportGridToWord(m_grid, QString(), QString(), m_grid);
        break;
    case fmtExcel: {
        // Saved under the name chosen here, then opened.
        m_defaultSuffix = QStringLiteral("xlsx");
        QString name = AskFileName(m_defaultSuffix, QString());
        if (!name.isEmpty()) {
            // "report" becomes "report.xlsx"; a name that already has some suffix is kept as
            // typed.
            if (QFileInfo(name).suffix().isEmpty())
                name += QStringLiteral(".xlsx");
            ExportGridToExcelFile(m_grid, name);
        }
        break;
    }
    case fmtText:
    case fmtHtml:
    case fmtDbf:
        if (fileName.isEmpty()) {
            inform(windowTitle(), QStringLiteral("文件名不能为空"));
            return;
        }
        try {
            if (format == fmtText) {
                TQZDatasetToText text;
                SaveGridToFile(text, m_grid, fileName);
            } else if (format == fmtHtml) {
                SaveGridToFile(TQZDataSetToHTML(), m_grid, fileName);
            } else {
                TQZDataSetToDBF dbf;
                dbf.DataSet = m_grid ? m_grid->DataSet() : nullptr;
                dbf.SaveToFile(fileName);
            }
        } catch (const TQZDBToTextError &e) {
            error(windowTitle(), e.message());
        }
        break;
    default:
        break;
    }
    accept();
}

// Runs modally and returns once the dialog is closed. A null grid gives a dialog without a parent.
void ShowTranOut(TQZCustomDBGrid *grid)
{
    TFrmTranOut dlg(grid, grid ? grid->window() : nullptr);
    dlg.exec();
}

void InstallGridExport()
{
    // Starts from the current hooks and changes one, since setting a fresh set would lose the
    // others.
    DBGridHooks hooks = CurrentDBGridHooks();
    hooks.showTranOut = [](TQZCustomDBGrid *grid) { ShowTranOut(grid); };
    SetDBGridHooks(std::move(hooks));
}

// False covers both a failed write and a workbook that could not be opened.
bool TQZDBGrid::ExportToExcel(const QString &title, const QString &footnote)
{
    return ExportGridToExcel(this, title, footnote);
}

} // namespace qz
