/*
 * Holds one bill in three memory tables, the head, the service lines and the material lines, and
 * keeps its amounts in step while it is edited. LoadBill() builds and fills the tables and binds
 * the rules; startNewBill() relies on tables built that way. Typed text arrives in the OnSetText
 * handlers, which store it, look up codes and set dependent fields; posting or deleting a line
 * then recomputes the head's sums. m_loading silences rules and totals while code fills records
 * itself. The SQL issued here only reads: bill() hands a copy over for saving, and saved() takes
 * the resulting number and id back.
 */
#include "app/front/SettlementBillModel.h"

#include "app/documents/TableShape.h"
#include "app/front/QuickBillService.h"
#include "platform/CodeRule.h"
#include "platform/Clock.h"
#include "platform/ColumnCaptions.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/Field.h"
#include "platform/MessageService.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace qz {

namespace {

const QString kPaid = QStringLiteral("客付");
const QString kGifted = QStringLiteral("赠送");

bool is(const TField *f, const char *name)
{
    return sameCode(f->FieldName(), QString::fromLatin1(name));
}

// Decides which typed values are trimmed before they are stored and which head fields may take a
// vehicle's text.
bool isTextField(const TField *f)
{
    return f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftWideString ||
           f->DataType() == TFieldType::ftMemo;
}

// 折 (8 = 80 %) as the fraction a line keeps.
Money fractionOf(Money zhe)
{
    // 8 gives 0.8 and 9.5 gives 0.95. A 折 of 0 gives 0, which would wipe out an amount, so the
    // head's totals test for zero first and take it as no discount.
    return zhe.div(Money::fromUnits(10));
}

// The parts that add up to TotalAmount; typing into one of them refreshes the total. STimesAmount
// and SPartsAmount stay out because they are the sums before the discount and would count labour
// and parts twice.
const QStringList kAmountFields{"PartsAmount", "TimesAmount", "tcAmount", "nsAmount", "otherAmount", "TaxAmount",
                                "ManaAmount"};

} // namespace

// The memory tables are children of the model, so Qt deletes them with it. They have no columns
// yet: these come from the database on the first LoadBill().
SettlementBillModel::SettlementBillModel(Database &db, BillEntryUi &ui, BillEntryOptions options, QObject *parent)
    : QObject(parent), m_db(db), m_ui(ui), m_options(std::move(options)), m_head(new TQzMemTable(this)),
      m_services(new TQzMemTable(this)), m_materials(new TQzMemTable(this))
{
    m_head->setObjectName(QStringLiteral("tblHead"));
    m_services->setObjectName(QStringLiteral("tblDetail1"));
    m_materials->setObjectName(QStringLiteral("TblDetail2"));
    WorkDate = QDateTime(Clock::today(), QTime(0, 0));
}

SettlementBillModel::~SettlementBillModel() = default;

// Works on a copy and returns it, so options not named here, such as shopNo, keep what the caller
// gave.
BillEntryOptions BillEntryOptions::quick(BillEntryOptions o)
{
    o.quickSet = true;
    o.workDiscountOnTotal = true;
    return o;
}

BillEntryOptions BillEntryOptions::special(BillEntryOptions o)
{
    o.headTable = QStringLiteral("t_RctOtherMst");
    o.serviceTable = QStringLiteral("t_RctOtherDlt");
    o.materialTable = QStringLiteral("t_RctOtherDlt2");
    // Without cards, cardRule() clears a typed card number and vehicleRule() stops before it looks
    // for the vehicle's card. With cardGifts off, a service line's PayType is priced from the item
    // master and the line's own discount, not from the gifts left on a card.
    o.takesCard = false;
    o.cardGifts = false;
    o.newBillSettled = false;
    o.presetPlate = false;
    o.createsFromCustomerCode = true;
    // Its cost is always computed and stored.
    o.costRight = true;
    return o;
}

// The memory table's definitions from the table's own columns: text keeps
// its declared size, amounts are exact (BCD), yes/no and counts whole numbers.
void SettlementBillModel::buildTable(TQzMemTable *table, const QString &sqlTable, bool printFields)
{
    // An open table already has its columns, so a reload only refills it.
    if (table->Active())
        return;
    const TableShape &shape = TableShape::of(m_db, sqlTable);
    const ColumnLimits &limits = ColumnLimits::of(m_db, sqlTable);
    TFieldDefs &defs = table->FieldDefs();
    defs.Clear();
    for (const ColumnShape &c : shape.columns()) {
        switch (c.kind) {
        case ColumnShape::Kind::Text: {
            const ColumnLimit *l = limits.column(c.name);
            // Text without a known length gets 255, as do the column kinds not handled above the
            // default case.
            defs.Add(c.name, TFieldType::ftString, l && l->maxLength > 0 ? l->maxLength : 255);
            break;
        }
        case ColumnShape::Kind::Number:
            defs.Add(c.name, TFieldType::ftBCD, 4);
            break;
        case ColumnShape::Kind::Integer:
            defs.Add(c.name, TFieldType::ftInteger);
            break;
        case ColumnShape::Kind::DateTime:
            defs.Add(c.name, TFieldType::ftDateTime);
            break;
        default:
            defs.Add(c.name, TFieldType::ftString, 255);
        }
    }
    // Extra head fields on top of the table's own columns. fillBillPrintFields() fetches them by
    // name and relies on their being there; the numbers are the most characters each one takes.
    if (printFields) {
        const QList<QPair<const char *, int>> print{{"B1", 1}, {"B2", 2}, {"B3", 2}, {"B4", 3},
                                                    {"D1", 1}, {"D2", 2}, {"D3", 2}};
        for (const auto &p : print)
            defs.Add(QString::fromLatin1(p.first), TFieldType::ftString, p.second);
    }
    table->CreateTable();
    table->Open();
    // The rules must be able to write any field. The display format changes only what is shown:
    // the value keeps the decimals it was computed with.
    for (TField *f : table->Fields()) {
        f->setReadOnly(false);
        if (f->DataType() == TFieldType::ftBCD)
            f->setDisplayFormat(QStringLiteral("0.00"));
    }
}

void SettlementBillModel::fillTable(TQzMemTable *table, const QString &sqlTable, bool head)
{
    buildTable(table, sqlTable, head);
    table->EmptyTable();
    // Reset before the early return, so that a new bill, or one whose row is not found, does not
    // keep the id of the bill opened before it.
    if (head)
        m_headId = 0;
    if (OldBillNo.trimmed().isEmpty())
        return;
    // Lines with the same ItemIndex are put in order by their ID, so a bill opens with its lines
    // in the same order each time.
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1 WHERE BillNo = ?%2")
                         .arg(TableShape::of(m_db, sqlTable).table(),
                              head ? QString() : QStringLiteral(" ORDER BY ItemIndex, ID")));
    // With this policy Qt hands numbers over as text instead of as a double, so Money gets the
    // exact decimals. It must be set before exec() to apply to this result.
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({OldBillNo.trimmed()});
    // The earlier value is put back at the end rather than false, because LoadBill() has the flag
    // set already and needs it to stay so across all three tables. While it is set, Post() adds up
    // no totals.
    const bool wasLoading = m_loading;
    m_loading = true;
    while (q.next()) {
        const QSqlRecord r = q.raw().record();
        table->Append();
        for (int i = 0; i < r.count(); ++i)
            if (TField *f = table->FindField(r.fieldName(i))) {
                const QVariant v = q.value(i);
                if (v.isNull())
                    continue;
                if (f->DataType() == TFieldType::ftBCD)
                    f->setAsCurrency(Money::fromVariant(v));
                else
                    f->setValue(v);
            }
        if (head)
            m_headId = q.value(QStringLiteral("ID")).toLongLong();
        table->Post();
    }
    q.raw().finish();
    m_loading = wasLoading;
}

void SettlementBillModel::bindRules()
{
    // Bound after the tables are filled, because the fields exist only from then on. A reload
    // assigns the handlers again, which replaces them, so no rule runs twice.
    for (TField *f : m_head->Fields())
        f->OnSetText = [this](TField *field, const QString &text) { HeadFieldSetText(field, text); };
    for (TField *f : m_services->Fields())
        f->OnSetText = [this](TField *field, const QString &text) { ItemFieldSetText(field, text); };
    for (TField *f : m_materials->Fields())
        f->OnSetText = [this](TField *field, const QString &text) { MaterialFieldSetText(field, text); };
    m_head->OnNewRecord = [this](TDataSet *) { newHeadRecord(); };
    m_services->OnNewRecord = [this](TDataSet *d) { newLine(d, true); };
    m_materials->OnNewRecord = [this](TDataSet *d) { newLine(d, false); };
    // Deleting needs the totals as much as posting does, since the removed line's amount has to
    // leave the head's sum.
    m_services->AfterPost = m_services->AfterDelete = [this](TDataSet *) { serviceTotals(); };
    m_materials->AfterPost = m_materials->AfterDelete = [this](TDataSet *) { materialTotals(); };
}

void SettlementBillModel::LoadBill()
{
    CardWorkDiscount = CardMaterialDiscount = Money();
    m_loading = true;
    // An open edit is dropped, not posted: its record is about to be replaced, and unsaved typing
    // goes with it.
    for (TQzMemTable *t : {m_head, m_services, m_materials})
        if (t->Active() && isEditState(t->State()))
            t->Cancel();
    fillTable(m_head, m_options.headTable, true);
    fillTable(m_services, m_options.serviceTable, false);
    fillTable(m_materials, m_options.materialTable, false);
    bindRules();
    // text() reads the current record, so the cursor has to stand on the first line. That line's
    // warehouse is taken for the whole bill; without material lines there is none.
    m_materials->First();
    storageNo = m_materials->IsEmpty() ? QString() : text(m_materials, "StorageNo");
    storageName = m_materials->IsEmpty() ? QString() : text(m_materials, "StorageName");
    m_loading = false;
    // The head is left in edit state either way. With no stored row, Append() fires
    // newHeadRecord(), which gives the bill a number and its defaults.
    if (m_head->IsEmpty())
        m_head->Append();
    else
        m_head->Edit();
    // A stored quick bill whose 折后价 is not what its set and discount give
    // had its price typed: it stays the bill's total until it is recomputed.
    const Money zhe = money(m_head, "XZhe");
    // For example, STimesAmount 200 with XZhe 8 should give 160. A stored TimesAmount of 150
    // differs, so it counts as typed.
    const Money fromSet = money(m_head, "STimesAmount");
    m_priceTyped = m_options.quickSet && !OldBillNo.trimmed().isEmpty() &&
                   money(m_head, "TimesAmount") != (zhe > Money() ? fromSet.mul(fractionOf(zhe)) : fromSet);
    // The stored amounts are priced with the stored discounts.
    m_labourZhePriced = zhe;
    // leaveDiscount() compares against these two. If they were not set here, merely passing
    // through an unchanged discount would reprice the bill and lose a typed price.
    m_materialZhePriced = money(m_head, "CZhe");
    // Only the material side is added up again on opening, which also sets the management fee and
    // the total. Calling serviceTotals() here as well would overwrite a typed TimesAmount.
    materialTotals();
}

void SettlementBillModel::ReloadBill()
{
    LoadBill();
}

// Expects the tables to be open, so LoadBill() has to have run once. Clearing OldBillNo makes
// bill() report no opened row, and the final Append() fires newHeadRecord(). The warehouse in
// storageNo and storageName is kept for the next bill.
void SettlementBillModel::startNewBill()
{
    OldBillNo.clear();
    m_loading = true;
    for (TQzMemTable *t : {m_head, m_services, m_materials}) {
        if (isEditState(t->State()))
            t->Cancel();
        t->EmptyTable();
    }
    m_headId = 0;
    m_priceTyped = false;
    m_labourZhePriced = m_materialZhePriced = Money();
    CardWorkDiscount = CardMaterialDiscount = Money();
    m_loading = false;
    m_head->Append();
}

// Runs on each Append() to the head, including the one ensureEdit() does on an empty table. The
// flag keeps the head's rules quiet while the defaults go in and is then put back to what it was.
void SettlementBillModel::newHeadRecord()
{
    const bool wasLoading = m_loading;
    m_loading = true;
    m_head->FieldByName(QStringLiteral("BillNo"))->setAsString(newBillNo());
    m_head->FieldByName(QStringLiteral("VIN"))->setAsString(m_options.platePrefix);
    setMoney(m_head, QStringLiteral("Received"), Money());
    m_head->FieldByName(QStringLiteral("BillDate"))->setValue(QDateTime(WorkDate.date(), QTime(0, 0)));
    m_head->FieldByName(QStringLiteral("INtime"))->setValue(QDateTime(WorkDate.date(), QTime(0, 0)));
    m_head->FieldByName(QStringLiteral("MileageUnit"))->setAsString(QStringLiteral("公里"));
    m_head->FieldByName(QStringLiteral("IsSettle"))->setValue(m_options.newBillSettled ? 1 : 0);
    m_head->FieldByName(QStringLiteral("ShopNo"))->setAsString(m_options.shopNo);
    // Looked up with FindField because not each head table has this column; the fields above are
    // expected to exist.
    if (TField *f = m_head->FindField(QStringLiteral("FwType")))
        f->setAsString(m_options.serviceKind);
    m_loading = wasLoading;
    m_ui.focusField(QStringLiteral("ReBillNo"));
}

// Fills a line before the user types into it. The discount is a fraction: a card with 折 8 gives
// 0.8. Without a card discount it is 0, which the line rules read as full price, not as free.
void SettlementBillModel::newLine(TDataSet *line, bool service)
{
    line->FieldByName(QStringLiteral("BillNo"))->setAsString(text(m_head, "BillNo"));
    line->FieldByName(QStringLiteral("PayType"))->setAsString(kPaid);
    const Money zhe = service ? CardWorkDiscount : CardMaterialDiscount;
    setMoney(line, QStringLiteral("discount"), fractionOf(zhe));
    if (TField *f = line->FindField(QStringLiteral("ShopNo")))
        f->setAsString(m_options.shopNo);
}

// A missing field reads as empty, and money() below gives zero for a missing or null one. This
// lets the same rules serve head and line tables whose columns differ.
QString SettlementBillModel::text(TDataSet *table, const QString &field) const
{
    TField *f = table->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

Money SettlementBillModel::money(TDataSet *table, const QString &field) const
{
    TField *f = table->FindField(field);
    return f && !f->IsNull() ? f->AsCurrency() : Money();
}

// The setters need a record in edit state. An empty table gets a new record instead, so a total
// computed before there is a head still has somewhere to go.
void SettlementBillModel::ensureEdit(TDataSet *table)
{
    if (!isEditState(table->State()))
        table->IsEmpty() ? table->Append() : table->Edit();
}

// A field the table does not have is passed over without an error, so check the spelling of a new
// name with care.
void SettlementBillModel::setMoney(TDataSet *table, const QString &field, Money value)
{
    if (TField *f = table->FindField(field))
        f->setAsCurrency(value);
}

// Returns the first row, or a record without names when there is none, which callers test with
// names().isEmpty(). Passing `rows` makes it read on to the end for the count; otherwise it stops
// after one row.
DocumentRecord SettlementBillModel::rowOf(const QString &sql, const QVariantList &values, int *rows)
{
    SqlQuery q(m_db, sql);
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(values);
    DocumentRecord out;
    int n = 0;
    while (q.next()) {
        if (n++ == 0) {
            const QSqlRecord r = q.raw().record();
            for (int i = 0; i < r.count(); ++i)
                out.set(r.fieldName(i), q.value(i));
        }
        if (!rows)
            break;
    }
    q.raw().finish();
    if (rows)
        *rows = n;
    return out;
}

// ---- head

void SettlementBillModel::totalOfHead()
{
    Money total;
    for (const QString &f : kAmountFields)
        total += money(m_head, f);
    setMoney(m_head, QStringLiteral("TotalAmount"), total);
}

void SettlementBillModel::HeadFieldSetText(TField *field, const QString &typed)
{
    // setAsString() stores the text without coming back through OnSetText; otherwise this handler
    // would call itself without end. Code that wants the rules to run uses setText() instead, as
    // addPackage() does.
    field->setAsString(typed);
    if (m_loading)
        return;
    const QString value = typed.trimmed();
    const Dialect &d = m_db.dialect();
    if (std::any_of(kAmountFields.begin(), kAmountFields.end(), [&](const QString &n) { return sameCode(n, field->FieldName()); })) {
        // The quick bill's 折后价 typed: the bill's total is the operator's.
        if (m_options.quickSet && is(field, "TimesAmount"))
            m_priceTyped = true;
        totalOfHead();
    } else if (is(field, "XZhe") || is(field, "CZhe")) {
        // The typed discount reaches the field when its edit is left (or
        // the save takes the edit's text): the totals follow it there.
        leaveDiscount(is(field, "XZhe"));
    } else if (is(field, "ReBillNo")) {
        if (value.isEmpty())
            return;
        // The bill's own stored row is not another bill with that number.
        bool found = false;
        m_db.scalar(QStringLiteral("SELECT 1 FROM %1 WHERE %2 AND ID <> ?")
                        .arg(TableShape::of(m_db, m_options.headTable).table(),
                             d.equalsNoCase(QStringLiteral("ReBillNo"), QStringLiteral("?"))),
                    {value, m_headId}, &found);
        // This only tells the user; the number stays in the field.
        if (found)
            showMessage(QString(), QStringLiteral("手工单号已存在,请修改!"));
    } else if (is(field, "CardNo")) {
        if (!value.isEmpty())
            cardRule(value);
    } else if (is(field, "CCode") || is(field, "VIN")) {
        if (!value.isEmpty())
            vehicleRule(field->FieldName(), value);
    }
}

// Takes the card off the bill but recomputes nothing, so amounts already priced stay. The quick
// bill gets its head discount from the card and therefore loses it here; other bills keep their
// XZhe.
void SettlementBillModel::clearCard()
{
    if (TField *f = m_head->FindField(QStringLiteral("CardNo")))
        f->setAsString(QString());
    if (m_options.quickSet)
        setMoney(m_head, QStringLiteral("XZhe"), Money());
    CardWorkDiscount = CardMaterialDiscount = Money();
}

void SettlementBillModel::cardRule(const QString &cardNo)
{
    if (!m_options.takesCard) {
        clearCard();
        return;
    }
    const Dialect &d = m_db.dialect();
    const DocumentRecord card =
        rowOf(QStringLiteral("SELECT CardNo, CCode, CName, State, PassWord, XZhe, CZhe, Amount, CardType, IsTimeCard, "
                             "IsDateCard FROM t_Card "
                             "WHERE %1")
                  .arg(d.equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?"))),
              {cardNo.trimmed()});
    // An unknown card number is dropped without a message.
    if (card.names().isEmpty()) {
        clearCard();
        return;
    }
    const QString state = card.text(QStringLiteral("State"));
    if (state == QStringLiteral("停用")) {
        showMessage(QString(), QStringLiteral("对不起,此卡已经停用!"));
        clearCard();
        return;
    }
    // Any state other than 使用 is dropped as well; only 停用 is explained to the user.
    if (state != QStringLiteral("使用")) {
        clearCard();
        return;
    }
    // Asked before anything of the card reaches the head, so a refused password leaves neither its
    // customer nor its discount behind.
    if (!card.text(QStringLiteral("PassWord")).isEmpty() || !card.valueIfSet(QStringLiteral("PassWord")).toString().isEmpty()) {
        if (!m_ui.askCardPassword(card.text(QStringLiteral("CardNo")))) {
            clearCard();
            m_ui.focusField(QStringLiteral("CardNo"));
            return;
        }
    }
    ensureEdit(m_head);
    // Replaces the typed number with the stored spelling, since the look-up ignored case.
    m_head->FieldByName(QStringLiteral("CardNo"))->setAsString(card.text(QStringLiteral("CardNo")));
    m_head->FieldByName(QStringLiteral("CCode"))->setAsString(card.text(QStringLiteral("CCode")));
    m_head->FieldByName(QStringLiteral("CName"))->setAsString(card.text(QStringLiteral("CName")));
    const Money xzhe = card.money(QStringLiteral("XZhe"));
    const Money czhe = card.money(QStringLiteral("CZhe"));
    if (m_options.quickSet) {
        // recalcItemTotals() reads the card number and the discount from the head and asks
        // giftMode(), so all of these have to be settled before it runs.
        setMoney(m_head, QStringLiteral("XZhe"), xzhe);
        setMoney(m_head, QStringLiteral("CardSum"), card.money(QStringLiteral("Amount")));
        m_head->FieldByName(QStringLiteral("CardType"))->setAsString(card.text(QStringLiteral("CardType")));
        if ((card.valueIfSet(QStringLiteral("IsTimeCard")).toInt() != 0 ||
             card.valueIfSet(QStringLiteral("IsDateCard")).toInt() != 0) &&
            m_options.tickGiftMode)
            m_options.tickGiftMode();
        recalcItemTotals();
        return;
    }
    // The labour discount works in one of two places. On the total, the lines keep their amounts
    // and leaveDiscount() prices the head; otherwise each line is priced and CardWorkDiscount is
    // kept for lines added later.
    if (m_options.workDiscountOnTotal) {
        // The card's discount shown on the head is the one the totals take.
        setMoney(m_head, QStringLiteral("XZhe"), xzhe);
        leaveDiscount(true);
    } else {
        CardWorkDiscount = xzhe;
        const bool was = m_loading;
        // Each Post() below would add up the bill again. The flag holds that back, and
        // serviceTotals() then runs once after it is restored. A line with TimePrice 200 and a
        // card at 折 8 becomes 160.
        m_loading = true;
        for (m_services->First(); !m_services->Eof(); m_services->Next()) {
            m_services->Edit();
            setMoney(m_services, QStringLiteral("discount"), fractionOf(xzhe));
            setMoney(m_services, QStringLiteral("TimeAmount"), money(m_services, "TimePrice").mul(fractionOf(xzhe)));
            m_services->Post();
        }
        m_loading = was;
        serviceTotals();
    }
    if (m_options.materialDiscountOnTotal) {
        setMoney(m_head, QStringLiteral("CZhe"), czhe);
        leaveDiscount(false);
    } else {
        // The same choice for materials, with its own option. Three pieces at 50 with a card at 折
        // 9 give 3 x 50 x 0.9 = 135.
        CardMaterialDiscount = czhe;
        const bool was = m_loading;
        m_loading = true;
        for (m_materials->First(); !m_materials->Eof(); m_materials->Next()) {
            m_materials->Edit();
            setMoney(m_materials, QStringLiteral("discount"), fractionOf(czhe));
            setMoney(m_materials, QStringLiteral("Amount"),
                     money(m_materials, "Qty").mul(money(m_materials, "Price")).mul(fractionOf(czhe)));
            m_materials->Post();
        }
        m_loading = was;
        materialTotals();
    }
    setMoney(m_head, QStringLiteral("CardSum"), card.money(QStringLiteral("Amount")));
    m_head->FieldByName(QStringLiteral("CardType"))->setAsString(card.text(QStringLiteral("CardType")));
}

void SettlementBillModel::vehicleRule(const QString &field, const QString &value)
{
    const Dialect &d = m_db.dialect();
    const bool byPlate = sameCode(field, QStringLiteral("VIN"));
    int rows = 0;
    // The count picks the path: one vehicle is copied to the head, none leads to the offer to
    // create one, and several let the user choose.
    const DocumentRecord vehicle =
        rowOf(QStringLiteral("SELECT * FROM tVehicle WHERE %1")
                  .arg(d.equalsNoCase(byPlate ? QStringLiteral("VIN") : QStringLiteral("CCode"), QStringLiteral("?"))),
              {value}, &rows);
    ensureEdit(m_head);
    if (rows == 1) {
        // ClientType only where the head has it (the special bill's).
        for (const char *name : {"Model", "EngineNo", "MileageUnit", "CCode", "LinkMen", "Tel", "MarkNo", "HTel",
                                 "CName", "VIN", "ClientType"}) {
            TField *f = m_head->FindField(QString::fromLatin1(name));
            // Only text fields are copied here, and the vehicle's text replaces what was typed,
            // empty or not.
            if (f && isTextField(f))
                f->setAsString(vehicle.text(QString::fromLatin1(name)));
        }
        if (!m_options.takesCard)
            return;
        // Uses the plate now on the head, so the card is found even when the vehicle was looked up
        // by its customer code.
        const DocumentRecord card = rowOf(QStringLiteral("SELECT CardNo, Amount, CardType FROM V_CardVin WHERE %1")
                                              .arg(d.equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?"))),
                                          {text(m_head, "VIN")});
        m_head->FieldByName(QStringLiteral("CardNo"))->setAsString(card.text(QStringLiteral("CardNo")));
        setMoney(m_head, QStringLiteral("CardSum"), card.money(QStringLiteral("Amount")));
        m_head->FieldByName(QStringLiteral("CardType"))->setAsString(card.text(QStringLiteral("CardType")));
        // The view supplies only the number and the balance. cardRule() reads the card itself and
        // can still refuse it for its state or password, which clears CardNo again.
        if (!card.text(QStringLiteral("CardNo")).isEmpty())
            cardRule(card.text(QStringLiteral("CardNo")));
        return;
    }
    // Without createsFromCustomerCode an unknown customer code simply stays as typed, with no
    // question asked.
    if (rows == 0 && !byPlate) {
        if (m_options.createsFromCustomerCode)
            customerWithoutVehicle(value);
        return;
    }
    if (rows == 0) {
        // The special bill's question says 车号号, as its users know it.
        if (!askOkCancel(QStringLiteral("提示"),
                         (m_options.presetPlate ? QStringLiteral("车辆档案中车号") : QStringLiteral("车辆档案中车号号")) +
                             value + QStringLiteral("不存在，是否现在增加！"),
                         false)) {
            // Declining the offer clears the plate. Lacking the right, below, leaves it in the
            // field.
            m_head->FieldByName(QStringLiteral("VIN"))->setAsString(QString());
            return;
        }
        if (!m_ui.checkRight(QStringLiteral("车辆档案"), QStringLiteral("增加"), true))
            return;
        m_ui.addVehicle(m_options.presetPlate ? value : QString());
        int added = 0;
        // What the dialog did is not reported, so the plate is looked up again. Only a vehicle
        // stored under the typed plate is taken; if the user saved another plate, the head stays
        // as it is.
        const DocumentRecord v = rowOf(QStringLiteral("SELECT * FROM tVehicle WHERE %1")
                                           .arg(d.equalsNoCase(QStringLiteral("VIN"), QStringLiteral("?"))),
                                       {value}, &added);
        if (added == 0)
            return;
        ensureEdit(m_head);
        for (TField *f : m_head->Fields()) {
            // Here fields of every type are copied where both sides have them. ID must be skipped,
            // since it is the vehicle's row id and not the bill's, and the vehicle's remark must
            // not replace the bill's.
            if (is(f, "REMARK") || is(f, "ID") || !v.has(f->FieldName()))
                continue;
            const QVariant x = v.valueIfSet(f->FieldName());
            if (x.isNull())
                f->Clear();
            else if (f->DataType() == TFieldType::ftBCD)
                f->setAsCurrency(Money::fromVariant(x));
            else
                f->setValue(x);
        }
        return;
    }
    m_ui.selectVehicle(m_head, text(m_head, "CCode"), 2);
}

// Called when no vehicle carries the code. A customer who is on file is offered a new vehicle; an
// unknown one is offered a new customer record. Declining either question clears the code.
void SettlementBillModel::customerWithoutVehicle(const QString &code)
{
    const Dialect &d = m_db.dialect();
    const QString where = d.equalsNoCase(QStringLiteral("CCode"), QStringLiteral("?"));
    int clients = 0;
    // Only the count is wanted; the row is ignored.
    rowOf(QStringLiteral("SELECT CCode FROM t_Client WHERE %1").arg(where), {code}, &clients);
    if (clients > 0) {
        if (!askOkCancel(QStringLiteral("提示"), QStringLiteral("车辆档案中客户号") + code +
                                                   QStringLiteral("不存在车辆，是否现在增加！"),
                         false)) {
            m_head->FieldByName(QStringLiteral("CCode"))->setAsString(QString());
            return;
        }
        if (!m_ui.checkRight(QStringLiteral("车辆档案"), QStringLiteral("增加"), true))
            return;
        m_ui.addVehicle(QString());
        int added = 0;
        // Searched by customer code because the plate is not known here. If several vehicles were
        // added, the first row returned is taken.
        const DocumentRecord v = rowOf(QStringLiteral("SELECT * FROM tVehicle WHERE %1").arg(where), {code}, &added);
        if (added == 0)
            return;
        ensureEdit(m_head);
        for (const char *name : {"Model", "EngineNo", "MileageUnit", "CCode", "LinkMen", "Tel", "MarkNo", "HTel",
                                 "CName", "VIN", "ClientType"}) {
            TField *f = m_head->FindField(QString::fromLatin1(name));
            if (f && isTextField(f))
                f->setAsString(v.text(QString::fromLatin1(name)));
        }
        return;
    }
    if (!askOkCancel(QStringLiteral("提示"), QStringLiteral("客户档案中客户号") + code + QStringLiteral("不存在，是否现在增加！"),
                     false)) {
        m_head->FieldByName(QStringLiteral("CCode"))->setAsString(QString());
        return;
    }
    if (!m_ui.checkRight(QStringLiteral("客户档案"), QStringLiteral("增加"), true))
        return;
    m_ui.addCustomer(code);
    int added = 0;
    const DocumentRecord c = rowOf(QStringLiteral("SELECT * FROM t_Client WHERE %1").arg(where), {code}, &added);
    if (added == 0)
        return;
    ensureEdit(m_head);
    // Only the customer's own fields are filled; there is still no vehicle, so plate and model
    // stay as they are.
    for (const char *name : {"CCode", "CName", "LinkMen", "Tel", "HTel"})
        if (TField *f = m_head->FindField(QString::fromLatin1(name)))
            f->setAsString(c.text(QString::fromLatin1(name)));
}

// ---- quick item set

bool SettlementBillModel::giftMode() const
{
    // The callback may be unset and is tested before it is called; unset means no gift mode. A
    // card on the head is needed as well.
    return m_options.giftsByCard && m_options.giftsByCard() && !text(m_head, "CardNo").isEmpty();
}

void SettlementBillModel::chooseSet(const QString &setCode)
{
    if (setCode.trimmed().isEmpty())
        return;
    ensureEdit(m_head);
    m_head->FieldByName(QStringLiteral("SItemQs"))->setAsString(setCode.trimmed());
    recalcItemTotals();
}

void SettlementBillModel::recalcItemTotals()
{
    const QString set = text(m_head, "SItemQs");
    if (set.isEmpty())
        return;
    // The price depends on the card and on gift mode, not just on the set, so this has to run
    // again whenever one of them changes.
    const Money sum = QuickBillService::setTotal(m_db, set, text(m_head, "CardNo"), giftMode());
    ensureEdit(m_head);
    // The computed price takes the place of a typed one. With a set total of 300 and 折 8,
    // TimesAmount becomes 240 while STimesAmount keeps 300.
    m_priceTyped = false;
    setMoney(m_head, QStringLiteral("STimesAmount"), sum);
    const Money zhe = money(m_head, "XZhe");
    m_labourZhePriced = zhe;
    const Money times = zhe > Money() ? sum.mul(fractionOf(zhe)) : sum;
    setMoney(m_head, QStringLiteral("TimesAmount"), times);
    setMoney(m_head, QStringLiteral("TotalAmount"), times);
}

// ---- service lines

bool SettlementBillModel::giftedOnCard(const QString &itemCode, int *left, bool *found)
{
    const QString card = text(m_head, "CardNo");
    const Dialect &d = m_db.dialect();
    bool has = false;
    const QVariant stime =
        card.isEmpty() ? QVariant()
                       : m_db.scalar(QStringLiteral("SELECT STime FROM t_CardTime WHERE %1 AND %2")
                                         .arg(d.equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")),
                                              d.equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))),
                                     {card, itemCode}, &has);
    if (found)
        *found = has;
    if (left)
        *left = stime.toInt();
    if (m_options.giftsByCard && !m_options.giftsByCard())
        return false;
    return has && stime.toInt() > 0;
}

void SettlementBillModel::ItemFieldSetText(TField *field, const QString &typed)
{
    // Numbers and dates are passed on exactly as typed; only text loses its outer blanks.
    const QString value = isTextField(field) ? typed.trimmed() : typed;
    field->setAsString(value);
    if (m_loading)
        return;
    const Dialect &d = m_db.dialect();
    TDataSet *line = m_services;
    const QString code = text(line, "SItemCode");
    const auto item = [&](const QString &c) {
        return rowOf(QStringLiteral("SELECT SItemCode, SItemName, TimeAmount FROM tServiceItem WHERE %1")
                         .arg(d.equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?"))),
                     {c});
    };
    // Both fields change together, so a free line is also marked as a gift.
    const auto gifted = [&] {
        setMoney(line, QStringLiteral("TimeAmount"), Money());
        line->FieldByName(QStringLiteral("PayType"))->setAsString(kGifted);
    };
    if (is(field, "PayType") && !m_options.cardGifts) {
        if (value == kPaid) {
            const DocumentRecord it = item(code);
            // The line's discount is already a fraction. A master price of 100 with 0.8 gives 80,
            // and with 0 it gives the full 100.
            const Money disc = money(line, "discount");
            if (!it.names().isEmpty())
                setMoney(line, QStringLiteral("TimeAmount"),
                         disc.isZero() ? it.money(QStringLiteral("TimeAmount"))
                                       : it.money(QStringLiteral("TimeAmount")).mul(disc));
        } else if (value == kGifted || value == QStringLiteral("自用") || value == QStringLiteral("返修")) {
            setMoney(line, QStringLiteral("TimeAmount"), Money());
        }
    } else if (is(field, "PayType")) {
        if (value == kPaid) {
            const DocumentRecord it = item(code);
            if (!it.names().isEmpty() && !CardWorkDiscount.isZero())
                setMoney(line, QStringLiteral("TimeAmount"),
                         it.money(QStringLiteral("TimeAmount")).mul(fractionOf(CardWorkDiscount)));
        } else if (value == kGifted) {
            int left = 0;
            bool found = false;
            // The returned answer is ignored because the user chose the gift by hand. What counts
            // is whether the card lists the item and has any left; if not, the user is told and
            // the amount stays.
            giftedOnCard(code, &left, &found);
            if (!found)
                showMessage(QString(), QStringLiteral("此卡无此项赠送!"));
            else if (left == 0)
                showMessage(QString(), QStringLiteral("此卡此项赠送次数为零!"));
            else
                setMoney(line, QStringLiteral("TimeAmount"), Money());
        } else if (value == QStringLiteral("自用") || value == QStringLiteral("返修")) {
            setMoney(line, QStringLiteral("TimeAmount"), Money());
        }
    } else if (is(field, "SItemCode")) {
        // A code no engine stores is refused before it is looked up, the
        // same way on both (PostgreSQL's driver would fail the look-up),
        // named as the grid shows it.
        checkedText(columnCaption(m_options.serviceTable, QStringLiteral("SItemCode")), value);
        DocumentRecord it = item(value);
        if (it.names().isEmpty()) {
            // The picker works on the line itself, so the code is read back from there. If it
            // still names no item, the code is cleared and the other fields are left alone.
            m_ui.pickServiceItems(line, value);
            it = item(text(line, "SItemCode"));
            if (it.names().isEmpty()) {
                ensureEdit(line);
                line->FieldByName(QStringLiteral("SItemCode"))->setAsString(QString());
                return;
            }
        }
        ensureEdit(line);
        const Money price = it.money(QStringLiteral("TimeAmount"));
        line->FieldByName(QStringLiteral("SItemCode"))->setAsString(it.text(QStringLiteral("SItemCode")));
        line->FieldByName(QStringLiteral("SItemName"))->setAsString(it.text(QStringLiteral("SItemName")));
        // TimePrice keeps the full price, so a later change of discount can start from it.
        // TimeAmount takes the card's discount at once: 100 with 折 8 gives 80.
        setMoney(line, QStringLiteral("TimePrice"), price);
        setMoney(line, QStringLiteral("TimeAmount"),
                 CardWorkDiscount.isZero() ? price : price.mul(fractionOf(CardWorkDiscount)));
        // Comes last because it overrides the price just set.
        if (giftedOnCard(it.text(QStringLiteral("SItemCode"))))
            gifted();
    } else if (is(field, "discount") || is(field, "TimePrice")) {
        const Money disc = money(line, "discount");
        // A discount of 0 means none was given, so a typed amount is left alone. Lines not paid by
        // the customer keep their amount too.
        if (!disc.isZero() && text(line, "PayType") == kPaid)
            setMoney(line, QStringLiteral("TimeAmount"), money(line, "TimePrice").mul(disc));
    } else if (is(field, "TimeAmount")) {
        // For an item the card gives away, a typed amount is set back to zero; on other lines it
        // stands.
        if (giftedOnCard(code))
            gifted();
    }
}

// ---- material lines

void SettlementBillModel::materialCost()
{
    const Dialect &d = m_db.dialect();
    bool found = false;
    const QVariant cost = m_db.scalar(QStringLiteral("SELECT CostPrice FROM t_Stock WHERE %1 AND %2 AND %3")
                                          .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?")),
                                               d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?")),
                                               d.equalsNoCase(QStringLiteral("ShopNo"), QStringLiteral("?"))),
                                      {text(m_materials, "ItemCode"), storageNo.trimmed(), m_options.shopNo}, &found);
    if (found)
        setMoney(m_materials, QStringLiteral("CostPrice"), Money::fromVariant(cost));
}

void SettlementBillModel::MaterialFieldSetText(TField *field, const QString &typed)
{
    field->setAsString(isTextField(field) ? typed.trimmed() : typed);
    if (m_loading)
        return;
    TDataSet *line = m_materials;
    // Whatever the customer does not pay for is charged at zero; the quantity stays, so the line
    // still counts in the cost.
    if (is(field, "PayType") && text(line, "PayType") != kPaid) {
        setMoney(line, QStringLiteral("Price"), Money());
        setMoney(line, QStringLiteral("Amount"), Money());
    } else if (is(field, "Qty") || is(field, "Price") || is(field, "discount")) {
        // Qty 4 at 25 with a discount of 0.9 gives 90; a discount of 0 means none and gives 100.
        const Money disc = money(line, "discount");
        const Money gross = money(line, "Qty").mul(money(line, "Price"));
        setMoney(line, QStringLiteral("Amount"), disc.isZero() ? gross : gross.mul(disc));
    } else if (is(field, "CostPrice")) {
        // A typed cost does not stand when the stock has one: it is replaced by the warehouse's.
        materialCost();
    } else if (is(field, "ItemCode")) {
        checkedText(columnCaption(m_options.materialTable, QStringLiteral("ItemCode")), text(line, "ItemCode"));
        const Dialect &d = m_db.dialect();
        const DocumentRecord master = rowOf(QStringLiteral("SELECT * FROM tMaterial WHERE %1")
                                                .arg(d.equalsNoCase(QStringLiteral("ItemCode"), QStringLiteral("?"))),
                                            {text(line, "ItemCode")});
        if (master.names().isEmpty()) {
            // A code missing from the master opens the stock picker, limited to the bill's
            // warehouse.
            m_ui.pickStockItems(line, text(line, "ItemCode"), storageNo.trimmed());
        } else {
            ensureEdit(line);
            for (TField *f : line->Fields()) {
                // These belong to the bill's line. Copying them from the master would overwrite
                // the line's quantity, row id and remark.
                if (is(f, "QTY") || is(f, "ID") || is(f, "REMARK") || !master.has(f->FieldName()))
                    continue;
                const QVariant x = master.valueIfSet(f->FieldName());
                if (x.isNull())
                    f->Clear();
                else if (f->DataType() == TFieldType::ftBCD)
                    f->setAsCurrency(Money::fromVariant(x));
                else
                    f->setValue(isTextField(f) ? QVariant(x.toString().trimmed()) : x);
            }
        }
        // The warehouse's cost, whichever way the code came in.
        if (!text(line, "ItemCode").isEmpty())
            materialCost();
    }
}

// ---- totals

void SettlementBillModel::serviceTotals()
{
    if (m_loading)
        return;
    Money sum;
    TField *amount = m_services->FieldByName(QStringLiteral("TimeAmount"));
    // Rows are read by index instead of by moving the cursor, so the line the user is on stays
    // current.
    for (int r = 0; r < m_services->viewRowCount(); ++r)
        sum += Money::fromVariant(m_services->viewValue(r, amount));
    ensureEdit(m_head);
    setMoney(m_head, QStringLiteral("STimesAmount"), sum);
    const Money zhe = money(m_head, "XZhe");
    // Records the discount used here, so that leaving the field unchanged later does not price the
    // labour again. Lines of 120 and 80 with 折 8 give STimesAmount 200 and TimesAmount 160.
    m_labourZhePriced = zhe;
    setMoney(m_head, QStringLiteral("TimesAmount"), zhe.isZero() ? sum : sum.mul(fractionOf(zhe)));
    totalOfHead();
}

void SettlementBillModel::materialTotals()
{
    if (m_loading)
        return;
    Money sum, cost;
    TField *amount = m_materials->FieldByName(QStringLiteral("Amount"));
    TField *qty = m_materials->FieldByName(QStringLiteral("Qty"));
    TField *price = m_materials->FieldByName(QStringLiteral("CostPrice"));
    for (int r = 0; r < m_materials->viewRowCount(); ++r) {
        sum += Money::fromVariant(m_materials->viewValue(r, amount));
        // The cost is quantity times cost price, with no discount applied: what the customer saves
        // does not make the goods cheaper for the shop.
        cost += Money::fromVariant(m_materials->viewValue(r, price)).mul(Money::fromVariant(m_materials->viewValue(r, qty)));
    }
    ensureEdit(m_head);
    setMoney(m_head, QStringLiteral("SPartsAmount"), sum);
    // Always computed: the right only decides whether it is shown.
    setMoney(m_head, QStringLiteral("CostAmount"), cost);
    const Money zhe = money(m_head, "CZhe");
    m_materialZhePriced = zhe;
    const Money parts = zhe.isZero() ? sum : sum.mul(fractionOf(zhe));
    setMoney(m_head, QStringLiteral("PartsAmount"), parts);
    // The fee is taken from the discounted parts. A sum of 500 at 折 9 leaves 450, and a rate of
    // 0.05 then gives 22.5. It must be set before totalOfHead(), which includes it.
    setMoney(m_head, QStringLiteral("ManaAmount"), mgmtFee(parts));
    totalOfHead();
}

// The fee is charged only while it is on: a rate left in the options row
// with the fee switched off would be a hidden charge.
Money SettlementBillModel::mgmtFee(Money parts) const
{
    return m_options.useMgmtFee ? parts.mul(m_options.mgmtFeeRate) : Money();
}

// Prices one side of the head again after its discount was changed, either by typing or by a card.
void SettlementBillModel::leaveDiscount(bool labour)
{
    const Money zhe = money(m_head, labour ? "XZhe" : "CZhe");
    // Passing through 折扣 (Tab) without changing it leaves the amounts
    // alone: a price typed since they were last priced stays.
    Money &priced = labour ? m_labourZhePriced : m_materialZhePriced;
    if (zhe == priced)
        return;
    priced = zhe;
    ensureEdit(m_head);
    // A changed labour discount ends the hold of a typed price, as the price is now computed
    // again.
    if (labour)
        m_priceTyped = false;
    const Money sum = money(m_head, labour ? "STimesAmount" : "SPartsAmount");
    // Starts from the undiscounted sum, so changes do not pile up: 200 goes to 160 at 折 8 and then
    // to 180 at 折 9, not to 144.
    const Money after = zhe.isZero() ? sum : sum.mul(fractionOf(zhe));
    setMoney(m_head, labour ? QStringLiteral("TimesAmount") : QStringLiteral("PartsAmount"), after);
    // The total follows the discount at once (a bill never shows one total
    // and saves another); the fee follows the parts.
    if (!labour)
        setMoney(m_head, QStringLiteral("ManaAmount"), mgmtFee(after));
    totalOfHead();
}

// ---- package and print

void SettlementBillModel::addPackage(const QString &multiCode)
{
    const Dialect &d = m_db.dialect();
    const QString where = d.equalsNoCase(QStringLiteral("MultiCode"), QStringLiteral("?"));
    // Reads all rows into a list first, so this query is finished before the appended lines start
    // look-ups of their own.
    auto rows = [&](const QString &table) {
        QList<DocumentRecord> out;
        SqlQuery q(m_db, QStringLiteral("SELECT * FROM %1 WHERE %2 ORDER BY ItemIndex, ID").arg(table, where));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({multiCode.trimmed()});
        while (q.next()) {
            const QSqlRecord r = q.raw().record();
            DocumentRecord rec;
            for (int i = 0; i < r.count(); ++i)
                rec.set(r.fieldName(i), q.value(i));
            out << rec;
        }
        return out;
    };
    // Exact amounts are turned into text through Money, because setText() takes what a user would
    // type.
    const auto textOf = [](TField *f, const QVariant &v) {
        return f->DataType() == TFieldType::ftBCD ? Money::fromVariant(v).toString() : v.toString();
    };
    // Each value as if typed, so the line's rules run on it.
    for (const DocumentRecord &r : rows(QStringLiteral("t_MultiItemdlt"))) {
        m_services->Append();
        // Only these three come from the package. The rest is filled by newLine() and by the rules
        // that setText() starts.
        for (TField *f : m_services->Fields())
            if ((is(f, "SItemCode") || is(f, "SItemName") || is(f, "TimeAmount")) && r.has(f->FieldName()) &&
                !r.valueIfSet(f->FieldName()).isNull())
                f->setText(textOf(f, r.valueIfSet(f->FieldName())));
        m_services->Post();
    }
    for (const DocumentRecord &r : rows(QStringLiteral("t_MultiItemdlt2"))) {
        m_materials->Append();
        for (TField *f : m_materials->Fields())
            if (!is(f, "ID") && !is(f, "BillNo") && !is(f, "ItemIndex") && r.has(f->FieldName()) &&
                !r.valueIfSet(f->FieldName()).isNull())
                f->setText(textOf(f, r.valueIfSet(f->FieldName())));
        setMoney(m_materials, QStringLiteral("Amount"), money(m_materials, "Qty").mul(money(m_materials, "Price")));
        m_materials->Post();
    }
}

void SettlementBillModel::fillPrintFields()
{
    ensureEdit(m_head);
    fillBillPrintFields(m_head);
}

void fillBillPrintFields(TDataSet *head)
{
    // Positions of "X-YYYY-MM-DD"-like hand numbers; a short number leaves
    // the rest empty instead of reading past its end.
    const TField *hand = head->FindField(QStringLiteral("ReBillNo"));
    const QString re = hand ? hand->AsString().trimmed() : QString();
    QString in;
    if (TField *f = head->FindField(QStringLiteral("INtime")); f && !f->IsNull())
        in = f->AsDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    // `start` counts from 1. A date of 2024-05-17 puts 4 in D1, 05 in D2 and 17 in D3; a hand
    // number 2024-05-17-001 fills B1 to B4 with 4, 05, 17 and 001. `keep` cuts the text to the
    // field's size.
    const auto put = [&](const char *field, const QString &from, int start, int count, int keep) {
        head->FieldByName(QString::fromLatin1(field))->setAsString(from.mid(start - 1, count).left(keep));
    };
    put("B1", re, 4, 1, 1);
    put("B2", re, 6, 2, 2);
    put("B3", re, 9, 2, 2);
    put("B4", re, 12, 5, 3);
    put("D1", in, 4, 1, 1);
    put("D2", in, 6, 2, 2);
    put("D3", in, 9, 5, 2);
}

// ---- save hand-over

SettlementBill SettlementBillModel::bill() const
{
    SettlementBill b;
    b.openBillNo = OldBillNo.trimmed();
    // 0 marks a bill that is not stored yet.
    b.openHeadId = OldBillNo.trimmed().isEmpty() ? 0 : m_headId;
    b.storageNo = storageNo;
    b.storageName = storageName;
    b.priceTyped = m_priceTyped;
    const auto recordOf = [](TDataSet *t) {
        DocumentRecord r;
        for (TField *f : t->Fields()) {
            // The row id travels separately as openHeadId, and null fields are left out, so the
            // receiver must treat a missing name as not set.
            if (sameCode(f->FieldName(), QStringLiteral("ID")) || f->IsNull())
                continue;
            if (f->DataType() == TFieldType::ftBCD)
                r.set(f->FieldName(), f->AsCurrency().toVariant());
            else
                r.set(f->FieldName(), f->Value());
        }
        return r;
    };
    b.head = recordOf(m_head);
    for (TQzMemTable *t : {m_services, m_materials}) {
        QList<DocumentRecord> &lines = t == m_services ? b.services : b.materials;
        // The walk moves the table's cursor, so the user's line is restored afterwards. An empty
        // table may have no valid place to go back to.
        const TBookmark mark = t->GetBookmark();
        for (t->First(); !t->Eof(); t->Next())
            lines << recordOf(t);
        if (t->BookmarkValid(mark))
            t->GotoBookmark(mark);
    }
    return b;
}

void SettlementBillModel::saved(const DocumentSaveResult &result)
{
    // From here on the model stands for a stored bill: the next bill() names this row as the
    // opened one, and the check for a repeated hand number leaves it out.
    OldBillNo = result.billNo;
    m_headId = result.headId;
    ensureEdit(m_head);
    m_head->FieldByName(QStringLiteral("BillNo"))->setAsString(result.billNo);
    // What the receipts wrote, as stored: the receipt that follows the save
    // asks for what is owed now, not for what was owed when the bill was opened.
    const DocumentRecord stored =
        rowOf(QStringLiteral("SELECT Received, DecAmount FROM %1 WHERE ID = ?")
                  .arg(TableShape::of(m_db, m_options.headTable).table()),
              {result.headId});
    // If the row cannot be read back, the amounts on the head stay as they are.
    if (stored.names().isEmpty())
        return;
    for (const QString &name : {QStringLiteral("Received"), QStringLiteral("DecAmount")})
        if (TField *f = m_head->FindField(name))
            f->setAsCurrency(stored.money(name));
}

} // namespace qz
