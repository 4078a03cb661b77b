/*
 * Lets the user look up a record and hands a value of it back, either into the caller's field or
 * as a QVariant. The entry functions at the end choose between a name lookup, a date picker and
 * the modal dialog. In the dialog, Prepare() turns the stored find sections into condition rows,
 * FindStep() builds a query from those rows, and OkClick() takes the query's current row. m_page
 * and m_pages must change together, since key handling and the OK button go by m_page. The
 * incremental search works on a cached list of texts, which has to be dropped whenever the rows or
 * their order change.
 */
#include "framework/data/widgets/QZSelect.h"

#include "framework/controls/QzFormUtils.h"
#include "framework/controls/QzImeSettings.h"
#include "framework/controls/QzLanguage.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/QzSelectRules.h"
#include "framework/data/widgets/QZSelectCompanions.h"
#include "framework/data/widgets/QZSetQueryDate.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBVGrid.h"
#include "framework/data/widgets/QzRctStrGrid.h"
#include "platform/AdoConnection.h"
#include "platform/CodeRule.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace qz {

namespace {

const QString kSettingsFile = QStringLiteral("ConnectSQL.ini");

bool isCode(const QString &code, const char *wanted)
{
    return sameCode(code, QLatin1String(wanted));
}

bool isMaterialCode(const QString &code)
{
    return isCode(code, "BMaterial") || isCode(code, "BStock");
}

TQZBitBtn *button(const QString &caption, const QString &name, QWidget *parent)
{
    auto *b = new TQZBitBtn(caption, parent);
    b->setObjectName(name);
    // Push buttons in a QDialog are auto-default unless told otherwise, and Enter could then press
    // one of them. Here Enter is left to the key handlers.
    b->setAutoDefault(false);
    return b;
}

// Calls the field's text handler with its current text, as typing would.
void runTextHandler(TField *field)
{
    if (field && field->OnSetText)
        field->OnSetText(field, field->Text());
}

// The data set is put into an edit state first if it is not in one already. A field without a data
// set just takes the text.
void putText(TField *field, const QString &text)
{
    TDataSet *ds = field->DataSet();
    if (ds && !isEditState(ds->State()))
        ds->Edit();
    field->setText(text);
}

} // namespace

// ---------------------------------------------------------------- dialog

TFrmSelect::TFrmSelect(TField *field, TQZCustomDBGrid *grid, const QString &code, const QString &resultField,
                       QWidget *parent)
    : TFrmBase(parent), m_field(field), m_callerGrid(grid), m_code(code), m_resultField(resultField)
{
    setObjectName(QStringLiteral("FrmSelect"));
    setWindowTitle(QStringLiteral("请选择资料"));
    resize(560, 420);

    // One row per condition, all fields text. The definitions must be complete before
    // CreateTable(), and the table must be open before Prepare() appends to it.
    m_conditions = new TQZRctStr(this);
    m_conditions->setObjectName(QStringLiteral("MMTCondition"));
    for (const auto &[name, size] : {std::pair{"FieldName", 30}, {"CFieldName", 20}, {"TableName", 20},
                                     {"LogicChar", 20}, {"FieldValue", 60}, {"FieldType", 20},
                                     {"InputType", 30}, {"OperateChar", 20}})
        m_conditions->FieldDefs().Add(QString::fromLatin1(name), TFieldType::ftString, size);
    m_conditions->CreateTable();
    m_conditions->Open();
    m_select = new TQZADOQuery(this);
    m_select->setObjectName(QStringLiteral("TblSelect"));
    m_conditionSource = new TDataSource(this);
    m_conditionSource->setDataSet(m_conditions);
    m_selectSource = new TDataSource(this);
    m_selectSource->setDataSet(m_select);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto *tools = new TQZPanel(this);
    tools->setObjectName(QStringLiteral("PnlTools"));
    auto *toolRow = new QHBoxLayout(tools);
    m_btnAdd = button(QStringLiteral("增加"), QStringLiteral("BtnAdd"), tools);
    m_btnEdit = button(QStringLiteral("编辑"), QStringLiteral("BtnEdit"), tools);
    m_btnClose = button(QStringLiteral("退出"), QStringLiteral("BtnClose"), tools);
    m_btnSave = button(QStringLiteral("保存窗口"), QStringLiteral("BtnSave"), tools);
    // Prepare() shows BtnAdd again when the code is a material code.
    m_btnAdd->hide();
    m_btnEdit->hide();
    for (QWidget *w : {static_cast<QWidget *>(m_btnAdd), static_cast<QWidget *>(m_btnEdit),
                       static_cast<QWidget *>(m_btnClose), static_cast<QWidget *>(m_btnSave)})
        toolRow->addWidget(w);
    toolRow->addStretch();
    root->addWidget(tools);

    m_pages = new QStackedWidget(this);
    m_pages->setObjectName(QStringLiteral("Notebook"));
    root->addWidget(m_pages, 1);

    // The "Find" page.
    auto *findPage = new QWidget(m_pages);
    findPage->setObjectName(QStringLiteral("Find"));
    auto *findBox = new QVBoxLayout(findPage);
    auto *searchRow = new QHBoxLayout;
    m_tip = new TQZLabel(QStringLiteral("提示:"), findPage);
    m_tip->setObjectName(QStringLiteral("LblTip"));
    m_find = new QLineEdit(findPage);
    m_find->setObjectName(QStringLiteral("EdtFind"));
    m_tip->setBuddy(m_find);
    m_btnFields = button(QStringLiteral("查找字段"), QStringLiteral("BtnFields"), findPage);
    searchRow->addWidget(m_tip);
    searchRow->addWidget(m_find, 1);
    searchRow->addWidget(m_btnFields);
    findBox->addLayout(searchRow);
    m_grid = new TQZDBGrid(findPage);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    // This grid and the vertical grid below share one data source, so both follow the same current
    // record. Both are read-only: the page is for choosing, not for changing records.
    m_grid->SetDataSource(m_selectSource);
    m_grid->SetOptions((m_grid->Options() | dgRowSelect) & ~TQZDBGridOptions(dgEditing));
    m_grid->SetReadOnly(true);
    m_vgrid = new TQZDBVGrid(findPage);
    m_vgrid->setObjectName(QStringLiteral("dbvgrid"));
    m_vgrid->SetOptions(m_vgrid->Options() & ~TQZDBGridOptions(dgIndicator | dgEditing));
    m_vgrid->SetTitlesWidth(60);
    m_vgrid->SetReadOnly(true);
    m_vgrid->SetDataSource(m_selectSource);
    auto *lists = new QHBoxLayout;
    lists->addWidget(m_grid, 3);
    lists->addWidget(m_vgrid, 2);
    findBox->addLayout(lists, 1);
    auto *hotRow = new QHBoxLayout;
    m_hot = new TQZPanel(findPage);
    m_hot->setObjectName(QStringLiteral("PnlHot"));
    m_btnAddRct = button(QStringLiteral("加入[+]"), QStringLiteral("BtnAddRct"), findPage);
    m_btnOk = button(QStringLiteral("确定[Enter]"), QStringLiteral("BtnOk"), findPage);
    m_btnPre = button(QStringLiteral("<<上一步[F12]"), QStringLiteral("BtnPre"), findPage);
    const QString hint = QStringLiteral("[+]键加入，[Enter]确定退出,[F6]切换条件");
    m_btnAddRct->setToolTip(hint);
    m_btnOk->setToolTip(hint);
    hotRow->addWidget(m_hot, 1);
    hotRow->addWidget(m_btnPre);
    hotRow->addWidget(m_btnAddRct);
    hotRow->addWidget(m_btnOk);
    findBox->addLayout(hotRow);
    m_pages->addWidget(findPage);

    // The "Condition" page.
    auto *conditionPage = new QWidget(m_pages);
    conditionPage->setObjectName(QStringLiteral("Condition"));
    auto *conditionBox = new QVBoxLayout(conditionPage);
    m_conditionGrid = new TQZDBGrid(conditionPage);
    m_conditionGrid->setObjectName(QStringLiteral("dbgCondition"));
    m_conditionGrid->SetDataSource(m_conditionSource);
    m_conditionGrid->SetOptions(m_conditionGrid->Options() & ~TQZDBGridOptions(dgAllowAdd));
    // The order matters: FieldValue is column 2, the only one the user may edit. The ellipsis
    // button below and the starting column in Prepare() both address it by that index.
    for (const auto &[field, caption, readOnly] :
         {std::tuple{"CFieldName", "字段", true}, {"OperateChar", "条件", true}, {"FieldValue", "值", false}}) {
        TQZColumn *c = m_conditionGrid->Columns()->Add();
        c->SetFieldName(QString::fromLatin1(field));
        c->Title()->SetCaption(QString::fromUtf8(caption));
        c->SetReadOnly(readOnly);
        c->SetWidth(150);
    }
    m_conditionGrid->Columns()->ItemAs<TQZColumn>(2)->SetButtonStyle(TQZColumn::cbsEllipsis);
    conditionBox->addWidget(m_conditionGrid, 1);
    auto *nextRow = new QHBoxLayout;
    m_btnNext = button(QStringLiteral("下一步>>[F12]"), QStringLiteral("BtnNext"), conditionPage);
    nextRow->addStretch();
    nextRow->addWidget(m_btnNext);
    conditionBox->addLayout(nextRow);
    m_pages->addWidget(conditionPage);

    m_searchMenu = new QMenu(this);
    m_searchMenu->setObjectName(QStringLiteral("PopupFields"));

    connect(m_btnClose, &QPushButton::clicked, this, [this] { close(); });
    connect(m_btnSave, &QPushButton::clicked, this, [this] { SaveWindow(); });
    connect(m_btnAdd, &QPushButton::clicked, this, [this] {
        if (!isMaterialCode(m_code))
            return;
        // A hook that has been set replaces the standard new-material form.
        if (newMaterialHook())
            newMaterialHook()(nullptr, QString(), QString());
        else
            ShowNewMaterial(nullptr, QString(), QString());
    });
    connect(m_btnFields, &QPushButton::clicked, this,
            [this] { m_searchMenu->popup(m_btnFields->mapToGlobal(QPoint(0, m_btnFields->height()))); });
    connect(m_btnOk, &QPushButton::clicked, this, [this] { OkClick(); });
    connect(m_btnAddRct, &QPushButton::clicked, this, [this] { AddRctClick(); });
    connect(m_btnPre, &QPushButton::clicked, this, [this] { PriorStep(); });
    connect(m_btnNext, &QPushButton::clicked, this, [this] { FindStep(); });
    connect(m_find, &QLineEdit::textChanged, this, [this](const QString &t) { SearchTextChanged(t); });

    // Enter takes the current record, as a double click does. The key is passed by reference and
    // set to 0 so that nothing is left for the grid to act on.
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            key = 0;
            OkClick();
        }
    };
    m_grid->OnDblClick = [this](QObject *) { OkClick(); };
    m_grid->OnTitleClick = [this](TQZColumn *c) {
        if (c)
            sortBy(c->FieldName());
    };
    m_grid->OnSaveTitleClick = [this](QObject *) { SaveGridToRctStr(m_grid, m_conditions, m_code, true); };
    // Enter starts the search only from the value column of the last condition. With three
    // conditions, Enter on record 3 searches (RecNo 3 equals RecordCount 3), while on record 2 the
    // key passes through unchanged.
    m_conditionGrid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_conditionGrid->SelectedField()
            && m_conditionGrid->SelectedField()->FieldName() == QLatin1String("FieldValue")
            && m_conditions->RecNo() == m_conditions->RecordCount()) {
            key = 0;
            m_conditions->CheckBrowseMode();
            FindStep();
        }
    };
    m_conditionGrid->OnDblClick = [this](QObject *) { FindStep(); };
    m_conditionGrid->OnEditButtonClick = [this](QObject *) { conditionValueButton(); };
}

TFrmSelect::~TFrmSelect() = default;

// Returns a reference to one function object shared by all dialogs, so callers install a
// replacement by assigning to the result. It starts out empty.
std::function<void(TField *, const QString &, const QString &)> &TFrmSelect::newMaterialHook()
{
    static std::function<void(TField *, const QString &, const QString &)> hook;
    return hook;
}

// Must run before exec(), as the entry functions do. Each code has its own section, so every kind
// of lookup keeps its own window place.
void TFrmSelect::RestoreGeometry()
{
    const QString file = AppFilePath(kSettingsFile);
    const QString section = QStringLiteral("选择窗口") + m_code;
    auto read = [&](const char *key) {
        try {
            return ReadIniValue(file, section, QString::fromLatin1(key), 0).toInt();
        } catch (const std::exception &) {
            return 0; // a value that is no number leaves the design
        }
    };
    // Only values above 0 replace the design geometry, and a missing key reads as 0. With Width
    // 700 stored and no Height, the dialog opens 700 wide and keeps its height of 420.
    QRect g = geometry();
    if (const int v = read("Top"); v > 0)
        g.moveTop(v);
    if (const int v = read("Left"); v > 0)
        g.moveLeft(v);
    if (const int v = read("Width"); v > 0)
        g.setWidth(v);
    if (const int v = read("Height"); v > 0)
        g.setHeight(v);
    setGeometry(g);
}

// Writes to the section RestoreGeometry() reads for the same code. A failed write is reported and
// the dialog stays open.
void TFrmSelect::SaveWindow()
{
    const QString file = AppFilePath(kSettingsFile);
    const QString section = QStringLiteral("选择窗口") + m_code;
    try {
        const QRect g = geometry();
        WriteIniValue(file, section, QStringLiteral("Top"), QString::number(g.top()));
        WriteIniValue(file, section, QStringLiteral("left"), QString::number(g.left()));
        WriteIniValue(file, section, QStringLiteral("Width"), QString::number(g.width()));
        WriteIniValue(file, section, QStringLiteral("Height"), QString::number(g.height()));
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}

void TFrmSelect::DoShowing()
{
    Prepare();
}

void TFrmSelect::Prepare()
{
    // The work is done once per dialog. A second run would empty the condition table and lose the
    // values typed so far.
    if (m_prepared)
        return;
    m_prepared = true;
    TField *selected = m_callerGrid ? m_callerGrid->SelectedField() : nullptr;
    // Adding straight into the caller's grid is offered only for material codes while that grid
    // stands on ItemCode. AddRctClick() and FormKeyDown() later take the button's visibility as
    // the permission.
    m_btnAddRct->setVisible(m_callerGrid && isMaterialCode(m_code) && selected
                            && selected->FieldName().compare(QLatin1String("ItemCode"), Qt::CaseInsensitive) == 0);
    // Loading brings in the stored structure with its find sections. The rows are then emptied, so
    // the table holds just the conditions appended below.
    m_conditions->LoadFromTable(m_code);
    m_conditions->EmptyTable();
    TFindsections *finds = m_conditions->FindSections();
    for (int i = 0; i < finds->Count(); ++i) {
        const TFindsection *f = finds->Section(i);
        // The caption and the logic word are shown in the dialog's language;
        // the operator word stays as stored, since the condition is built
        // from it.
        m_conditions->AppendRecord({f->FieldName, TranslateText(f->CFieldName), f->TableName, TranslateText(f->logicChar),
                                    f->FieldValue, f->FieldType, f->InPutType, f->OperateChar});
    }
    m_btnAdd->setVisible(isMaterialCode(m_code));
    // With conditions the dialog opens on their page, with the cursor in the value column of the
    // first one. Without any it searches at once and hides the way back, since there is no
    // condition to return to.
    if (m_conditions->RecordCount() > 0) {
        m_btnPre->setVisible(true);
        m_page = ConditionPage;
        m_pages->setCurrentIndex(1);
        m_conditions->First();
        m_conditionGrid->SetSelectedIndex(2);
        m_conditionGrid->setFocus();
    } else {
        FindStep();
        m_btnPre->setVisible(false);
    }
}

// Runs the query for the current conditions and turns to the Find page. Without a data module or a
// business connection it does nothing.
void TFrmSelect::FindStep()
{
    TdmDatabase *dm = TdmDatabase::instance();
    if (!dm || !dm->BusConnection)
        return;
    try {
        m_conditions->CheckBrowseMode();
        QList<SelectConditionRow> rows;
        // The loop below moves the table's cursor to the end; the bookmark brings the user back to
        // the condition being edited.
        const TBookmark mark = m_conditions->GetBookmark();
        for (m_conditions->First(); !m_conditions->Eof(); m_conditions->Next())
            rows.append({m_conditions->FieldByName(QStringLiteral("FieldName"))->AsString(),
                         m_conditions->FieldByName(QStringLiteral("TableName"))->AsString(),
                         m_conditions->FieldByName(QStringLiteral("OperateChar"))->AsString(),
                         m_conditions->FieldByName(QStringLiteral("FieldValue"))->AsString(),
                         m_conditions->FieldByName(QStringLiteral("FieldType"))->AsString()});
        if (!mark.isEmpty())
            m_conditions->GotoBookmark(mark);
        // The condition text and its values stay separate and are handed to OpenFiltered() that
        // way. The query is closed before its connection is set and it is opened again.
        const SelectCondition condition = BuildSelectCondition(dm->BusConnection->database(), rows);
        m_select->Close();
        m_select->setConnection(dm->BusConnection);
        m_conditions->OpenFiltered(condition.text, condition.values, m_select, SelectTopRows(dm->Settings, m_code));
        // The cached texts belong to the previous result.
        m_searchTextsValid = false;
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
        // Returning before the page switch leaves the user on the present page, where a condition
        // can be corrected and the search repeated.
        return;
    }
    m_page = FindPage;
    m_pages->setCurrentIndex(0);
    // The columns come first, because the search menu is built from the grid's columns.
    BuildGridColumns(m_grid, m_conditions);
    buildSearchMenu();
    m_find->setFocus();
}

// Only the page changes: the conditions keep their values, and the query stays open until
// FindStep() replaces it.
void TFrmSelect::PriorStep()
{
    m_page = ConditionPage;
    m_pages->setCurrentIndex(1);
    m_conditionGrid->setFocus();
}

// Rebuilds the list of searchable columns. m_searchItems and m_searchFields run in parallel, so
// the caption at index i belongs to the field at index i.
void TFrmSelect::buildSearchMenu()
{
    m_searchItems.clear();
    m_searchFields.clear();
    // Clearing deletes the old widget action, and with it the old menu body, so a new body is made
    // on each call.
    m_searchMenu->clear();
    m_searchMenuBody = new QWidget(m_searchMenu);
    auto *layout = new QGridLayout(m_searchMenuBody);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(0);
    int column = 0, row = 0;
    for (int i = 0; i < m_grid->Columns()->Count(); ++i) {
        TQZColumn *c = m_grid->Columns()->ItemAs<TQZColumn>(i);
        TField *f = m_select->FindField(c->FieldName());
        // The search compares beginnings of texts, so only string fields are offered. Skipped
        // columns do not count: for text, number, text the two text columns get indexes 0 and 1.
        if (!f || !isStringType(f->DataType()))
            continue;
        const int index = int(m_searchItems.size());
        if (SearchMenuBreaksAt(index)) {
            ++column;
            row = 0;
        }
        const QString caption = c->Title()->Caption();
        m_searchItems << caption;
        m_searchFields << f->FieldName();
        auto *item = new QToolButton(m_searchMenuBody);
        item->setText(caption);
        item->setAutoRaise(true);
        item->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The caption is captured by value because the loop variable is gone when the button is
        // clicked.
        connect(item, &QToolButton::clicked, this, [this, caption] {
            m_searchMenu->close();
            ChooseSearchField(caption);
        });
        layout->addWidget(item, row++, column);
    }
    auto *action = new QWidgetAction(m_searchMenu);
    action->setDefaultWidget(m_searchMenuBody);
    m_searchMenu->addAction(action);
}

// Sorts ascending, so the field Name gives "Name ASC". The cached texts are indexed by view row,
// so a new order makes them useless even when the field stays the same.
void TFrmSelect::sortBy(const QString &field)
{
    if (m_select->Active() && !field.isEmpty())
        m_select->setSort(field + QStringLiteral(" ASC"));
    m_searchTextsValid = false;
}

// Returns the texts of the search field in view order, so a list index is also a view row. The
// cache holds for one field and is rebuilt when that field changes or the flag is cleared. An
// unknown field gives an empty list, and then nothing is found.
const QStringList &TFrmSelect::searchTexts()
{
    if (m_searchTextsValid && m_searchTextsField == m_searchField)
        return m_searchTexts;
    m_searchTexts.clear();
    TField *f = m_select->FindField(m_searchField);
    const int rows = f ? m_select->viewRowCount() : 0;
    m_searchTexts.reserve(rows);
    for (int row = 0; row < rows; ++row)
        m_searchTexts << m_select->viewValue(row, f).toString();
    m_searchTextsField = m_searchField;
    m_searchTextsValid = true;
    return m_searchTexts;
}

int TFrmSelect::SearchMenuColumnCount() const
{
    // An empty QGridLayout still reports one column, so a menu without items is answered here.
    if (!m_searchMenuBody || m_searchItems.isEmpty())
        return 0;
    return static_cast<QGridLayout *>(m_searchMenuBody->layout())->columnCount();
}

// Makes the column with this caption the search field and sorts by it. An unknown caption changes
// nothing.
void TFrmSelect::ChooseSearchField(const QString &caption)
{
    const int i = int(m_searchItems.indexOf(caption));
    if (i < 0)
        return;
    m_searchField = m_searchFields.at(i);
    m_tip->setText(caption + QStringLiteral("输入:"));
    // Twelve pixels for each character: a caption of 2 characters plus the 3 added ones makes 5,
    // which gives a width of 60.
    m_tip->setFixedWidth(int(m_tip->text().size()) * 6 * 2);
    sortBy(m_searchField);
}

// Moves to the next input mode. If that mode has a search field of its own and the query contains
// it, the search uses that field; otherwise it falls back to the first item of the search menu.
void TFrmSelect::SwitchImeMode()
{
    const TImeType mode = NextImeMode();
    const std::optional<ImeSearchField> ime = ImeSearchFieldFor(int(mode));
    if (ime && m_select->FindField(ime->field)) {
        m_searchField = ime->field;
        m_tip->setText(ime->tip);
        sortBy(m_searchField);
    } else if (!m_searchItems.isEmpty()) {
        ChooseSearchField(m_searchItems.first());
    }
}

void TFrmSelect::SearchTextChanged(const QString &text)
{
    if (!m_select->Active())
        return;
    // An emptied search box goes back to the first record.
    if (text.isEmpty()) {
        m_select->First();
        return;
    }
    // When typing starts before a field was chosen, the first searchable column is taken, which
    // also sorts the rows by it.
    if (m_searchField.isEmpty() && !m_searchItems.isEmpty())
        ChooseSearchField(m_searchItems.first());
    TField *f = m_select->FindField(m_searchField);
    if (!f)
        return;
    // A text longer than the field can hold would never match, so the input is limited to the
    // field's size. A size of 0 leaves the limit as it is.
    if (f->Size() > 0)
        m_find->setMaxLength(f->Size());
    // The first row whose value begins with the text, letter case aside
    // (as a partial, case-insensitive Locate finds it), over the texts kept
    // for the search field rather than the records themselves.
    const QString wanted = text.trimmed();
    // For the texts Bolt, Bushing, bush the input "bu" stops at row 1: Bolt does not begin with
    // it, and the later bush is not looked at.
    const QStringList &texts = searchTexts();
    int foundRow = -1;
    for (int i = 0; i < texts.size(); ++i)
        if (texts.at(i).startsWith(wanted, Qt::CaseInsensitive)) {
            foundRow = i;
            break;
        }
    const bool found = foundRow >= 0;
    // Without a match the current record stays where it is, and the typed text turns blue.
    if (found)
        m_select->viewSetCurrentRow(foundRow);
    QPalette pal = m_find->palette();
    pal.setColor(QPalette::Text, found ? QColor(Qt::black) : QColor(0, 0, 0xFF));
    m_find->setPalette(pal);
    // Read after the move above, so the panel shows the value of the record found.
    m_hot->setCaption(found ? QStringLiteral("[") + f->AsString() + QStringLiteral("]") : QString());
}

// Finishes the dialog in one of two ways: with a result field the value is kept for ResultValue(),
// otherwise it is copied into the caller's field. On the Condition page it does nothing.
void TFrmSelect::OkClick()
{
    if (m_page != FindPage)
        return;
    if (!m_select->Active() || m_select->IsEmpty()) {
        // With no record to take, OK counts as a cancel, and SelectFieldValue() then returns
        // nothing.
        reject();
        return;
    }
    try {
        if (!m_resultField.isEmpty()) {
            TField *f = m_select->FindField(m_resultField);
            // If the query has no such field, the result is an invalid QVariant, yet the dialog is
            // still accepted.
            m_result = f ? f->Value() : QVariant();
            accept();
            return;
        }
        CopySelectedValue(m_select, m_field, m_code, m_callerGrid != nullptr);
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
        // When copying fails the dialog stays open, so another record can be chosen.
        return;
    }
    accept();
}

// Adds the current record to the caller's grid and leaves this dialog open, so several records can
// be added in turn.
void TFrmSelect::AddRctClick()
{
    if (m_page != FindPage || !m_btnAddRct->isVisible() || !m_callerGrid)
        return;
    try {
        if (AddSelectedRecord(m_select, m_callerGrid->SelectedField()))
            ShowAddItemRct(m_callerGrid);
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}

// Fills the condition's value from a picker chosen by its InputType. An empty type has no picker,
// and a cancelled one leaves the value as it was.
void TFrmSelect::conditionValueButton()
{
    const QString input = m_conditions->FieldByName(QStringLiteral("InputType"))->AsString().trimmed();
    const QString field = m_conditions->FieldByName(QStringLiteral("FieldName"))->AsString().trimmed();
    if (input.isEmpty())
        return;
    QString value;
    if (input.compare(QLatin1String("BPYWB"), Qt::CaseInsensitive) == 0) {
        const EditFindHooks &hooks = CurrentEditFindHooks();
        if (!hooks.imeLookup)
            return;
        value = hooks.imeLookup(QStringLiteral("I") + field, field, QString());
        if (value.isEmpty())
            return;
    } else {
        // Any other type is taken as the code of a stored structure. This opens a second select
        // dialog over this one, which returns the field named like the condition's field.
        const std::optional<QVariant> v = SelectFieldValue(field, input);
        if (!v)
            return;
        value = v->toString();
    }
    if (!isEditState(m_conditions->State()))
        m_conditions->Edit();
    m_conditions->FieldByName(QStringLiteral("FieldValue"))->setAsString(value);
}

bool TFrmSelect::FormKeyDown(QKeyEvent *event)
{
    // The base form sees the key first; what it handles does not reach the keys below.
    if (TFrmBase::FormKeyDown(event))
        return true;
    const int key = event->key();
    // Only the plus of the number pad adds a record, so the plus of the main keyboard can still be
    // typed into the search box. On the Find page the key is used up even when the button is
    // hidden.
    if (key == Qt::Key_Plus && (event->modifiers() & Qt::KeypadModifier) && m_page == FindPage) {
        if (m_btnAddRct->isVisible())
            AddRctClick();
        return true;
    }
    switch (key) {
    // The function keys count as handled even when their button is hidden and nothing happens.
    case Qt::Key_F2:
        if (m_btnAdd->isVisible())
            m_btnAdd->click();
        return true;
    case Qt::Key_F3:
        if (m_btnEdit->isVisible())
            m_btnEdit->click();
        return true;
    case Qt::Key_F6:
        SwitchImeMode();
        return true;
    case Qt::Key_F10:
        m_find->setFocus();
        return true;
    // F12 switches between the pages. Going forward always runs the search anew; going back needs
    // BtnPre, which is hidden when there are no conditions.
    case Qt::Key_F12:
        if (m_page == FindPage) {
            if (m_btnPre->isVisible())
                PriorStep();
        } else {
            FindStep();
        }
        return true;
    default:
        return false;
    }
}

// ------------------------------------------------------------- entries

namespace {

// Whether a structure is stored under `code`; told when not.
bool structureStored(const QString &code)
{
    // A structure counts as stored only if it loads and its MstSQL is not blank. The user is told
    // here, so callers simply return on false.
    TQZRctStr probe;
    if (probe.LoadFromTable(code) && !probe.MstSQL().trimmed().isEmpty())
        return true;
    inform(QStringLiteral("提示"), QStringLiteral("请先设置数据浏览结构!!"));
    return false;
}

// The field's master section decides the lookup through its ActionType: BPYWB asks the name
// lookup, BGetDate picks a date, and other values are codes of stored structures for the select
// dialog.
void showSelectFor(TField *field, TQZCustomDBGrid *grid)
{
    if (!field)
        return;
    auto *structure = qobject_cast<TQZRctStr *>(field->DataSet());
    if (!structure)
        return; // a plain data set: nothing to do
    const TMstSection *s = structure->MstSections()->FindSection(field->FieldName());
    const QString kind = s ? s->ActionType.trimmed() : QString();
    if (kind.isEmpty()) {
        inform(QStringLiteral("提示"), QStringLiteral("请先设置数据浏览结构!!"));
        return;
    }
    try {
        if (kind.compare(QLatin1String("BPYWB"), Qt::CaseInsensitive) == 0) {
            const EditFindHooks &hooks = CurrentEditFindHooks();
            if (!hooks.imeLookup)
                return;
            const QString name = hooks.imeLookup(QStringLiteral("I") + field->FieldName(), field->FieldName(), field->Text());
            // An empty name means nothing was chosen, so the field keeps its text.
            if (!name.isEmpty())
                putText(field, name);
            return;
        }
        if (kind.compare(QLatin1String("BGetDate"), Qt::CaseInsensitive) == 0) {
            PickFieldDate(field);
            runTextHandler(field);
            return;
        }
        if (!structureStored(kind))
            return;
        // The result of exec() is not needed: for this use OkClick() has already written the value
        // into the field.
        TFrmSelect dialog(field, grid, kind);
        dialog.RestoreGeometry();
        dialog.exec();
    } catch (const std::exception &e) {
        // Errors are shown here because Qt does not support exceptions passing through its event
        // handlers.
        ShowExceptionMessage(e);
    }
}

} // namespace

// Passing the grid along is what makes adding records to it possible; the other two overloads pass
// none.
void ShowSelect(TQZCustomDBGrid *grid)
{
    if (grid)
        showSelectFor(grid->SelectedField(), grid);
}

void ShowSelect(TQZCustomDBVGrid *grid)
{
    if (grid)
        showSelectFor(grid->SelectedField(), nullptr);
}

void ShowSelect(TQZDBEDIT *edit)
{
    if (edit)
        showSelectFor(edit->dataLink().Field(), nullptr);
}

// Runs the dialog without a field or a grid, so OkClick() only keeps the value. Nothing is
// returned when the structure is missing or the user cancels; that differs from an accepted but
// invalid QVariant.
std::optional<QVariant> SelectFieldValue(const QString &fieldName, const QString &code)
{
    if (!structureStored(code))
        return std::nullopt;
    TFrmSelect dialog(nullptr, nullptr, code, fieldName);
    dialog.RestoreGeometry();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.ResultValue();
}

} // namespace qz
