/*
 * Builds a query dialog from field descriptions and turns what the user enters into a query
 * condition. The constructor makes a page of controls for each page name and files them in
 * m_controls by page and label; the accessors and inputOf read them back from there. BtnOkClick
 * collects the input of the pages, has buildFindCondition make the condition and keeps it in
 * m_result. Lists that come from the database are filled when the dialog is shown, not when it is
 * built.
 */
#include "app/shell/widgets/QZFind.h"

#include "app/shell/DmData.h"
#include "app/shell/widgets/Select.h"
#include "app/shell/widgets/SmallDialogs.h"
#include "framework/controls/widgets/QzEdits.h"
#include "platform/Clock.h"
#include "platform/Database.h"
#include "platform/DbError.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qz {

namespace {

// Starts at today's date, so a range the user only ticks covers today alone.
QDateEdit *dateEdit(QWidget *parent)
{
    auto *d = new QDateEdit(Clock::today(), parent);
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    return d;
}

} // namespace

TFrmFind::TFrmFind(QWidget *parent) : TFrmABase(parent)
{
    setObjectName(QStringLiteral("FrmFind"));
    setWindowTitle(QStringLiteral("查询"));
    pnlleft()->hide();
    resize(720, 480);
    m_pages = new QStackedWidget(client());
    m_pages->setObjectName(QStringLiteral("PageControl1"));
    // Pages are added in the order of findPageNames(); setPage relies on this to turn a name into
    // an index.
    for (const QString &name : findPageNames())
        m_pages->addWidget(buildPage(name));
    auto *note = new QLabel(QStringLiteral("F12 确定查询  ESC 取消退出"), client());
    note->setObjectName(QStringLiteral("LbNote"));
    QWidget *buttons = okCancelRow(this, QStringLiteral("确定"), QStringLiteral("取消"));
    // 确定 builds the condition first.
    auto *ok = buttons->findChild<QPushButton *>(QStringLiteral("BtnOk"));
    // Removes the connections okCancelRow made from this button to the dialog. Otherwise a click
    // could close the dialog without going through BtnOkClick, leaving m_result unset.
    ok->disconnect(this);
    connect(ok, &QPushButton::clicked, this, &TFrmFind::BtnOkClick);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(note);
    bottom->addWidget(buttons, 1);
    auto *l = new QVBoxLayout(client());
    l->addWidget(m_pages, 1);
    l->addLayout(bottom);
    setPage(findPageNames().first());
}

// Lays out one label and one cell per field, with the controls its kind needs, and records them in
// m_controls. Members of Controls that a kind does not use stay null, and the readers test for
// that.
QWidget *TFrmFind::buildPage(const QString &page)
{
    auto *scroll = new QScrollArea;
    scroll->setObjectName(page);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *w = new QWidget;
    auto *grid = new QGridLayout(w);
    grid->setHorizontalSpacing(6);
    // operator[] creates the page's entry. The reference stays valid because nothing else is added
    // to m_controls while this method runs.
    auto &controls = m_controls[page];
    const QList<FindField> &fields = findPageFields(page);
    // Fields run down the left half first, then the right, and an odd one goes left. With 5 fields
    // half is 3: fields 0 to 2 take rows 0 to 2 at column 0, fields 3 and 4 take rows 0 and 1 at
    // column 3. Without fields half is 0, but then the loop that divides by it does not run.
    const int half = (fields.size() + 1) / 2;
    for (int i = 0; i < fields.size(); ++i) {
        const FindField &f = fields[i];
        const int row = i % half;
        const int col = (i / half) * 3;
        Controls c;
        auto *label = new QLabel(f.label + QLatin1Char(':'), w);
        auto *cell = new QWidget(w);
        auto *h = new QHBoxLayout(cell);
        h->setContentsMargins(0, 0, 0, 0);
        QWidget *buddy = nullptr;
        switch (f.kind) {
        case FindFieldKind::Text:
        case FindFieldKind::Name:
        case FindFieldKind::VoucherNo:
        case FindFieldKind::Holder: {
            c.op = new QComboBox(cell);
            // The blank first entry is the initial choice, so an untouched field has no operator
            // selected.
            c.op->addItem(QString());
            c.op->addItems(findOperatorCaptions(f.ops));
            c.op->setAccessibleName(f.label + QStringLiteral("条件"));
            c.value = new TQZEdit(cell);
            c.value->setObjectName(f.label);
            if (!f.lookup.isEmpty()) {
                c.value->setDataType(edtFind);
                // The lambda runs long after this method has returned, so it captures copies of
                // the pointer and the lookup name and not the loop's `f` or `c`.
                TQZEdit *edit = c.value;
                const QString lookup = f.lookup;
                connect(edit, &TQZEdit::buttonClicked, this, [edit, lookup] { ShowEditLookup(lookup, edit); });
            }
            h->addWidget(c.op);
            h->addWidget(c.value, 1);
            buddy = c.value;
            break;
        }
        case FindFieldKind::Range:
        case FindFieldKind::MileageRange:
            c.value = new TQZEdit(cell);
            c.value->setObjectName(f.label);
            c.value2 = new TQZEdit(cell);
            c.value2->setObjectName(f.label + QStringLiteral("2"));
            c.value2->setAccessibleName(f.label + QStringLiteral("至"));
            h->addWidget(c.value, 1);
            h->addWidget(new QLabel(QStringLiteral("至"), cell));
            h->addWidget(c.value2, 1);
            if (f.kind == FindFieldKind::MileageRange) {
                c.unit = new QComboBox(cell);
                c.unit->addItems({QStringLiteral("公里"), QStringLiteral("英里")});
                h->addWidget(c.unit);
            }
            buddy = c.value;
            break;
        case FindFieldKind::DateRange:
        case FindFieldKind::ReceiptDate:
            // The tick box carries the field's label as its name and is the label's buddy; both
            // dates are created with it, which inputOf counts on.
            c.check = new QCheckBox(cell);
            c.check->setObjectName(f.label);
            c.from = dateEdit(cell);
            c.to = dateEdit(cell);
            c.to->setAccessibleName(f.label + QStringLiteral("至"));
            h->addWidget(c.check);
            h->addWidget(c.from, 1);
            h->addWidget(new QLabel(QStringLiteral("至"), cell));
            h->addWidget(c.to, 1);
            buddy = c.check;
            break;
        case FindFieldKind::Choice: {
            // The group is a child of the cell and is deleted with it. This kind sets no buddy,
            // since no single button stands for the whole field.
            c.choice = new QButtonGroup(cell);
            int id = 0;
            for (const FindChoice &ch : f.choices) {
                auto *rb = new QRadioButton(ch.caption, cell);
                c.choice->addButton(rb, id++);
                h->addWidget(rb);
                // The choice that adds nothing is the default.
                if (ch.clauses.isEmpty())
                    rb->setChecked(true);
            }
            h->addStretch(1);
            break;
        }
        case FindFieldKind::List:
            c.list = new QComboBox(cell);
            c.list->setObjectName(f.label);
            c.list->addItem(QString());
            c.list->addItems(f.listValues);
            h->addWidget(c.list, 1);
            buddy = c.list;
            break;
        }
        if (buddy)
            label->setBuddy(buddy);
        grid->addWidget(label, row, col, Qt::AlignRight);
        grid->addWidget(cell, row, col + 1);
        // The label is the key, so labels must be unique within a page: a second field with the
        // same label would replace the first one's controls here.
        controls.insert(f.label, c);
    }
    // Columns 1 and 4 hold the cells of the two halves and share the spare width; the stretching
    // row below the last field keeps the fields at the top.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(half, 1);
    scroll->setWidget(w);
    return scroll;
}

// findPageName gives the page's own spelling of the name, which is the key used in m_controls. An
// unknown name changes nothing, so the page shown before stays.
bool TFrmFind::setPage(const QString &name)
{
    const QString page = findPageName(name);
    if (page.isEmpty())
        return false;
    m_page = page;
    m_pages->setCurrentIndex(int(findPageNames().indexOf(page)));
    return true;
}

// Defines one accessor per member of Controls, with the return type taken from the member. value()
// returns a default Controls for an unknown page or label, so the accessor yields nullptr then, as
// it does when the field's kind has no such control. The lookup inserts nothing into the hashes.
#define QZ_FIND_CONTROL(method, member)                                     \
    auto TFrmFind::method(const QString &label) const->decltype(Controls::member) \
    {                                                                       \
        return m_controls.value(m_page).value(label).member;                \
    }
QZ_FIND_CONTROL(operatorBox, op)
QZ_FIND_CONTROL(valueEdit, value)
QZ_FIND_CONTROL(secondEdit, value2)
QZ_FIND_CONTROL(unitBox, unit)
QZ_FIND_CONTROL(checkBox, check)
QZ_FIND_CONTROL(fromDate, from)
QZ_FIND_CONTROL(toDate, to)
QZ_FIND_CONTROL(listBox, list)
QZ_FIND_CONTROL(choiceGroup, choice)
#undef QZ_FIND_CONTROL

void TFrmFind::choose(const QString &label, const QString &caption)
{
    // A label without a choice group, or a caption that no button has, leaves the selection as it
    // is.
    if (QButtonGroup *g = choiceGroup(label))
        for (QAbstractButton *b : g->buttons())
            if (b->text() == caption)
                b->setChecked(true);
}

// Copies the state of the page's controls into entries keyed by label, without checking or
// converting text. Fields left blank get an entry too. An unknown page gives an empty input.
FindInput TFrmFind::inputOf(const QString &page) const
{
    FindInput in;
    // value() returns a copy of the inner hash, which the const reference keeps alive to the end
    // of the method.
    const auto &controls = m_controls.value(findPageName(page));
    for (auto it = controls.begin(); it != controls.end(); ++it) {
        const Controls &c = it.value();
        FindEntry e;
        if (c.op)
            e.op = c.op->currentText();
        if (c.value)
            e.value = c.value->text();
        if (c.value2)
            e.value2 = c.value2->text();
        if (c.unit)
            e.unit = c.unit->currentText();
        // Both dates are read whether or not the box is ticked; `checked` travels with them and
        // tells whether they were asked for.
        if (c.check) {
            e.checked = c.check->isChecked();
            e.from = c.from->date();
            e.to = c.to->date();
        }
        // Edits, lists and choices all report through `value`. They cannot overwrite one another,
        // as buildPage gives a field at most one of them.
        if (c.list)
            e.value = c.list->currentText();
        if (c.choice && c.choice->checkedButton())
            e.value = c.choice->checkedButton()->text();
        in.insert(it.key(), e);
    }
    return in;
}

void TFrmFind::BtnOkClick()
{
    QStringList warnings;
    try {
        QHash<QString, FindInput> pages;
        for (const QString &page : findPageNames())
            pages.insert(page, inputOf(page));
        // m_result is assigned only if nothing was thrown, so after an error it keeps its earlier
        // value and the dialog stays open. AccountDatabase() is inside the try because it can fail
        // with a DbError as well.
        m_result = buildFindCondition(pages, AccountDatabase().dialect(), &warnings);
    } catch (const FindInputError &e) {
        ShowPlainMessage(e.message());
        return;
    } catch (const DbError &e) {
        ShowPlainMessage(e.message());
        return;
    }
    // Warnings do not hold the query back: each is shown in turn, then the dialog closes with the
    // condition already built.
    for (const QString &w : std::as_const(warnings))
        ShowPlainMessage(w);
    accept();
}

// An unknown page returns a default condition without showing a dialog. The same default comes
// back after a cancel, because BtnOkClick is the only place that sets m_result; the return value
// of exec() is therefore not needed.
QueryCondition TFrmFind::Ask(const QString &page, QWidget *owner)
{
    TFrmFind dlg(owner);
    if (!dlg.setPage(page))
        return {};
    dlg.exec();
    return dlg.Result();
}

// Replaces the items of the lists that have a query, on all pages and not just the current one,
// since setPage may change the page later.
void TFrmFind::fillLists()
{
    Database *db = nullptr;
    try {
        // Without an account database the lists keep what buildPage gave them and the dialog
        // remains usable, so the error is not reported.
        db = &AccountDatabase();
    } catch (const DbError &) {
        return;
    }
    for (const QString &page : findPageNames())
        for (const FindField &f : findPageFields(page)) {
            if (f.listQuery.isEmpty())
                continue;
            // A field with a listQuery must be of the List kind, the one kind for which buildPage
            // creates this box.
            QComboBox *box = m_controls.value(page).value(f.label).list;
            // Each field has its own try, so a query that fails does not stop the lists after it
            // from being filled.
            try {
                SqlQuery q(*db, f.listQuery);
                q.exec();
                // Items are replaced, not added to, so showing the dialog again does not double
                // them; the blank entry has to be put back by hand.
                box->clear();
                box->addItem(QString());
                while (q.next())
                    box->addItem(q.value(0).toString());
            } catch (const DbError &) {
                // A list whose table is not in this account set stays empty.
            }
        }
}

void TFrmFind::showEvent(QShowEvent *event)
{
    // Runs before the base class handles the event, so the lists are filled by the time it does
    // its part.
    fillLists();
    TFrmABase::showEvent(event);
}

bool TFrmFind::FormKeyDown(QKeyEvent *event)
{
    // The base class goes first; a key it has handled is not looked at again here.
    if (TFrmABase::FormKeyDown(event))
        return true;
    switch (event->key()) {
    case Qt::Key_F12:
        BtnOkClick();
        return true;
    case Qt::Key_Escape:
        reject();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // A framework edit moves on by itself.
        if (qobject_cast<TQZCustomEdit *>(QApplication::focusWidget()))
            return false;
        // For the other controls, such as combo boxes and date edits, Enter moves to the next one
        // and does not confirm the dialog.
        focusNextControl();
        return true;
    default:
        return false;
    }
}

} // namespace qz
