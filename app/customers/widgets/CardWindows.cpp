/*
 * Edits card types, cards with their vehicles, and the gifted counts of a card, and lists the card
 * types. Each editor's LoadRecord fills a head and a lines table by OpeningKey, and the operator
 * works on those tables. SaveRecord posts open edits, copies the rows into plain records and hands
 * them to a store inside one runUnit. A refusal is shown and returns false, so the dialog can go
 * on; a row changed elsewhere is loaded again. Check boxes and the state box are not bound to
 * fields, so the code carries their values both ways.
 */
#include "app/customers/widgets/CardWindows.h"

#include "app/documents/DocumentError.h"
#include "app/documents/ShownRow.h"
#include "app/customers/CardIssue.h"
#include "app/customers/CardTypes.h"
#include "app/customers/CustomerError.h"
#include "app/customers/widgets/CustomerWindows.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "app/shell/widgets/QZFind.h"
#include "app/shell/widgets/ServiceItemPick.h"
#include "app/shell/widgets/Select.h"
#include "framework/controls/widgets/QzDBEdits.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "framework/data/widgets/QzDBGrid.h"
#include "framework/data/widgets/QzDBGridColumns.h"
#include "platform/Clock.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/DataSource.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");

// Copies the current row by field name, so the record no longer depends on where the data set's
// cursor stands.
DocumentRecord recordOf(TDataSet *ds)
{
    DocumentRecord r;
    for (TField *f : ds->Fields())
        r.set(f->FieldName(), f->Value());
    return r;
}

// Walks the data set from first to last and leaves the cursor at the end. Callers post a pending
// edit first, so that the walk meets the typed values.
QList<DocumentRecord> rowsOf(TDataSet *ds)
{
    QList<DocumentRecord> out;
    for (ds->First(); !ds->Eof(); ds->Next())
        out << recordOf(ds);
    return out;
}

// The column goes into the SQL as written, so callers pass literals; the key itself is bound to
// the placeholder. The comparison ignores case.
QString keyIs(const QString &column)
{
    return AccountDatabase().dialect().equalsNoCase(column, QStringLiteral("?"));
}

void info(const QString &text)
{
    showMessage(QString(), text, MsgKind::Information, MsgOk);
}

// A field the data set does not have is skipped silently. The data set is put into edit state when
// needed, so a caller may write at any time after the load.
void setField(TDataSet *ds, const QString &name, const QVariant &value)
{
    if (TField *f = ds->FindField(name)) {
        if (!isEditState(ds->State()))
            ds->Edit();
        f->setValue(value);
    }
}

// Reads the flag as a whole number: "1" is set, while "0", an empty text, a text that is no number
// or a missing field is not.
bool flagOf(TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return f && f->AsString().trimmed().toInt() != 0;
}

// A line's code typed: the service item's code and name when it is stored.
void takeServiceItem(TField *field, const QString &text)
{
    // The typed text is stored first and stands for the other columns, and for a code that no
    // service item has.
    field->setAsString(text.trimmed());
    if (!sameCode(field->FieldName(), QStringLiteral("SItemCode")))
        return;
    if (const auto item = serviceItemOf(AccountDatabase(), text)) {
        // The stored spelling of the code replaces the typed one, and the item's name follows it.
        field->setAsString(item->first);
        if (TField *name = field->DataSet()->FindField(QStringLiteral("SItemName")))
            name->setAsString(item->second);
    }
}

QCheckBox *flagBox(const QString &caption, const QString &name, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(name);
    return box;
}

} // namespace

// ------------------------------------------------------------ card types

TFrmACardTypeFileEdit::TFrmACardTypeFileEdit(QWidget *parent)
    : THeadLinesEditor(QStringLiteral("会员卡类型编辑"), parent)
{
    setObjectName(QStringLiteral("FrmACardTypeFileEdit"));
    addFieldRow(headForm(), QStringLiteral("卡类型"), headSource(), QStringLiteral("CardType"));
    addFieldRow(headForm(), QStringLiteral("预放金额"), headSource(), QStringLiteral("Amount"));
    addFieldRow(headForm(), QStringLiteral("项目折扣(折)"), headSource(), QStringLiteral("XZhe"));
    addFieldRow(headForm(), QStringLiteral("产品折扣(折)"), headSource(), QStringLiteral("CZhe"));
    addFieldRow(headForm(), QStringLiteral("说明"), headSource(), QStringLiteral("Remark"));
    m_time = flagBox(QStringLiteral("次数卡"), QStringLiteral("ChkTimeCard"), content());
    m_date = flagBox(QStringLiteral("期限卡  限制月数："), QStringLiteral("ChkDateCard"), content());
    auto *row = new QHBoxLayout;
    row->addWidget(m_time);
    row->addWidget(m_date);
    auto *months = new TQZDBEDIT(content());
    months->setObjectName(QStringLiteral("edtMonQty"));
    months->SetDataSource(headSource());
    months->SetDataField(QStringLiteral("MonQty"));
    row->addWidget(months, 1);
    headForm()->addRow(row);
    for (QCheckBox *box : {m_time, m_date})
        connect(box, &QCheckBox::toggled, this, [this] {
            // toggled also fires when LoadRecord sets the boxes. Those changes come from the
            // record and must not be written back as if the operator had made them.
            if (loading() || !head()->Active())
                return;
            setField(head(), QStringLiteral("IsTimeCard"), m_time->isChecked() ? 1 : 0);
            setField(head(), QStringLiteral("IsDateCard"), m_date->isChecked() ? 1 : 0);
        });
    setGridColumns({{QStringLiteral("SItemCode"), QStringLiteral("赠送编码")},
                    {QStringLiteral("SItemName"), QStringLiteral("赠送项目")},
                    {QStringLiteral("STime"), QStringLiteral("赠送次数")}});
    grid()->SetReadOnly(false);
}

void TFrmACardTypeFileEdit::LoadRecord()
{
    // An empty key stands for a new type; its two flags are then written as 0 below, so they do
    // not stay null when the operator never touches a box.
    const QString key = OpeningKey.trimmed();
    fillTable(head(), QStringLiteral("t_cardtype"), QStringLiteral("SELECT * FROM t_cardtype WHERE ") + keyIs("CardType"), {key});
    fillTable(lines(), QStringLiteral("t_cardtypedlt"),
              QStringLiteral("SELECT * FROM t_cardtypedlt WHERE ") + keyIs("CardType") + QStringLiteral(" ORDER BY ItemIndex, ID"),
              {key});
    startEditing();
    if (key.isEmpty()) {
        setField(head(), QStringLiteral("IsTimeCard"), 0);
        setField(head(), QStringLiteral("IsDateCard"), 0);
    }
    m_time->setChecked(flagOf(head(), QStringLiteral("IsTimeCard")));
    m_date->setChecked(flagOf(head(), QStringLiteral("IsDateCard")));
}

// Stores the typed text, then checks a typed type name against the other stored types. When one
// has that name, the editor turns to it instead of refusing the entry.
void TFrmACardTypeFileEdit::headText(TField *field, const QString &text)
{
    field->setAsString(text);
    if (!sameCode(field->FieldName(), QStringLiteral("CardType")))
        return;
    try {
        if (!CardTypeStore(AccountDatabase()).isOtherStored(text, OpeningKey))
            return;
    } catch (const std::exception &e) {
        showDataError(e);
        return;
    }
    info(QStringLiteral("此类型已存在!"));
    // From here on the dialog edits the stored type: the reload replaces what was typed, and a
    // later save runs under this key.
    OpeningKey = text.trimmed();
    // Loaded once the edit has let go of the field.
    QTimer::singleShot(0, this, [this] { Load(); });
}

void TFrmACardTypeFileEdit::lineText(TField *field, const QString &text)
{
    takeServiceItem(field, text);
}

void TFrmACardTypeFileEdit::pickLine()
{
    // The text of the selected cell goes to the picker with the lines it fills; without a selected
    // column the text is empty.
    TField *f = grid()->SelectedField();
    PickServiceItems(lines(), f ? f->AsString() : QString(), this);
}

bool TFrmACardTypeFileEdit::SaveRecord()
{
    Database &db = AccountDatabase();
    try {
        // Posted before the copies are taken, so that values still being typed in an edit or a
        // grid cell are part of them.
        postPending(head());
        postPending(lines());
        const DocumentRecord typed = recordOf(head());
        const QList<DocumentRecord> typedLines = rowsOf(lines());
        QString opening;
        // A type already there writes nothing: its empty unit commits.
        const CardTypeStore::Outcome outcome = runUnit(db, [&](Transaction &tx) {
            // The store works on a copy of the key, set afresh whenever the unit runs this
            // function. OpeningKey takes it over only after runUnit has returned, so a failed save
            // leaves the editor on its old key.
            opening = OpeningKey;
            return CardTypeStore(db).save(tx, opening, typed, typedLines);
        });
        OpeningKey = opening;
        if (outcome == CardTypeStore::Outcome::OtherExists) {
            info(QStringLiteral("此卡类型已存在!"));
            // Load reads by the key the store has just handed back, so the dialog then shows that
            // record in place of the typed one.
            Load();
            return false;
        }
    } catch (const CustomerError &e) {
        info(e.message());
        // Posting ended the edit state; the head goes back into it so that the operator can
        // correct the entry and save again.
        head()->Edit();
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        head()->Edit();
        return false;
    }
    return true;
}

TFrmACardTypeFileBrow::TFrmACardTypeFileBrow(QWidget *parent) : TKeyedListWindow(QStringLiteral("CardType"), parent)
{
    setObjectName(QStringLiteral("FrmACardTypeFileBrow"));
    setWindowTitle(QStringLiteral("会员卡类型"));
    m_query = makeAccountQuery(this);
    // A second query for the sum, kept apart from the rows because the report takes both.
    m_totals = makeAccountQuery(this);
    m_source = new TDataSource(this);
    m_source->setDataSet(m_query);
    auto *layout = new QVBoxLayout(body());
    TQZDBGrid *grid = makeDataGrid(body(), QStringLiteral("DBGrid1"), m_source,
                                   {{QStringLiteral("CardType"), QStringLiteral("卡类型")},
                                    {QStringLiteral("Amount"), QStringLiteral("预放金额")},
                                    {QStringLiteral("XZhe"), QStringLiteral("项目折扣")},
                                    {QStringLiteral("CZhe"), QStringLiteral("产品折扣")},
                                    {QStringLiteral("IsTimeCard"), QStringLiteral("次数卡")},
                                    {QStringLiteral("IsDateCard"), QStringLiteral("期限卡")},
                                    {QStringLiteral("Remark"), QStringLiteral("说明")}});
    grid->OnDblClick = [this](QObject *) { BtnEditClick(); };
    grid->OnTitleClick = [](TQZColumn *column) { sortByColumn(column); };
    layout->addWidget(grid, 1);
    addListTools();
}

// The condition is appended straight after the table name, so it must be empty or begin with a
// space. Both statements get the same condition and values, so the sum covers exactly the rows
// listed.
void TFrmACardTypeFileBrow::openList(const QString &where, const QVariantList &values)
{
    try {
        openStatement(*m_query, {QStringLiteral("SELECT * FROM t_cardtype") + where + QStringLiteral(" ORDER BY CardType"), values});
        openStatement(*m_totals, {QStringLiteral("SELECT SUM(Amount) AS 金额 FROM t_cardtype") + where, values});
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Empty when the list is closed or has no row, so callers must take an empty key as no selection.
QString TFrmACardTypeFileBrow::currentKey() const
{
    if (!m_query->Active() || m_query->IsEmpty())
        return QString();
    TField *f = m_query->FindField(QStringLiteral("CardType"));
    return f ? f->AsString() : QString();
}

// An empty type opens the editor on a new record, since its LoadRecord takes an empty key that
// way.
void TFrmACardTypeFileBrow::editRecord(const QString &type)
{
    TFrmACardTypeFileEdit editor(this);
    editor.OpeningKey = type;
    editor.exec();
}

void TFrmACardTypeFileBrow::removeRecord(Transaction &tx, const QString &type)
{
    // The store is built on the database of the caller's unit, so the removal commits or rolls
    // back with it.
    CardTypeStore(tx.database()).remove(tx, type);
}

void TFrmACardTypeFileBrow::BtnPrintClick()
{
    PrintReport(windowTitle(), m_totals, m_query);
}

// ------------------------------------------------------------------ card

TFrmACardVinEdit::TFrmACardVinEdit(QWidget *parent) : THeadLinesEditor(QStringLiteral("会员卡"), parent)
{
    setObjectName(QStringLiteral("FrmACardVinEdit"));
    legend()->setText(QStringLiteral("ESC 取消退出  F2 保存增加 F3 保存退出  [+] 或双击选取数据  F9 打印"));
    // Each bound edit is also kept in m_edits, where edit() finds it by its field name.
    const auto add = [this](const QString &label, const QString &field) {
        TQZDBEDIT *e = addFieldRow(headForm(), label, headSource(), field);
        m_edits << e;
        return e;
    };
    add(QStringLiteral("发卡日期"), QStringLiteral("BillDate"));
    add(QStringLiteral("卡号"), QStringLiteral("CardNo"));
    // The event filter turns a double click here into the customer pick. The name below is
    // read-only because it follows from this number.
    add(QStringLiteral("客户编号"), QStringLiteral("CCode"))->installEventFilter(this);
    add(QStringLiteral("客户名称"), QStringLiteral("CName"))->SetReadOnly(true);
    add(QStringLiteral("身份证号"), QStringLiteral("IDCard"));
    add(QStringLiteral("密码"), QStringLiteral("PassWord"))->setEchoMode(QLineEdit::Password);
    // Not bound to a field: the repeated password is no part of the head record, so SaveRecord
    // passes it on separately.
    m_confirm = new QLineEdit(content());
    m_confirm->setObjectName(QStringLiteral("EdtConfirm"));
    m_confirm->setEchoMode(QLineEdit::Password);
    headForm()->addRow(QStringLiteral("确认密码"), m_confirm);
    // The event filter watches for this edit losing the focus, which applies the type's presets.
    add(QStringLiteral("卡类型"), QStringLiteral("CardType"))->installEventFilter(this);
    auto *typePick = new QPushButton(QStringLiteral("..."), content());
    typePick->setObjectName(QStringLiteral("BtnCardType"));
    typePick->setAutoDefault(false);
    headForm()->addRow(QString(), typePick);
    connect(typePick, &QPushButton::clicked, this, [this] { PickCardType(); });
    // The rest beside: one column of all the fields would push the vehicle
    // grid below a 768-pixel screen.
    startHeadColumn();
    add(QStringLiteral("开始日期"), QStringLiteral("BeginDate"));
    add(QStringLiteral("结束日期"), QStringLiteral("EndDate"));
    add(QStringLiteral("预收金额"), QStringLiteral("FirstSum"))->SetReadOnly(true);
    add(QStringLiteral("卡余额"), QStringLiteral("Amount"));
    add(QStringLiteral("项目折扣(折)"), QStringLiteral("XZhe"))->SetReadOnly(true);
    add(QStringLiteral("产品折扣(折)"), QStringLiteral("CZhe"))->SetReadOnly(true);
    // 状态: a fixed list; a stored card's other state shows as it is.
    m_state = new QComboBox(content());
    m_state->setObjectName(QStringLiteral("CbState"));
    headForm()->addRow(QStringLiteral("状态"), m_state);
    // activated fires for a choice the operator makes, not for the setCurrentText in LoadRecord.
    connect(m_state, &QComboBox::activated, this, [this] {
        if (!loading())
            setField(head(), QStringLiteral("State"), m_state->currentText());
    });
    add(QStringLiteral("电话"), QStringLiteral("Tel"));
    add(QStringLiteral("地址"), QStringLiteral("Addr"));
    add(QStringLiteral("店号"), QStringLiteral("ShopNo"));
    m_time = flagBox(QStringLiteral("次数卡"), QStringLiteral("ChkTimeCard"), content());
    m_date = flagBox(QStringLiteral("期限卡"), QStringLiteral("ChkDateCard"), content());
    auto *row = new QHBoxLayout;
    row->addWidget(m_time);
    row->addWidget(m_date);
    row->addStretch(1);
    headForm()->addRow(row);
    add(QStringLiteral("说明"), QStringLiteral("Remark"));
    // Only a box the user changes applies the kind rules.
    connect(m_time, &QCheckBox::clicked, this, [this] { kindBoxChanged(); });
    connect(m_date, &QCheckBox::clicked, this, [this] { kindBoxChanged(); });
    setGridColumns({{QStringLiteral("VIN"), QStringLiteral("车牌号")},
                    {QStringLiteral("Model"), QStringLiteral("车型")},
                    {QStringLiteral("Driver"), QStringLiteral("驾驶员")}});
    grid()->SetReadOnly(false);
    // A new vehicle line takes the card number that stands in the head when the line is begun.
    lines()->OnNewRecord = [this](TDataSet *ds) {
        if (TField *f = ds->FindField(QStringLiteral("CardNo")))
            if (TField *h = head()->FindField(QStringLiteral("CardNo")))
                f->setAsString(h->AsString());
    };
}

// Returns null for a field without an edit, so callers check the result before they use it.
TQZDBEDIT *TFrmACardVinEdit::edit(const QString &field) const
{
    for (TQZDBEDIT *e : m_edits)
        if (sameCode(e->DataField(), field))
            return e;
    return nullptr;
}

void TFrmACardVinEdit::LoadRecord()
{
    const QString key = OpeningKey.trimmed();
    fillTable(head(), QStringLiteral("t_Card"), QStringLiteral("SELECT * FROM t_Card WHERE ") + keyIs("CardNo"), {key});
    fillTable(lines(), QStringLiteral("t_CardVin"),
              QStringLiteral("SELECT * FROM t_CardVin WHERE ") + keyIs("CardNo") + QStringLiteral(" ORDER BY ItemIndex, ID"), {key});
    // Decided by the row found, not by the key: a number that has no stored card also starts a new
    // one. It is read before the new card's values go into the head.
    const bool isNew = head()->IsEmpty();
    startEditing();
    if (isNew)
        setHead(CardHeadRules::newCard(Clock::today(), appSession().currentShopNo));
    // The card as loaded: the save writes only what the operator changes.
    m_loadedHead = isNew ? DocumentRecord() : recordOf(head());
    TField *type = head()->FindField(QStringLiteral("CardType"));
    // The type whose presets the head already holds; CardTypeExit compares with it to tell a real
    // change of type from merely leaving the field.
    m_appliedType = type ? type->AsString().trimmed() : QString();
    m_confirm->clear();
    // The number can be typed for a new card only; a stored card is found again by its number.
    if (TQZDBEDIT *no = edit(QStringLiteral("CardNo")))
        no->SetReadOnly(!isNew && !key.isEmpty());
    showKindBoxes();
    m_state->clear();
    m_state->addItems({QStringLiteral("使用"), QStringLiteral("停用")});
    const QString state = head()->FindField(QStringLiteral("State")) ? head()->FindField(QStringLiteral("State"))->AsString().trimmed()
                                                                      : QString();
    // A card in a state outside the two, such as the 已审核 that Audit sets, gets its own entry.
    // Without it setCurrentText would find no match and the box would go on showing 使用, its first
    // entry.
    if (!state.isEmpty() && m_state->findText(state) < 0)
        m_state->addItem(state);
    m_state->setCurrentText(state);
}

void TFrmACardVinEdit::setHead(const DocumentRecord &values)
{
    for (const auto &f : values.fields()) {
        QVariant v = f.second;
        // Amounts go into the field as text, because a Money inside a QVariant is a type of this
        // program and not a plain value.
        if (v.metaType() == QMetaType::fromType<Money>())
            v = v.value<Money>().toString();
        setField(head(), f.first, v);
    }
}

void TFrmACardVinEdit::showKindBoxes()
{
    // setChecked does not emit clicked, so showing the stored flags here does not run the kind
    // rules.
    m_time->setChecked(flagOf(head(), QStringLiteral("IsTimeCard")));
    m_date->setChecked(flagOf(head(), QStringLiteral("IsDateCard")));
}

// Writes both flags into the head, then lets the kind rules work out the fields that depend on
// them from 预收金额, the type's preset and today's date.
void TFrmACardVinEdit::kindBoxChanged()
{
    if (loading())
        return;
    try {
        setField(head(), QStringLiteral("IsTimeCard"), m_time->isChecked() ? 1 : 0);
        setField(head(), QStringLiteral("IsDateCard"), m_date->isChecked() ? 1 : 0);
        TField *first = head()->FindField(QStringLiteral("FirstSum"));
        TField *type = head()->FindField(QStringLiteral("CardType"));
        // The preset may be empty when the type is blank or not stored; it is passed on as it is
        // and the rules take it that way.
        const auto preset = CardTypeStore(AccountDatabase()).preset(type ? type->AsString() : QString());
        setHead(CardHeadRules::kindApplied(m_time->isChecked(), m_date->isChecked(),
                                           first ? Money::fromVariant(first->Value()) : Money(), preset, Clock::today()));
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

// Applies the presets of the type in the head. It runs after the type edit loses the focus and
// after a pick. On a new card every run applies them; on a stored card of type A, leaving the
// field unchanged does nothing, a change to B applies B, and a change back to A applies A again.
void TFrmACardVinEdit::CardTypeExit()
{
    TField *type = head()->FindField(QStringLiteral("CardType"));
    if (!type)
        return;
    const QString name = type->AsString().trimmed();
    // A stored card keeps its presets until its type really changes.
    if (!OpeningKey.trimmed().isEmpty() && sameCode(name, m_appliedType))
        return;
    try {
        const auto preset = CardTypeStore(AccountDatabase()).preset(name);
        // An unknown type changes nothing: the head keeps its values, and m_appliedType still
        // names the last type applied.
        if (!preset)
            return;
        setHead(CardHeadRules::typeApplied(*preset, Clock::today()));
        m_appliedType = name;
        // The presets may change the two flags in the head, and the boxes do not follow the fields
        // by themselves.
        showKindBoxes();
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

void TFrmACardVinEdit::PickCardType()
{
    if (viewing())
        return;
    // The lookup writes its choice into the field, so the head has to be in edit state before it
    // opens.
    if (!isEditState(head()->State()))
        head()->Edit();
    ShowFieldLookup(head()->FindField(QStringLiteral("CardType")));
    // A choice made by the button does not come from leaving the type edit, so the presets are
    // applied from here.
    CardTypeExit();
}

void TFrmACardVinEdit::pickLine()
{
    if (viewing())
        return;
    ShowFieldLookup(grid()->SelectedField());
}

void TFrmACardVinEdit::PickClient()
{
    if (viewing())
        return;
    if (!isEditState(head()->State()))
        head()->Edit();
    TField *number = head()->FindField(QStringLiteral("CardNo"));
    // Kept because the pick may overwrite the number; it is needed afterwards to choose between
    // the two, and to restore it on failure.
    const QString held = number ? number->AsString() : QString();
    {
        // The picker copies the customer's recorded card number into 卡号;
        // which number stays is decided once the pick is over.
        m_pickingCustomer = true;
        // While the flag is set, headText takes a card number without its duplicate check, which
        // would otherwise show a message and blank the field during the pick. The guard clears the
        // flag even when the pick throws, so later typing is checked again.
        const auto picked = qScopeGuard([this] { m_pickingCustomer = false; });
        SelectClient(head(), this);
    }
    if (!number)
        return;
    try {
        number->setAsString(CardStore(AccountDatabase()).numberAfterCustomerPick(held, number->AsString(), OpeningKey));
    } catch (const std::exception &e) {
        // When the choice fails, the number from before the pick returns, so a picked number that
        // was not checked does not stay in the field.
        number->setAsString(held);
        showDataError(e);
    }
}

bool TFrmACardVinEdit::eventFilter(QObject *watched, QEvent *event)
{
    TQZDBEDIT *type = edit(QStringLiteral("CardType"));
    // A filter sees the event before the edit does, so the typed type may not be in the field yet.
    // The zero timer runs the presets after the edit has finished.
    if (watched == type && event->type() == QEvent::FocusOut)
        QTimer::singleShot(0, this, [this] { CardTypeExit(); });
    if (watched == edit(QStringLiteral("CCode")) && event->type() == QEvent::MouseButtonDblClick)
        PickClient();
    // Both events are passed on, so the edits still do their own work with them.
    return THeadLinesEditor::eventFilter(watched, event);
}

void TFrmACardVinEdit::headText(TField *field, const QString &text)
{
    const QString name = field->FieldName();
    field->setAsString(text);
    try {
        Database &db = AccountDatabase();
        if (sameCode(name, QStringLiteral("CardNo"))) {
            // A number held by another card is refused by blanking the field; the card being
            // edited does not count as another one.
            if (!m_pickingCustomer && CardStore(db).isOtherStored(text, OpeningKey)) {
                info(QStringLiteral("此卡号已存在!"));
                field->setAsString(QString());
            }
        } else if (sameCode(name, QStringLiteral("CCode"))) {
            TField *cname = head()->FindField(QStringLiteral("CName"));
            const QString code = text.trimmed();
            bool found = false;
            // A stored code brings its customer's name, an unknown code blanks both fields, and an
            // empty code blanks the name without a query.
            const QVariant n = code.isEmpty() ? QVariant()
                                              : db.scalar(QStringLiteral("SELECT CName FROM t_Client WHERE ") + keyIs("CCode"),
                                                          {code}, &found);
            if (!found && !code.isEmpty())
                field->setAsString(QString());
            if (cname)
                cname->setAsString(found ? n.toString() : QString());
        }
    } catch (const std::exception &e) {
        showDataError(e);
    }
}

bool TFrmACardVinEdit::SaveRecord()
{
    Database &db = AccountDatabase();
    try {
        postPending(head());
        postPending(lines());
        // Gathers all that the store needs for its checks: the key and head as opened, the head
        // and vehicles as they stand now, the repeated password and the current shop.
        CardEdit e;
        e.openingNo = OpeningKey;
        e.head = recordOf(head());
        e.vehicles = rowsOf(lines());
        e.loadedHead = m_loadedHead;
        e.confirmPassword = m_confirm->text();
        e.shopNo = appSession().currentShopNo;
        runUnit(db, [&](Transaction &tx) { CardStore(db).save(tx, e); });
    } catch (const RowChangedElsewhere &err) {
        // Handled apart from the other refusals: here the typed changes give way to the stored
        // card, while after the others they stay for correction.
        info(err.message());
        Load(); // the card as stored now
        return false;
    } catch (const CustomerError &err) {
        info(err.message());
        head()->Edit();
        // The refusal is recognised by its text, so this literal must match the store's message
        // exactly or the focus stays where it is.
        if (err.message() == QStringLiteral("此卡号已存在,请重新录入!"))
            if (TQZDBEDIT *no = edit(QStringLiteral("CardNo")))
                no->setFocus();
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        head()->Edit();
        return false;
    }
    // A stored card is shown as stored now (its codes trimmed, 卡余额 with
    // what other counters booked): the next save here is checked against it.
    if (!OpeningKey.trimmed().isEmpty())
        Load();
    return true;
}

// Sets the state and saves through the normal way out, so the usual checks apply and other edits
// not yet saved are stored along with it. Without the right nothing changes.
void TFrmACardVinEdit::Audit()
{
    if (!CheckShellRight(QStringLiteral("会员卡"), QStringLiteral("审核")))
        return;
    setField(head(), QStringLiteral("State"), QStringLiteral("已审核"));
    SaveExitClick();
}

// ------------------------------------------------------- gifted counts

TFrmACardTimeEdit::TFrmACardTimeEdit(QWidget *parent) : THeadLinesEditor(QStringLiteral("会员卡赠送"), parent)
{
    setObjectName(QStringLiteral("FrmACardTimeEdit"));
    // The dialog works on the counts of one existing card, so there is no next record to start.
    BtnSaveAdd()->hide();
    const QList<QPair<QString, QString>> fields = {
        {"BillDate", "发卡日期"}, {"CardNo", "卡号"},       {"CCode", "客户编号"},  {"CName", "客户名称"},
        {"IDCard", "身份证号"},   {"Tel", "电话"},          {"Addr", "地址"},       {"CardType", "卡类型"},
        {"BeginDate", "开始日期"}, {"EndDate", "结束日期"}, {"Amount", "金额"},     {"CZhe", "产品折扣(折)"},
        {"XZhe", "项目折扣(折)"}, {"State", "状态"},        {"ShopNo", "店号"}};
    // The head is for reading only; SaveRecord takes the card's number and ID from it and writes
    // the lines alone.
    for (const auto &f : fields)
        addFieldRow(headForm(), f.second, headSource(), f.first)->SetReadOnly(true);
    setGridColumns({{QStringLiteral("SItemCode"), QStringLiteral("项目编码")},
                    {QStringLiteral("SItemName"), QStringLiteral("项目名称")},
                    {QStringLiteral("SZTime"), QStringLiteral("赠送次数")},
                    {QStringLiteral("STime"), QStringLiteral("剩余次数")},
                    {QStringLiteral("SYTime"), QStringLiteral("已用次数")}});
    grid()->SetReadOnly(false);
    lines()->OnNewRecord = [this](TDataSet *ds) {
        if (TField *f = ds->FindField(QStringLiteral("CardNo")))
            if (TField *h = head()->FindField(QStringLiteral("CardNo")))
                f->setAsString(h->AsString());
    };
}

void TFrmACardTimeEdit::setGridOnly()
{
    setViewing(true);
    // Enabled after setViewing, so that the grid can still be scrolled and selected in; its
    // read-only setting below keeps the counts from being changed.
    content()->setEnabled(true);
    // Items without a widget are nested layouts and are passed over.
    for (int i = 0; i < headForm()->count(); ++i)
        if (QWidget *w = headForm()->itemAt(i)->widget())
            w->hide();
    BtnSaveExit()->hide();
    BtnCancel()->hide();
    BtnPrint()->hide();
    grid()->SetReadOnly(true);
}

void TFrmACardTimeEdit::LoadRecord()
{
    const QString key = OpeningKey.trimmed();
    fillTable(head(), QStringLiteral("t_Card"), QStringLiteral("SELECT * FROM t_Card WHERE ") + keyIs("CardNo"), {key});
    fillTable(lines(), QStringLiteral("t_CardTime"),
              QStringLiteral("SELECT * FROM t_CardTime WHERE ") + keyIs("CardNo") + QStringLiteral(" ORDER BY ItemIndex, ID"), {key});
    // The counts as read, kept apart from the rows in the grid. The save gets both, so the stored
    // counts can be compared with what the operator started from.
    m_loaded = key.isEmpty() ? QList<GiftedLine>{} : CardTimeStore(AccountDatabase()).load(key);
    startEditing();
}

void TFrmACardTimeEdit::lineText(TField *field, const QString &text)
{
    takeServiceItem(field, text);
}

void TFrmACardTimeEdit::pickLine()
{
    if (viewing())
        return;
    TField *f = grid()->SelectedField();
    PickServiceItems(lines(), f ? f->AsString() : QString(), this);
}

bool TFrmACardTimeEdit::SaveRecord()
{
    Database &db = AccountDatabase();
    try {
        postPending(lines());
        QList<GiftedLine> edited;
        for (lines()->First(); !lines()->Eof(); lines()->Next()) {
            // Reads a count as a whole number; a missing column, an empty cell or a text such as
            // "2.5" gives 0.
            const auto count = [this](const char *name) {
                TField *f = lines()->FindField(QString::fromLatin1(name));
                return f ? f->AsString().trimmed().toInt() : 0;
            };
            TField *code = lines()->FindField(QStringLiteral("SItemCode"));
            TField *name = lines()->FindField(QStringLiteral("SItemName"));
            // The values are given by position: code, name, gifted, remaining, used. The order
            // must match the members of GiftedLine.
            edited.append({code ? code->AsString() : QString(), name ? name->AsString() : QString(), count("SZTime"),
                           count("STime"), count("SYTime")});
        }
        TField *no = head()->FindField(QStringLiteral("CardNo"));
        const QString cardNo = no ? no->AsString() : QString();
        // The counts of the card read, not of one issued under its number since.
        TField *id = head()->FindField(QStringLiteral("ID"));
        // Stays an empty value when the head has no ID, for instance because no card was loaded.
        const QVariant cardId = id && !id->IsNull() ? id->Value() : QVariant();
        runUnit(db, [&](Transaction &tx) { CardTimeStore(db).save(tx, cardNo, m_loaded, edited, cardId); });
    } catch (const RowChangedElsewhere &e) {
        info(e.message());
        Load(); // the counts as stored now
        return false;
    } catch (const CustomerError &e) {
        info(e.message());
        return false;
    } catch (const ValueRefused &e) {
        // A name too long for its column, or one with a NUL: it says which.
        info(e.message());
        return false;
    } catch (const std::exception &e) {
        showMessage(QString(), saveFailureText(e, kSaveFailed), MsgKind::Error, MsgOk);
        return false;
    }
    return true;
}

// Key and viewing mode are set before exec, so they are in place when the editor loads. True means
// the dialog was accepted, so a caller can use it to decide whether to refresh.
bool EditCard(const QString &cardNo, bool viewing, QWidget *owner)
{
    TFrmACardVinEdit editor(owner);
    editor.OpeningKey = cardNo;
    editor.setViewing(viewing);
    return editor.exec() == QDialog::Accepted;
}

// Works like EditCard, on the gifted counts of the card; the number should be a stored one, since
// this editor does not issue cards.
bool EditCardTimes(const QString &cardNo, bool viewing, QWidget *owner)
{
    TFrmACardTimeEdit editor(owner);
    editor.OpeningKey = cardNo;
    editor.setViewing(viewing);
    return editor.exec() == QDialog::Accepted;
}

} // namespace qz
