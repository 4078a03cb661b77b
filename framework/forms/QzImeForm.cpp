/*
 * Runs the look-up window in which a typed input code finds matching rows and one of them is
 * picked. ShowImeLookup clears the shared result, prepares a window and runs it modally; each
 * change of the code searches again and refills a memory table behind the grid. Picking a row
 * stores its first field in the shared result and closes the window, and the hook set at
 * installation returns that text to the edit that asked.
 */
#include "framework/forms/QzImeForm.h"

#include "framework/controls/QzImeLookup.h"
#include "framework/controls/QzInputCodes.h"
#include "framework/controls/widgets/QzEdits.h"
#include "framework/controls/widgets/QzStdCtrls.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMainWindow>
#include <QVBoxLayout>
#include <utility>

namespace qz {

namespace {

// One result for the whole program, kept outside the form because the form deletes itself on
// closing, before the caller reads the choice.
QString &lookupResult()
{
    static QString result;
    return result;
}

TQZPanel *makePanel(QWidget *parent, const char *name)
{
    auto *p = new TQZPanel(parent);
    p->setObjectName(QLatin1String(name));
    return p;
}

// The main window's input-code mode button, when it has one, shows the mode.
void showModeOnButton(TImeType mode)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow *>(w))
            continue;
        if (auto *button = w->findChild<TQzButton *>(QStringLiteral("BtnIme"))) {
            button->setCaption(ImeModeCaption(mode));
            button->update();
        }
    }
}

} // namespace

// Rebuilds `rows` with one text column per title of the kind. Without an open database, or when no
// query fits the code, the table still gets its columns and stays empty.
void RunImeLookup(Database *db, const QString &kind, TImeType mode, const QString &code, TQzMemTable &rows)
{
    const QStringList titles = ImeLookupColumns(kind);
    // Results are collected here first and `rows` is closed only afterwards, so a query that
    // throws leaves the earlier rows in place.
    QList<QStringList> found;
    if (db && db->isOpen()) {
        if (const auto q = ImeLookupQueryFor(kind, mode, code, db->dialect())) {
            SqlQuery query(*db, q->sql);
            query.exec(q->values);
            while (query.next() && found.size() < TFrmIME::MaxLength) {
                QStringList row;
                // Values are taken by position, so the query has to return its columns in the
                // order of the titles.
                for (int i = 0; i < titles.size(); ++i)
                    row << query.value(i).toString();
                found << row;
            }
        }
    }
    rows.Close();
    rows.FieldDefs().Clear();
    for (int i = 0; i < titles.size(); ++i) {
        // A column is at least 20 characters wide and grows to its longest value: with a
        // 27-character name among the rows it is defined as 27.
        int size = 20;
        for (const QStringList &row : std::as_const(found))
            size = qMax(size, int(row.at(i).size()));
        rows.FieldDefs().Add(titles.at(i), TFieldType::ftString, size);
    }
    rows.CreateTable();
    rows.Open();
    for (const QStringList &row : std::as_const(found))
        rows.AppendRecord(QVariantList(row.begin(), row.end()));
    rows.First();
}

TFrmIME::TFrmIME(QWidget *parent)
    : TFrmDlgBase(parent),
      m_rows(std::make_unique<TQzMemTable>()),
      m_source(std::make_unique<TDataSource>())
{
    setObjectName(QStringLiteral("FrmIME"));
    setWindowTitle(QStringLiteral("拼音五笔输入"));
    resize(344, 349);
    m_rows->setObjectName(QStringLiteral("QryIME"));
    m_source->setDataSet(m_rows.get());

    TQZPanel *top = makePanel(Client(), "Panel1");
    top->setFixedHeight(26);
    m_edit = new TQZEdit(top);
    m_edit->setObjectName(QStringLiteral("EdtIME"));
    m_edit->setAccessibleName(QStringLiteral("拼音五笔输入"));
    auto *topLayout = new QVBoxLayout(top);
    topLayout->setContentsMargins(0, 0, 0, 0);
    topLayout->addWidget(m_edit);
    // Every change of the text searches again, which is why SetLookup has to silence the edit
    // while it fills it.
    connect(m_edit, &TQZEdit::changed, this, [this] { Search(); });

    m_grid = new TQZDBGrid(Client());
    m_grid->setObjectName(QStringLiteral("dbgrid"));
    m_grid->SetOptions(m_grid->Options() | dgRowSelect);
    m_grid->SetReadOnly(true);
    m_grid->SetDefaultRowHeight(20);
    m_grid->SetDataSource(m_source.get());
    m_grid->OnDblClick = [this](QObject *) { Pick(); };

    m_bottom = makePanel(Client(), "Panel2");
    m_bottom->setFixedHeight(24);
    m_bottom->setCaption(QStringLiteral("[F10]输入[F6]切换拼音五笔[ENTER]确定[ESC]取消"));

    auto *column = new QVBoxLayout(Client());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(top);
    column->addWidget(m_grid, 1);
    column->addWidget(m_bottom);
}

TFrmIME::~TFrmIME()
{
    // The grid is a child widget and outlives the members, so it is detached before the data
    // source and the rows are destroyed.
    m_grid->SetDataSource(nullptr);
}

void TFrmIME::SetLookup(const QString &kind, const QString &field, const QString &text)
{
    m_kind = kind;
    m_field = field;
    // Setting the text would otherwise start a search before the window is shown, and DoShown
    // searches anyway.
    const QSignalBlocker quiet(m_edit);
    m_edit->setText(text);
}

void TFrmIME::Search()
{
    if (!IsImeLookupKind(m_kind))
        return;
    const ImeSettings &s = imeSettings();
    // The kind decides which of the two connections is asked; a null or closed one simply gives an
    // empty grid.
    Database *db = ImeLookupOnSystemConnection(m_kind) ? s.systemConnection() : s.businessConnection();
    try {
        RunImeLookup(db, m_kind, s.imeType(), m_edit->text(), *m_rows);
    } catch (const std::exception &e) {
        // The form stays open: the user may type on or close it.
        ShowExceptionMessage(e);
    }
}

// Takes the first field of the current row. With no row the result is an empty string, the same as
// after a cancelled look-up.
void TFrmIME::Pick()
{
    QString result;
    if (m_rows->Active() && !m_rows->IsEmpty() && m_rows->FieldCount() > 0)
        result = m_rows->Fields().first()->AsString();
    // Stored before close(), so the result is in place when the modal call returns.
    lookupResult() = result;
    close();
}

bool TFrmIME::FormKeyDown(QKeyEvent *e)
{
    if (TFrmDlgBase::FormKeyDown(e))
        return true;
    // Lets through keys without modifiers or with the keypad flag alone, which the Enter key of
    // the number pad carries. Ctrl+Enter, for one, is not handled here.
    if ((e->modifiers() | Qt::KeypadModifier) != Qt::KeypadModifier)
        return false;
    switch (e->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Pick();
        return true;
    case Qt::Key_F6:
        NextImeMode(); // the rows stay until the code changes
        return true;
    case Qt::Key_F10:
        m_edit->setFocus(Qt::ShortcutFocusReason);
        return true;
    default:
        return false;
    }
}

// Runs the first search for the text that SetLookup put in silently.
void TFrmIME::DoShown()
{
    TFrmDlgBase::DoShown();
    m_edit->setFocus(Qt::OtherFocusReason);
    Search();
}

QString ImeLookupResult()
{
    return lookupResult();
}

void ShowImeLookup(const QString &kind, const QString &field, const QString &text)
{
    if (!IsImeLookupKind(kind))
        return;
    // Cleared up front so that a cancelled look-up yields "" and not the choice of an earlier one.
    lookupResult().clear();
    TFrmIME *form = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName().toUpper() == QLatin1String("FRMIME"))
            form = qobject_cast<TFrmIME *>(w);
        // A window with the right name but another class casts to null, and the search goes on.
        if (form)
            break;
    }
    if (!form)
        form = new TFrmIME; // frees itself when it closes
    form->SetLookup(kind, field, text);
    form->exec();
}

void InstallImeLookup(Database *system, Database *business)
{
    imeSettings().setConnections(system, business);
    // Names saved with a broken dictionary get codes of their letters only;
    // say so once, at start, rather than on every save.
    static bool dictionaryChecked = false;
    // The flag is set before the check itself, so repeated installations do not warn again.
    if (!std::exchange(dictionaryChecked, true)) {
        const ImeDictionary &dict = ImeDictionary::shared();
        if (dict.status() == ImeDictionary::Status::Damaged)
            warn(QStringLiteral("提示"), dict.errorText());
    }
    EditFindHooks hooks = CurrentEditFindHooks();
    hooks.imeLookup = [](const QString &kind, const QString &field, const QString &text) {
        ShowImeLookup(kind, field, text);
        return ImeLookupResult();
    };
    SetEditFindHooks(hooks);
    // Kept across calls: a default connection tests false, so the mode button is hooked up once
    // however often this runs.
    static QMetaObject::Connection modeButton;
    if (!modeButton)
        modeButton = QObject::connect(&imeSettings(), &ImeSettings::imeTypeChanged, &imeSettings(),
                                      [](TImeType mode) { showModeOnButton(mode); });
}

} // namespace qz
