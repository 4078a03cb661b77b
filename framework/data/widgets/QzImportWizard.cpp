/*
 * Builds the import dialog in code and drives it as a small state machine whose state is the
 * object name of the visible page. Data flows from the chosen file into one memory table, while a
 * second memory table holds the field map; each feeds its grid through its own data source. Moving
 * forward from the file page loads the source, and moving forward from the map page starts the
 * import. The target is either the grid's own data set or a database obtained through a
 * process-wide pair of callbacks, which must be installed before a database import can run.
 * Failures are reported in message boxes and leave the dialog open, so the user can correct the
 * input and try again.
 */
#include "framework/data/widgets/QzImportWizard.h"

#include "framework/controls/QzFormUtils.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzImportLoaders.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/CodeRule.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// Both callables are empty until InstallImportConnection runs, so RunImport tests each one before
// calling it; calling an empty std::function throws.
struct ImportConnection {
    std::function<Database *()> database;
    std::function<QString()> shopNo;
};

// One instance is shared by every wizard. As a function-local static it is built on first use, so
// it exists however early the installer is called.
ImportConnection &connection()
{
    static ImportConnection c;
    return c;
}

// Serves as window title, file dialog title and title of the message boxes alike.
const QString Caption = QStringLiteral("数据导入");

// The validator lets an empty field through, because the pattern matches zero digits. That is why
// loadSource checks again before it uses the numbers.
QLineEdit *digitEdit(const QString &name, const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setObjectName(name);
    e->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e));
    return e;
}

// The form a grid stands on: its nearest framework or window ancestor
// below the main window.
QString formNameOf(const QWidget *grid)
{
    // Ancestors without an object name are passed over, so the result can come from a form further
    // out. inherits compares class names as text, so the namespace prefix has to be part of the
    // string.
    for (const QWidget *w = grid->parentWidget(); w; w = w->parentWidget()) {
        if (w->inherits("qz::TFrmBase") || w->inherits("qz::TFrmABase") || w->isWindow())
            if (!w->objectName().isEmpty())
                return w->objectName();
    }
    // Reached when no named ancestor qualified; the result may then be empty.
    return grid->window() ? grid->window()->objectName() : QString();
}

} // namespace

// Keeps the callables, not their results, so each import asks again for the database and shop that
// are current at that moment. A second call replaces both.
void InstallImportConnection(std::function<Database *()> database, std::function<QString()> shopNo)
{
    connection() = {std::move(database), std::move(shopNo)};
}

// The grid may be null: the map then starts empty, no template is kept, and kind and tableName
// alone decide where rows go. The grid is held as a plain pointer and is not owned, so it must
// outlive the dialog.
TFrmImport::TFrmImport(TQZCustomDBGrid *grid, const QString &kind, const QString &tableName, QWidget *parent)
    : TFrmDlgBase(parent), m_grid(grid), m_kind(kind), m_tableName(tableName)
{
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(Caption);
    resize(640, 460);

    m_notebook = new QStackedWidget(Client());
    m_notebook->setObjectName(QStringLiteral("Notebook"));

    // ImportType
    auto *typePage = new QWidget(m_notebook);
    typePage->setObjectName(QStringLiteral("ImportType"));
    auto *kinds = new QGroupBox(typePage);
    auto *kindsLayout = new QGridLayout(kinds);
    const QStringList captions{QStringLiteral("本系统格式"), QStringLiteral("Excel"), QStringLiteral("DBF"),
                               QStringLiteral("Word"), QStringLiteral("HTML"), QStringLiteral("Txt")};
    // The position in this list matters: selectedSource reads buttons 1 and 2 by index. The first
    // three can be chosen, the others are shown disabled.
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], kinds);
        b->setEnabled(i < 3);
        m_sourceButtons << b;
        // Fills column by column with three rows. Button 4, for example, lands in row 1, column 1.
        kindsLayout->addWidget(b, i % 3, i / 3);
    }
    // One button is checked from the start, and radio buttons with the same parent exclude one
    // another, so there is a selection at any time.
    m_sourceButtons.first()->setChecked(true);
    auto *fileLabel = new QLabel(QStringLiteral("选择源文件:"), typePage);
    m_edtFile = new TQZEdit(typePage);
    m_edtFile->setObjectName(QStringLiteral("EdtFile"));
    m_edtFile->setDataType(edtFind);
    fileLabel->setBuddy(m_edtFile);
    auto *params = new QGroupBox(typePage);
    params->setObjectName(QStringLiteral("PnlExcel"));
    auto *paramLayout = new QFormLayout(params);
    m_firstRow = digitEdit(QStringLiteral("EdtFirstRow"), QStringLiteral("1"), params);
    m_rows = digitEdit(QStringLiteral("EdtRows"), QStringLiteral("30"), params);
    m_firstCol = digitEdit(QStringLiteral("EdtFirstCol"), QStringLiteral("1"), params);
    m_cols = digitEdit(QStringLiteral("EdtCols"), QStringLiteral("20"), params);
    paramLayout->addRow(QStringLiteral("开始行："), m_firstRow);
    paramLayout->addRow(QStringLiteral("估计行数:"), m_rows);
    paramLayout->addRow(QStringLiteral("开始列："), m_firstCol);
    paramLayout->addRow(QStringLiteral("估计列数："), m_cols);
    auto *typeLayout = new QVBoxLayout(typePage);
    typeLayout->addWidget(kinds);
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fileLabel);
    fileRow->addWidget(m_edtFile, 1);
    typeLayout->addLayout(fileRow);
    typeLayout->addWidget(params);
    typeLayout->addStretch(1);

    // PreData
    m_tblImportData = new TQzMemTable(this);
    m_tblImportData->setObjectName(QStringLiteral("tblImportData"));
    // The data source sits between table and grid, so loadSource can close and refill the table
    // without connecting the grid again.
    m_importSource = new TDataSource(this);
    m_importSource->setDataSet(m_tblImportData);
    auto *prePage = new QWidget(m_notebook);
    prePage->setObjectName(QStringLiteral("PreData"));
    m_dbgImportData = new TQZDBGrid(prePage);
    m_dbgImportData->setObjectName(QStringLiteral("dbgImportdata"));
    m_dbgImportData->SetDataSource(m_importSource);
    m_dbgImportData->SetDefaultRowHeight(20);
    (new QVBoxLayout(prePage))->addWidget(m_dbgImportData);

    // SetField
    m_tblSetFields = new TQzMemTable(this);
    m_tblSetFields->setObjectName(QStringLiteral("tblSetFields"));
    // The map table gets its fields here, before the grid is attached. LoadFieldMap at the end of
    // the constructor fills in the rows.
    CreateFieldMapTable(m_tblSetFields);
    m_setFieldsSource = new TDataSource(this);
    m_setFieldsSource->setDataSet(m_tblSetFields);
    auto *setPage = new QWidget(m_notebook);
    setPage->setObjectName(QStringLiteral("SetField"));
    m_dbgSetFields = new TQZDBGrid(setPage);
    m_dbgSetFields->setObjectName(QStringLiteral("dbgSetFields"));
    m_dbgSetFields->SetDataSource(m_setFieldsSource);
    struct MapColumn {
        const char *field;
        const char *title;
        int width;
    };
    // A width of 0 marks a column to hide. FieldName is the target field and stays in the row for
    // the import, while the user sees its description instead.
    const MapColumn mapColumns[] = {{"FieldName", "字段名称", 0},   {"CFieldName", "字段描述", 116},
                                {"PreValue", "前导码", 93},     {"SFieldName", "导入字段", 168},
                                {"DefaultValue", "默认值", 106}};
    m_dbgSetFields->Columns()->Clear();
    for (const MapColumn &s : mapColumns) {
        TQZColumn *c = m_dbgSetFields->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(s.field));
        // The titles are narrow literals holding Chinese text, so they need fromUtf8; the field
        // names are plain ASCII.
        c->Title()->SetCaption(QString::fromUtf8(s.title));
        if (s.width)
            c->SetWidth(s.width);
        else
            c->SetVisible(false);
    }
    m_dbgSetFields->SetDefaultRowHeight(20);
    m_deleteTemplate = new QPushButton(QStringLiteral("删除模板"), setPage);
    m_saveTemplate = new QPushButton(QStringLiteral("保存模板"), setPage);
    m_overwrite = new QCheckBox(QStringLiteral("覆盖"), setPage);
    m_overwrite->setObjectName(QStringLiteral("ChkOverwrite"));
    auto *setLayout = new QVBoxLayout(setPage);
    setLayout->addWidget(m_dbgSetFields, 1);
    auto *templateRow = new QHBoxLayout;
    templateRow->addWidget(m_deleteTemplate);
    templateRow->addWidget(m_saveTemplate);
    templateRow->addStretch(1);
    templateRow->addWidget(m_overwrite);
    setLayout->addLayout(templateRow);

    auto *sqlPage = new QWidget(m_notebook);
    sqlPage->setObjectName(QStringLiteral("Importtosql"));
    // The order of the pages in the stack carries no meaning, since showPage finds them by object
    // name. Renaming a page means changing the strings in NextClick and PriorClick too.
    for (QWidget *p : {typePage, prePage, setPage, sqlPage})
        m_notebook->addWidget(p);

    // Bottom panel
    m_process = new QProgressBar(Client());
    m_process->setObjectName(QStringLiteral("Process"));
    m_process->setValue(0);
    m_prior = new QPushButton(QStringLiteral("<<上一步"), Client());
    m_next = new QPushButton(QStringLiteral("下一步>>"), Client());
    m_cancel = new QPushButton(QStringLiteral("取消"), Client());
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_process, 1);
    bottom->addWidget(m_prior);
    bottom->addWidget(m_next);
    bottom->addWidget(m_cancel);
    auto *layout = new QVBoxLayout(Client());
    layout->addWidget(m_notebook, 1);
    layout->addLayout(bottom);

    AskSourceFile = [this] { return QFileDialog::getOpenFileName(this, Caption); };
    // AskSourceFile is looked up at each click, so a function assigned after construction takes
    // effect. An empty answer, as from a cancelled dialog, keeps the path already entered.
    connect(m_edtFile, &TQZEdit::buttonClicked, this, [this] {
        const QString name = AskSourceFile();
        if (!name.isEmpty())
            m_edtFile->setText(name);
    });
    connect(m_next, &QPushButton::clicked, this, &TFrmImport::NextClick);
    connect(m_prior, &QPushButton::clicked, this, &TFrmImport::PriorClick);
    connect(m_cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_saveTemplate, &QPushButton::clicked, this, &TFrmImport::SaveTemplate);
    connect(m_deleteTemplate, &QPushButton::clicked, this, &TFrmImport::DeleteTemplate);

    // A grid named Grid1 on a form named FrmStock gets the file bmp/FrmStock-Grid1. Renaming
    // either one makes the wizard look for a different template. Without a grid the path stays
    // empty, which switches templates off.
    if (m_grid)
        m_templateFile = AppFilePath(QStringLiteral("bmp/")) + formNameOf(m_grid) + QLatin1Char('-') +
                         m_grid->objectName();
    showPage(QStringLiteral("ImportType"));
    // Has to come last: it needs the map table, the grid pointer and the template path.
    LoadFieldMap();
}

// Tables, sources and grids are child objects that Qt deletes in the base destructor, after this
// body. Detaching here happens while both ends still exist, whatever order the children are
// deleted in.
TFrmImport::~TFrmImport()
{
    // The grids let go of their data before the tables go.
    m_dbgImportData->SetDataSource(nullptr);
    m_dbgSetFields->SetDataSource(nullptr);
}

// NextClick and PriorClick choose their step by this name.
QString TFrmImport::PageName() const
{
    return m_notebook->currentWidget()->objectName();
}

// The caption must match exactly; otherwise the result is null.
QRadioButton *TFrmImport::SourceButton(const QString &caption) const
{
    for (QRadioButton *b : m_sourceButtons)
        if (b->text() == caption)
            return b;
    return nullptr;
}

// An unknown name leaves the current page in place.
void TFrmImport::showPage(const QString &name)
{
    for (int i = 0; i < m_notebook->count(); ++i)
        if (m_notebook->widget(i)->objectName() == name)
            m_notebook->setCurrentIndex(i);
}

// Own format is the fallback, so it needs no test of its own.
TFrmImport::Source TFrmImport::selectedSource() const
{
    if (m_sourceButtons[1]->isChecked())
        return srcExcel;
    if (m_sourceButtons[2]->isChecked())
        return srcDbf;
    return srcOwnFormat;
}

// Starts the map afresh with one row for each data set field that also has a column in the grid.
// Rows follow the order of the data set's fields, not that of the columns. Without a data set the
// map stays empty.
void TFrmImport::buildDefaultMap()
{
    CreateFieldMapTable(m_tblSetFields);
    TDataSet *ds = m_grid ? m_grid->DataSet() : nullptr;
    if (!ds)
        return;
    for (const TField *f : ds->Fields()) {
        // These two get no row even when the grid shows them, so the user cannot map a source
        // column to them.
        if (sameCode(f->FieldName(), QStringLiteral("ItemIndex")) || sameCode(f->FieldName(), QStringLiteral("StockIndex")))
            continue;
        // The column title becomes the readable description; the three remaining values start null
        // for the user to fill in.
        if (const TQZColumn *c = FindColumnByFieldName(m_grid, f->FieldName()))
            m_tblSetFields->AppendRecord({f->FieldName(), c->Title()->GetCaption(), QVariant(), QVariant(), QVariant()});
    }
    m_tblSetFields->First();
}

// A readable template wins over the grid and is taken as it is: columns added to the grid since it
// was saved are not merged in. DeleteTemplate is the way back to a map built from the grid.
void TFrmImport::LoadFieldMap()
{
    if (!m_templateFile.isEmpty() && QFileInfo::exists(m_templateFile)) {
        try {
            CreateFieldMapTable(m_tblSetFields);
            m_tblSetFields->LoadFromFile(m_templateFile);
            m_tblSetFields->First();
            return;
        } catch (const std::exception &e) {
            // A damaged template: say so and start from the grid.
            warn(Caption, QStringLiteral("导入模板“%1”不能读取,已按表格重建对应关系。\n%2")
                              .arg(QDir::toNativeSeparators(m_templateFile), QString::fromUtf8(e.what())));
        }
    }
    // Also reached after a failed load. buildDefaultMap sets the table up again first, so rows
    // read before the failure do not survive.
    buildDefaultMap();
}

void TFrmImport::SaveTemplate()
{
    if (m_templateFile.isEmpty())
        return;
    // Settles a row that is still being edited before the map is written out; RunImport does the
    // same before it reads the map.
    m_tblSetFields->CheckBrowseMode();
    // Saving a file does not create its folder, so the folder is made first.
    QDir().mkpath(QFileInfo(m_templateFile).absolutePath());
    try {
        m_tblSetFields->SaveToFile(m_templateFile, mtfSaveData);
    } catch (const std::exception &e) {
        error(Caption, QString::fromUtf8(e.what()));
    }
}

// Rebuilds the map even when there was no file to remove, so unsaved changes in the map grid are
// dropped as well.
void TFrmImport::DeleteTemplate()
{
    if (!m_templateFile.isEmpty() && QFileInfo::exists(m_templateFile))
        QFile::remove(m_templateFile);
    buildDefaultMap();
}

// Reads the chosen file into the import table and returns false after telling the user why it
// could not. A negative columnCount means the count typed in EdtCols: with -1 and the initial text
// 20, twenty columns are requested.
bool TFrmImport::loadSource(Source source, int columnCount)
{
    const QString file = m_edtFile->text().trimmed();
    QString why;
    bool ok = true;
    if (source == srcExcel) {
        bool a = false, b = false;
        const int firstRow = m_firstRow->text().toInt(&a);
        const int rows = m_rows->text().toInt(&b);
        // toInt reports failure for empty text, so the two flags cover blank row fields as well as
        // numbers too large for an int.
        if (!a || !b || (columnCount < 0 && m_cols->text().trimmed().isEmpty()) || m_firstCol->text().trimmed().isEmpty()) {
            inform(Caption, QStringLiteral("请填写开始行、估计行数、开始列和估计列数。"));
            return false;
        }
        ok = LoadExcelToMemTable(file, firstRow, columnCount < 0 ? m_cols->text().toInt() : columnCount, rows,
                                 m_tblImportData, &why);
    } else if (source == srcDbf) {
        ok = LoadTableFileToMemTable(file, m_tblImportData, &why);
    } else {
        // This system's own format: a memory-table file.
        try {
            // Closing and clearing the field definitions first keeps the fields of a previously
            // read file out of this one.
            m_tblImportData->Close();
            m_tblImportData->FieldDefs().Clear();
            m_tblImportData->LoadFromFile(file);
            // A file can load without an exception and still define no fields. It is treated as a
            // failure, and the table is closed so that RunImport finds it inactive.
            if (m_tblImportData->FieldCount() == 0) {
                m_tblImportData->Close();
                ok = false;
                why = QStringLiteral("文件“%1”没有字段定义,不是本系统格式的数据文件。").arg(QDir::toNativeSeparators(file));
            } else if (!m_tblImportData->Active()) {
                m_tblImportData->Open();
            }
        } catch (const std::exception &e) {
            // A half-read table must not stay open, because RunImport takes an active table as
            // data ready to import.
            m_tblImportData->Close();
            ok = false;
            why = QString::fromUtf8(e.what());
        }
    }
    if (!ok) {
        error(Caption, why);
        return false;
    }
    // The names in this file become the choices in the map's source column, so the list follows
    // each newly loaded file.
    QStringList names;
    for (const TField *f : m_tblImportData->Fields())
        names << f->FieldName();
    if (TQZColumn *c = FindColumnByFieldName(m_dbgSetFields, QStringLiteral("SFieldName")))
        c->SetPickList(names);
    for (int i = 0; i < m_dbgImportData->Columns()->Count(); ++i)
        m_dbgImportData->Columns()->GetColumn(i)->SetWidth(130);
    return true;
}

void TFrmImport::NextClick()
{
    const QString page = PageName();
    if (page == QLatin1String("ImportType")) {
        const QString file = m_edtFile->text().trimmed();
        // Without an existing file the click does nothing and the page stays.
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        if (!loadSource(selectedSource(), -1))
            return;
        showPage(QStringLiteral("PreData"));
    } else if (page == QLatin1String("PreData")) {
        showPage(QStringLiteral("SetField"));
    } else if (page == QLatin1String("SetField")) {
        // The dialog closes only after a successful run; a refusal or error leaves the map on
        // screen for correction.
        if (RunImport())
            close();
    }
}

// Going back from the map keeps its rows. On the first page there is nothing to go back to and the
// click has no effect.
void TFrmImport::PriorClick()
{
    const QString page = PageName();
    if (page == QLatin1String("SetField")) {
        showPage(QStringLiteral("PreData"));
    } else if (page == QLatin1String("PreData")) {
        // Reads the file again as chosen, with the counts as they stand.
        const QString file = m_edtFile->text().trimmed();
        // When the file has gone in the meantime, the data read before stays in the table.
        if (!file.isEmpty() && QFileInfo(file).isFile())
            loadSource(selectedSource(), -1);
        showPage(QStringLiteral("ImportType"));
    }
}

// Everything that can refuse the import comes before the write: data loaded, database present,
// target accepted, omitted fields confirmed. Each refusal returns false, which keeps the wizard
// open.
bool TFrmImport::RunImport()
{
    m_tblSetFields->CheckBrowseMode();
    const QList<TImportFieldMap> map = ReadFieldMap(m_tblSetFields);
    if (!m_tblImportData->Active()) {
        inform(Caption, QStringLiteral("没有读入要导入的数据,请先选择源文件。"));
        return false;
    }
    // This kind fills the grid's data set directly, so it returns before the database is asked
    // for, and neither the overwrite box nor the progress bar plays a part.
    if (sameCode(m_kind, QStringLiteral("Rct"))) {
        try {
            ImportIntoDataSet(m_grid ? m_grid->DataSet() : nullptr, m_tblImportData, map);
        } catch (const std::exception &e) {
            error(Caption, QString::fromUtf8(e.what()));
            return false;
        }
        return true;
    }
    // Asked for now rather than when the dialog opened. A missing callback and a callback
    // returning null end in the same message.
    Database *db = connection().database ? connection().database() : nullptr;
    if (!db) {
        error(Caption, QStringLiteral("没有连接帐套数据库,不能导入。"));
        return false;
    }
    const QString shop = connection().shopNo ? connection().shopNo() : QString();
    const TImportTarget target = ImportTargetFor(m_kind, m_tableName, map);
    TQZImportRunner runner(*db, shop);
    // An empty string means no objection; other text is the reason, shown to the user before a row
    // has been written.
    const QString refused = runner.CheckBeforeWrite(target, map);
    if (!refused.isEmpty()) {
        inform(Caption, refused);
        return false;
    }
    // Fields that will not be written are listed by name, and the user must agree before the rest
    // goes ahead.
    const QStringList leftOut = runner.LeftOutFields(target, map);
    if (!leftOut.isEmpty() &&
        !askOkCancel(Caption, QStringLiteral("以下字段不会导入(数量和成本只能由单据改变,门店和序号由系统设定):\n%1\n\n继续导入其他字段吗?")
                                  .arg(leftOut.join(QStringLiteral("、"))),
                     false))
        return false;
    TImportResult result;
    try {
        // The qz:: prefix is required: inside this class the plain name finds the member function,
        // which hides the free function that does the writing.
        result = qz::RunImport(*db, shop, m_kind, m_tableName, m_tblImportData, map, m_overwrite->isChecked(),
                               [this](int position, int maximum) {
                                   // The maximum goes first because QProgressBar ignores a value
                                   // outside its range. With the default maximum of 100, position
                                   // 150 of 500 would otherwise be dropped.
                                   m_process->setMaximum(maximum);
                                   m_process->setValue(position);
                               });
    } catch (const EImportError &e) {
        error(Caption, e.message());
        return false;
    } catch (const std::exception &e) {
        error(Caption, QString::fromUtf8(e.what()));
        return false;
    }
    // The run ended without an exception but had no key field to work with. It counts as not
    // imported, so the user can complete the map.
    if (result.nothingToDo) {
        inform(Caption, QStringLiteral("没有为关键字段指定导入字段,没有导入任何数据。"));
        return false;
    }
    // The rows went to the database, not through the grid's data set, so an open data set is
    // closed and reopened to read them. One that was closed stays closed.
    if (m_grid && m_grid->DataSet() && m_grid->DataSet()->Active()) {
        TDataSet *ds = m_grid->DataSet();
        ds->Close();
        ds->Open();
    }
    return true;
}

void ShowImport(TQZCustomDBGrid *grid, const QString &kind, const QString &tableName, const QString &)
{
    // The dialog is a child of the grid's window. Should that window be destroyed while exec runs,
    // the dialog goes with it and the QPointer turns null, so the delete below does nothing
    // instead of freeing it twice.
    QPointer<TFrmImport> form = new TFrmImport(grid, kind, tableName, grid ? grid->window() : nullptr);
    form->exec();
    delete form.data(); // closed by Esc or 取消 as well as after an import
}

} // namespace qz
