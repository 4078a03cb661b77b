#include "framework/controls/widgets/QzDBEdits.h"

#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QTimer>

namespace qz {

namespace {

std::function<void(TQZDBEDIT &)> &selectHook()
{
    static std::function<void(TQZDBEDIT &)> hook;
    return hook;
}

Qt::Alignment alignmentOf(TAlignment a)
{
    switch (a) {
    case TAlignment::taRightJustify: return Qt::AlignRight;
    case TAlignment::taCenter: return Qt::AlignHCenter;
    case TAlignment::taLeftJustify: break;
    }
    return Qt::AlignLeft;
}

} // namespace

void ReportFieldControlError(const std::exception &e)
{
    if (dynamic_cast<const EAbort *>(&e))
        return;
    warn(QStringLiteral("提示"), QString::fromUtf8(e.what()));
}

bool StartFieldEdit(TFieldDataLink &link)
{
    if (link.Editing())
        return true;
    if (!link.CanModify())
        return false;
    try {
        return link.Edit();
    } catch (const std::exception &e) {
        ReportFieldControlError(e);
        return false;
    }
}

// ---------------------------------------------------------------- lookup field

TQZLookupField::TQZLookupField(TQZDBEDIT *edit)
    : QObject(edit), m_edit(edit)
{
}

void TQZLookupField::setEnabled(bool on)
{
    m_enabled = on;
    m_edit->applyLookupField();
}

void TQZLookupField::setCodeField(const QString &name)
{
    m_codeField = name;
    m_edit->applyLookupField();
}

void TQZLookupField::setNameField(const QString &name)
{
    m_nameField = name;
    m_edit->applyLookupField();
}

// ---------------------------------------------------------------- data edit

TQZDBEDIT::TQZDBEDIT(QWidget *parent)
    : TQZEdit(parent), m_lookupField(new TQZLookupField(this))
{
    setReadOnly(true); // until the data set is being edited
    m_link.OnDataChange = [this] { dataChange(); };
    m_link.OnEditingChange = [this] { editingChange(); };
    m_link.OnUpdateData = [this] { updateData(); };
    m_link.OnFocusControl = [this] { setFocus(); };
}

TQZDBEDIT::~TQZDBEDIT()
{
    m_link.OnDataChange = nullptr;
    m_link.OnEditingChange = nullptr;
    m_link.OnUpdateData = nullptr;
    m_link.OnFocusControl = nullptr;
    m_link.setDataSource(nullptr);
}

void TQZDBEDIT::SetSelectHook(std::function<void(TQZDBEDIT &)> hook)
{
    selectHook() = std::move(hook);
}

void TQZDBEDIT::SetDataSource(TDataSource *source)
{
    m_link.setDataSource(source);
}

void TQZDBEDIT::SetDataField(const QString &name)
{
    resetMaxLength();
    m_link.setFieldName(name);
}

void TQZDBEDIT::SetReadOnly(bool on)
{
    m_link.setReadOnly(on);
}

void TQZDBEDIT::SetMaxLength(int length)
{
    m_maxLength = qMax(0, length);
    setMaxLength(m_maxLength > 0 ? m_maxLength : 32767);
}

// A limit that came from the last string field is dropped, so the next
// field gives its own.
void TQZDBEDIT::resetMaxLength()
{
    if (m_maxLength <= 0 || !GetDataSource() || !GetDataSource()->DataSet())
        return;
    const TField *f = GetDataSource()->DataSet()->FindField(DataField());
    if (f && isStringType(f->DataType()) && f->Size() == m_maxLength)
        SetMaxLength(0);
}

void TQZDBEDIT::Loaded()
{
    resetMaxLength();
    applyLookupField();
}

void TQZDBEDIT::applyLookupField()
{
    if (!m_lookupField->enabled())
        return;
    const QString name = hasFocus() ? m_lookupField->codeField() : m_lookupField->nameField();
    if (!name.isEmpty())
        SetDataField(name);
}

bool TQZDBEDIT::startEdit()
{
    return StartFieldEdit(m_link);
}

bool TQZDBEDIT::CanModify()
{
    return startEdit();
}

void TQZDBEDIT::ButtonClick()
{
    TQZEdit::ButtonClick();
    if (!m_link.ReadOnly() && dataType() == edtText && button()->isVisible() && selectHook())
        selectHook()(*this);
}

void TQZDBEDIT::dataChange()
{
    m_showingField = true;
    if (TField *f = GetField()) {
        if (f->Alignment() != m_fieldAlignment) {
            clear();
            m_fieldAlignment = f->Alignment();
            setTextAlignment(alignmentOf(m_fieldAlignment));
        }
        if (isStringType(f->DataType()) && m_maxLength == 0 && f->Size() > 0)
            SetMaxLength(f->Size());
        // The display text also while focused: what the user sees is what
        // the field shows everywhere else. The same text is not set again,
        // so the selection a keystroke is about to replace stays.
        const QString shown = f->DisplayText();
        if (!m_keepText && text() != shown)
            setText(shown);
        setModified(m_link.Editing());
    } else if (!text().isEmpty()) {
        setText(QString());
    }
    m_showingField = false;
}

void TQZDBEDIT::editingChange()
{
    // Writable while focused on a field that can be changed, so an input
    // method can deliver its text (input methods skip read-only edits);
    // the first change then starts editing.
    setReadOnly(!m_link.Editing() && !(hasFocus() && m_link.CanModify()));
}

void TQZDBEDIT::updateData()
{
    TField *f = GetField();
    if (!f || text() == f->DisplayText())
        return; // unchanged: the stored value stays exact
    f->setText(text());
}

void TQZDBEDIT::Change()
{
    if (!m_showingField) {
        if (!m_link.Editing()) {
            // Text that arrived without a keystroke (an input method, the
            // context menu): start editing and keep it, or show the field
            // again when the record cannot be edited.
            m_keepText = true;
            const bool editing = startEdit();
            m_keepText = false;
            if (!editing) {
                dataChange();
                return;
            }
        }
        m_link.markModified();
    }
    TQZEdit::Change();
}

bool TQZDBEDIT::KeyDown(QKeyEvent *e)
{
    if (TQZEdit::KeyDown(e))
        return true;
    if (e->key() == Qt::Key_Delete || (e->key() == Qt::Key_Insert && (e->modifiers() & Qt::ShiftModifier))
        || e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut))
        startEdit();
    return false;
}

bool TQZDBEDIT::KeyPress(QChar key)
{
    if (!TQZEdit::KeyPress(key))
        return false;
    if (key.unicode() >= 32 && GetField() && !GetField()->IsValidChar(key)) {
        QApplication::beep();
        return false;
    }
    if (key.unicode() == 8 || key.unicode() >= 32)
        startEdit();
    return true;
}

void TQZDBEDIT::DoEnter()
{
    TQZEdit::DoEnter();
    editingChange();
    if (m_lookupField->enabled() && !m_lookupField->codeField().isEmpty()) {
        SetDataField(m_lookupField->codeField());
        selectAll();
    }
}

void TQZDBEDIT::DoExit()
{
    try {
        m_link.UpdateRecord();
    } catch (const std::exception &) {
        // Not a text the field takes: the user stays here to put it right
        // (or the record is cancelled); no message.
        selectAll();
        QTimer::singleShot(0, this, [this] {
            if (isVisible() && !hasFocus())
                setFocus(Qt::OtherFocusReason);
        });
        return;
    }
    TQZEdit::DoExit();
    editingChange();
    if (m_lookupField->enabled() && !m_lookupField->nameField().isEmpty())
        SetDataField(m_lookupField->nameField());
    else
        m_link.Reset(); // what was typed, now in the field's display form
}

// ---------------------------------------------------------------- label edit

tQZDBLabelEdit::tQZDBLabelEdit(QWidget *parent)
    : TQZDBEDIT(parent), m_label(new QLabel(parent))
{
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, DefaultLabelColor());
    m_label->setPalette(pal);
    m_label->setFont(font());
    m_label->setAttribute(Qt::WA_TranslucentBackground);
    m_label->setAutoFillBackground(false);
    m_label->setBuddy(this);
    if (parent)
        m_label->setVisible(true);
    layoutLabel();
}

tQZDBLabelEdit::~tQZDBLabelEdit()
{
    delete m_label.data();
}

void tQZDBLabelEdit::SetLabelCaption(const QString &caption)
{
    m_caption = caption;
    if (m_label) {
        m_label->setText(caption);
        m_label->adjustSize();
    }
    layoutLabel();
}

QColor tQZDBLabelEdit::LabelColor() const
{
    return m_label ? m_label->palette().color(QPalette::WindowText) : DefaultLabelColor();
}

void tQZDBLabelEdit::SetLabelColor(const QColor &color)
{
    if (!m_label)
        return;
    QPalette pal = m_label->palette();
    pal.setColor(QPalette::WindowText, color);
    m_label->setPalette(pal);
}

// Left of the edit, its own width, the edit's height, two pixels lower.
void tQZDBLabelEdit::layoutLabel()
{
    if (!m_label)
        return;
    Qt::Alignment h = textAlignment();
    if (fillParent())
        h = Qt::AlignLeft;
    m_label->setAlignment(h | Qt::AlignTop);
    m_label->setGeometry(x() - m_label->width(), y() + 2, m_label->width(), height());
}

bool tQZDBLabelEdit::event(QEvent *e)
{
    const bool result = TQZDBEDIT::event(e);
    if (!m_label)
        return result;
    switch (e->type()) {
    case QEvent::ParentChange:
        m_label->setParent(parentWidget());
        m_label->setVisible(parentWidget() && !isHidden());
        layoutLabel();
        break;
    case QEvent::ShowToParent:
        m_label->setVisible(true);
        break;
    case QEvent::HideToParent:
        m_label->setVisible(false);
        break;
    default:
        break;
    }
    return result;
}

void tQZDBLabelEdit::moveEvent(QMoveEvent *e)
{
    TQZDBEDIT::moveEvent(e);
    layoutLabel();
}

void tQZDBLabelEdit::resizeEvent(QResizeEvent *e)
{
    TQZDBEDIT::resizeEvent(e);
    layoutLabel();
}

void tQZDBLabelEdit::changeEvent(QEvent *e)
{
    TQZDBEDIT::changeEvent(e);
    if (!m_label)
        return;
    if (e->type() == QEvent::EnabledChange)
        m_label->setEnabled(isEnabled());
    else if (e->type() == QEvent::LayoutDirectionChange)
        m_label->setLayoutDirection(layoutDirection());
}

} // namespace qz
