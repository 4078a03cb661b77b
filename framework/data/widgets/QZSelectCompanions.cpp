/*
 * Modal forms that fill in a material: amounts in a grid's current record, a code chosen among
 * name matches, or a newly entered material. SelectMaterialByName is the entry for a typed name:
 * it writes a single match itself, hands several to TFrmSelectItemName, and with none clears the
 * field and goes on to the new-material form. Codes reach the asking field through putText, which
 * leaves the record unposted. The forms hold the asking grid or field in a QPointer and test it
 * before writing, since it may be destroyed while a form is open. TFrmNewMaterial needs Prepare
 * before Save or AddNew, which do nothing while its table is inactive.
 */
#include "framework/data/widgets/QZSelectCompanions.h"

#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzDataModule.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/QzSelectRules.h"
#include "framework/data/widgets/QZSelect.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "framework/data/widgets/QzDBGridServices.h"
#include "platform/AdoConnection.h"
#include "platform/DataSource.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace qz {

namespace {

// Puts the field's data set into edit mode first unless it is already editing or inserting, so a
// pending edit is continued rather than restarted. A field without a data set is written directly.
// The record is not posted here.
void putText(TField *field, const QString &text)
{
    TDataSet *ds = field->DataSet();
    if (ds && !isEditState(ds->State()))
        ds->Edit();
    field->setText(text);
}

} // namespace

// -------------------------------------------------------- quantity dialog

TFrmAddItemRct::TFrmAddItemRct(TQZCustomDBGrid *grid, QWidget *parent) : TFrmBase(parent), m_grid(grid)
{
    // The grid must not be null, because its data source is read at once; ShowAddItemRct checks
    // this before building the dialog.
    setObjectName(QStringLiteral("FrmAddItemRct"));
    setWindowTitle(QStringLiteral("请输入数量"));
    TDataSource *source = grid->DataSource();
    // Builds one edit bound to the grid's own data source, so typing changes the grid's current
    // record and not a copy. A field without a grid column yields null and takes up no row;
    // ItemCode is the exception and then uses its field name as caption.
    auto add = [&](const QString &field, int top, bool enabled) -> tQZDBLabelEdit * {
        TQZColumn *column = FindColumnByFieldName(grid, field);
        if (!column && field != QLatin1String("ItemCode"))
            return nullptr;
        auto *e = new tQZDBLabelEdit(this);
        e->setObjectName(QStringLiteral("Edt") + field);
        e->SetDataSource(source);
        e->SetDataField(field);
        e->SetLabelCaption(column ? column->Title()->Caption() : field);
        e->setGeometry(80, top, 160, 21);
        e->setEnabled(enabled);
        // A read-only edit stays enabled and can take the focus, but FormKeyDown passes over it
        // when it looks for the last edit that Enter confirms from.
        if (column && column->ReadOnly())
            e->SetReadOnly(true);
        m_edits << e;
        return e;
    };
    add(QStringLiteral("ItemCode"), 65, false);
    int top = 87;
    QStringList fields{QStringLiteral("ItemName"), QStringLiteral("Model"), QStringLiteral("Qty"),
                       QStringLiteral("MaxQty"), QStringLiteral("minQty"), QStringLiteral("DisCount"),
                       QStringLiteral("Price"), QStringLiteral("Bprice")};
    QWidget *form = grid->window();
    if (form && form->objectName() == QLatin1String("FrmRpSOutItem"))
        fields << QStringLiteral("Charger") << QStringLiteral("Class");
    // Only fields that have a column move the next row down. With just ItemName and Qty present,
    // they sit at 87 and 109, top ends at 131, the button lands at 141 and the dialog is 181 high.
    for (const QString &f : fields) {
        if (tQZDBLabelEdit *e = add(f, top, f != QLatin1String("ItemName"))) {
            top += 22;
            // The first match wins, and Qty comes before MaxQty in the list, so MaxQty gets the
            // initial focus only when the grid has no Qty column.
            if (!m_focus && (f == QLatin1String("Qty") || f == QLatin1String("MaxQty")))
                m_focus = e;
        }
    }
    auto *ok = new TQZBitBtn(QStringLiteral("确定[F2]"), this);
    ok->setObjectName(QStringLiteral("BtnOk"));
    // An auto-default button in a dialog reacts to Enter, which FormKeyDown needs for moving
    // between the edits.
    ok->setAutoDefault(false);
    ok->setGeometry(160, top + 10, 80, 25);
    connect(ok, &QPushButton::clicked, this, [this] { Confirm(); });
    setFixedSize(280, top + 50);
}

void TFrmAddItemRct::DoShown()
{
    if (m_focus)
        m_focus->setFocus();
}

void TFrmAddItemRct::Confirm()
{
    try {
        if (m_grid && m_grid->DataSource() && m_grid->DataSource()->DataSet()) {
            TDataSet *ds = m_grid->DataSource()->DataSet();
            // UpdateRecord comes before the state test, so that the decision to post rests on the
            // state it leaves behind.
            ds->UpdateRecord();
            if (isEditState(ds->State()))
                ds->Post();
        }
    } catch (const std::exception &e) {
        // After a failed post the dialog stays open with m_confirmed still false, so the user can
        // correct the values, and closing the window instead still cancels the edit.
        ShowExceptionMessage(e);
        return;
    }
    // Set before accept() so that closeEvent does not take the confirmed close for an abandoned
    // one and cancel.
    m_confirmed = true;
    accept();
}

void TFrmAddItemRct::closeEvent(QCloseEvent *event)
{
    if (!m_confirmed && m_grid && m_grid->DataSource() && m_grid->DataSource()->DataSet()) {
        TDataSet *ds = m_grid->DataSource()->DataSet();
        if (isEditState(ds->State()))
            ds->Cancel();
    }
    TFrmBase::closeEvent(event);
}

bool TFrmAddItemRct::FormKeyDown(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2) {
        Confirm();
        return true;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter walks through the edits and confirms on the last one that is enabled and writable.
        // If Price is writable and Bprice read-only, Enter in Price confirms. When no edit is
        // writable, last stays null and Enter only moves the focus.
        QWidget *focused = focusWidget();
        tQZDBLabelEdit *last = nullptr;
        for (tQZDBLabelEdit *e : m_edits)
            if (e->isEnabled() && !e->GetReadOnly())
                last = e;
        // The focus may sit on a child widget inside the labelled edit, hence the ancestor test
        // besides the direct comparison.
        if (last && (focused == last || last->isAncestorOf(focused)))
            Confirm();
        else
            focusNextChild();
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

void ShowAddItemRct(TQZCustomDBGrid *grid)
{
    // The field name is compared without regard to case. A null grid, no selected field or another
    // column makes the call do nothing.
    if (!grid || !grid->SelectedField()
        || grid->SelectedField()->FieldName().compare(QLatin1String("ItemCode"), Qt::CaseInsensitive) != 0)
        return;
    TFrmAddItemRct dialog(grid);
    dialog.exec();
}

// ------------------------------------------------------ name picker

TFrmSelectItemName::TFrmSelectItemName(const QList<MaterialMatch> &matches, TField *field, QWidget *parent)
    : TFrmBase(parent), m_field(field)
{
    setObjectName(QStringLiteral("FrmSelectItemName"));
    setWindowTitle(QStringLiteral("请选择品种"));
    resize(420, 300);
    // The matches are copied into a memory table because the grid displays a data set, not a list.
    // The fields must be defined before CreateTable, and the table opened before rows are
    // appended.
    m_rows = new TQzMemTable(this);
    m_rows->FieldDefs().Add(QStringLiteral("编号"), TFieldType::ftString, 30);
    m_rows->FieldDefs().Add(QStringLiteral("名称"), TFieldType::ftString, 100);
    m_rows->FieldDefs().Add(QStringLiteral("车型"), TFieldType::ftString, 60);
    m_rows->CreateTable();
    m_rows->Open();
    for (const MaterialMatch &m : matches)
        m_rows->AppendRecord({m.code, m.name, m.model});
    // Appending leaves the cursor on the last row; going back to the first lets an immediate Enter
    // choose the first match.
    m_rows->First();
    m_source = new TDataSource(this);
    m_source->setDataSet(m_rows);
    m_grid = new TQZDBGrid(this);
    m_grid->setObjectName(QStringLiteral("DBGrid"));
    m_grid->SetDataSource(m_source);
    m_grid->SetReadOnly(true);
    // Whole-row selection without cell editing: the grid serves only to pick a row.
    m_grid->SetOptions((m_grid->Options() | dgRowSelect) & ~TQZDBGridOptions(dgEditing));
    auto *box = new QVBoxLayout(this);
    box->addWidget(m_grid);
    m_grid->OnKeyDown = [this](QObject *, int &key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Zeroing the key marks it as handled, so the grid does not also act on the Enter that
            // chose the row.
            key = 0;
            Choose();
        }
    };
    m_grid->OnDblClick = [this](QObject *) { Choose(); };
}

TFrmSelectItemName::~TFrmSelectItemName() = default;

void TFrmSelectItemName::Choose()
{
    // If the field has been destroyed or there are no rows, the picker still closes as accepted
    // but writes nothing. A refused write keeps it open for another choice.
    if (m_field && !m_rows->IsEmpty()) {
        try {
            putText(m_field, m_rows->FieldByName(QStringLiteral("编号"))->AsString());
        } catch (const std::exception &e) {
            ShowExceptionMessage(e);
            return;
        }
    }
    accept();
}

void SelectMaterialByName(const QString &name, const QString &model, TField *field)
{
    if (!field)
        return;
    try {
        // A name of blanks only counts as empty and clears the field without a search.
        if (name.trimmed().isEmpty()) {
            putText(field, QString());
            return;
        }
        TdmDatabase *dm = TdmDatabase::instance();
        // Without a database connection the field keeps its present value, since nothing can be
        // said about the name.
        if (!dm || !dm->BusConnection)
            return;
        const QList<MaterialMatch> found
            = FindMaterialsByName(dm->BusConnection->database(), name, model, dm->Settings.ModelFilter);
        if (found.size() == 1) {
            putText(field, found.first().code);
        } else if (found.size() > 1) {
            TFrmSelectItemName picker(found, field);
            // Closing the picker without a choice leaves the field as it was, unlike the case of
            // no match.
            picker.exec();
        } else {
            putText(field, QString());
            // An installed hook replaces the built-in form. Both get an empty code, which steers
            // Prepare to its new-record branch: the code fields take the text just cleared here,
            // and itemName takes the typed name.
            if (TFrmSelect::newMaterialHook())
                TFrmSelect::newMaterialHook()(field, QString(), name);
            else
                ShowNewMaterial(field, QString(), name);
        }
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}

} // namespace qz

#include "framework/controls/QzInputCodes.h"
#include "framework/controls/widgets/QzMsgDlg.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzRctStr.h"
#include "framework/data/widgets/QzDBVGrid.h"

#include <QHBoxLayout>

namespace qz {

// ------------------------------------------------------------ new material

TFrmNewMaterial::TFrmNewMaterial(QWidget *parent) : TFrmBase(parent)
{
    setObjectName(QStringLiteral("FrmNewMaterial"));
    setWindowTitle(QStringLiteral("新件"));
    resize(760, 420);
    m_table = new TQZRctStr(this);
    m_table->setObjectName(QStringLiteral("TblMaterial"));
    m_source = new TDataSource(this);
    m_source->setDataSet(m_table);
    auto *root = new QVBoxLayout(this);
    auto *tools = new QHBoxLayout;
    auto *add = new TQZBitBtn(QStringLiteral("增加"), this);
    add->setObjectName(QStringLiteral("BtnAdd"));
    auto *save = new TQZBitBtn(QStringLiteral("保存"), this);
    save->setObjectName(QStringLiteral("BtnSave"));
    auto *exit = new TQZBitBtn(QStringLiteral("退出"), this);
    exit->setObjectName(QStringLiteral("BtnClose"));
    for (TQZBitBtn *b : {add, save, exit}) {
        b->setAutoDefault(false);
        tools->addWidget(b);
    }
    tools->addStretch();
    root->addLayout(tools);
    auto *grids = new QHBoxLayout;
    // These object names are also keys: Prepare gives each grid the sections whose DBControl
    // equals its name, so renaming a grid here would leave it without columns.
    for (const char *name : {"DBVBase", "Base2", "dbvPlus"}) {
        auto *g = new TQZDBVGrid(this);
        g->setObjectName(QString::fromLatin1(name));
        g->SetDBGridMode({});
        g->SetDataSource(m_source);
        grids->addWidget(g);
        m_grids << g;
    }
    root->addLayout(grids, 1);
    for (int i = 0; i < m_grids.size(); ++i) {
        // Enter on the last row goes on to the next grid; on the last grid it saves.
        m_grids[i]->OnKeyDown = [this, i](QObject *, int &key, Qt::KeyboardModifiers) {
            TQZDBVGrid *g = m_grids[i];
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && g->SelectedIndex() == g->FieldRowCount() - 1) {
                key = 0;
                if (i + 1 < m_grids.size())
                    m_grids[i + 1]->setFocus();
                else
                    Save();
            }
        };
    }
    connect(add, &QPushButton::clicked, this, [this] { AddNew(); });
    connect(save, &QPushButton::clicked, this, [this] { Save(); });
    connect(exit, &QPushButton::clicked, this, [this] { close(); });
}

TFrmNewMaterial::~TFrmNewMaterial() = default;

// Columns are laid out first, then the record is chosen: a non-blank code copies the stored row,
// otherwise a non-null field starts a new record, and with neither the table is left without a new
// record.
void TFrmNewMaterial::Prepare(TField *field, const QString &code, const QString &name)
{
    m_field = field;
    m_table->LoadStructure(QStringLiteral("EMaterial"), false);
    TMstSections *sections = m_table->MstSections();
    for (TQZDBVGrid *g : m_grids) {
        // Clearing first lets Prepare run again on the same form without doubling the columns.
        g->Columns()->Clear();
        for (int i = 0; i < sections->Count(); ++i) {
            const TMstSection *s = sections->Section(i);
            // The match ignores case and outer blanks, so " dbvbase" belongs to DBVBase. A section
            // that names none of the three grids gets no column.
            if (s->DBControl.trimmed().compare(g->objectName(), Qt::CaseInsensitive) != 0)
                continue;
            TVColumn *c = g->Columns()->AddColumn();
            c->FieldName = s->alias();
            c->Caption = s->CFieldName;
            c->ReadOnly = s->IsReadOnly;
            if (!s->ActionType.trimmed().isEmpty())
                c->ButtonStyle = TQZColumn::cbsEllipsis;
        }
        g->LayoutChanged();
    }
    if (!m_table->Active())
        return;
    if (!code.trimmed().isEmpty()) {
        TdmDatabase *dm = TdmDatabase::instance();
        if (!dm || !dm->BusConnection)
            return;
        // The stored row is read into a separate query and copied into an appended record of
        // m_table, so the form edits a new record and not the row that was read.
        TQZADOQuery stored;
        stored.setConnection(dm->BusConnection);
        m_table->OpenFiltered(dm->BusConnection->dialect().equalsNoCase(QStringLiteral("tMaterial.ItemCode"),
                                                                          QStringLiteral("?")),
                              {code.trimmed()}, &stored);
        if (stored.IsEmpty()) {
            // An unknown code closes the table, which turns Save and AddNew into no-ops for this
            // form.
            m_table->Close();
            return;
        }
        m_table->Append();
        // Values are matched by field name; a field the query does not return keeps what Append
        // gave it.
        for (TField *to : m_table->Fields())
            if (TField *from = stored.FindField(to->FieldName()))
                to->setValue(from->Value());
        return;
    }
    if (field) {
        m_table->Append();
        const QString text = field->Text();
        // Inside this loop name hides the parameter; the itemName assignment after it uses the
        // parameter again. Fields the structure lacks are skipped.
        for (const char *name : {"itemCode", "PartsCode", "LevelCode"})
            if (TField *f = m_table->FindField(QString::fromLatin1(name)))
                f->setAsString(text);
        if (TField *f = m_table->FindField(QStringLiteral("itemName")))
            f->setAsString(name);
    }
}

void TFrmNewMaterial::AddNew()
{
    if (!m_table->Active())
        return;
    try {
        // The pending record is dropped before the table is emptied, so whatever was typed and not
        // saved is lost.
        m_table->Cancel();
        m_table->EmptyTable();
        m_table->Append();
    } catch (const std::exception &e) {
        ShowExceptionMessage(e);
    }
}

// Returns false silently when there is no record, and with a message when saving fails; in both
// cases the form stays open with its data. Exceptions and a false result from SaveNewMaterial meet
// in the same error text.
bool TFrmNewMaterial::Save()
{
    if (!m_table->Active() || m_table->IsEmpty())
        return false;
    QString error;
    bool saved = false;
    try {
        // Runs before the name is read, so the input codes are derived from the record as
        // PrepareNewMaterial leaves it.
        PrepareNewMaterial(m_table);
        TField *name = m_table->FindField(QStringLiteral("ItemName"));
        const InputCodes codes = GetInputCodes(name ? name->AsString().trimmed() : QString());
        saved = SaveNewMaterial(m_table, {codes.py, codes.wbh, codes.wb}, &error);
    } catch (const std::exception &e) {
        error = TranslateDBError(QString::fromUtf8(e.what()));
    }
    if (!saved) {
        TQZMsgdlg::ShowError(error, QString());
        return false;
    }
    // The code is read back from the table only after saving, so the asking field never receives
    // the code of a material that failed to save.
    if (m_field)
        putText(m_field, m_table->FieldByName(QStringLiteral("ItemCode"))->AsString());
    accept();
    return true;
}

bool TFrmNewMaterial::FormKeyDown(QKeyEvent *event)
{
    // F2 starts a new record here, whereas in the quantity dialog it confirms; saving is on F5.
    if (event->key() == Qt::Key_F2) {
        AddNew();
        return true;
    }
    if (event->key() == Qt::Key_F5) {
        Save();
        return true;
    }
    return TFrmBase::FormKeyDown(event);
}

void ShowNewMaterial(TField *field, const QString &code, const QString &name)
{
    TFrmNewMaterial form;
    form.Prepare(field, code, name);
    form.exec();
}

} // namespace qz
