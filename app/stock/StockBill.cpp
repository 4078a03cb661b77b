/*
 * Holds one stock bill while it is edited: a head table and a line table in memory, filled from
 * the database by LoadBill and written back by SaveBill through StockDocumentService. Typed text
 * goes through OnSetText handlers that recalculate the line, look up materials or switch to
 * another stored bill. Each posted or deleted line then updates the head's totals. A StockBillKind
 * selects tables, line rules and restrictions, so the bill types share this code. m_loading keeps
 * the handlers from reacting while the code itself fills the tables, and m_dirty records entries
 * that switching bills would lose.
 */
#include "app/stock/StockBill.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/TableShape.h"
#include "framework/data/QzMemTable.h"
#include "platform/CodeRule.h"
#include "platform/ColumnCaptions.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"
#include "platform/Field.h"

#include <QSqlRecord>
#include <limits>

namespace qz {

namespace {

const QString kBillNo = QStringLiteral("BillNo");
const QString kItemCode = QStringLiteral("ItemCode");
const QString kQty = QStringLiteral("Qty");
const QString kQty1 = QStringLiteral("Qty1");
const QString kQty2 = QStringLiteral("Qty2");
const QString kCostPrice = QStringLiteral("CostPrice");
const QString kPrice = QStringLiteral("Price");
const QString kRebate = QStringLiteral("Rebate");
const QString kAmount = QStringLiteral("Amount");
const QString kState = QStringLiteral("State");
const QString kApproved = QStringLiteral("已审核");

bool named(const TField *f, const QString &name)
{
    return sameCode(f->FieldName(), name);
}

bool isTextField(const TField *f)
{
    return f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftWideString ||
           f->DataType() == TFieldType::ftFixedChar || f->DataType() == TFieldType::ftMemo;
}

// A field the table does not have counts as zero and setMoney skips it, so the same rules run over
// bill kinds with different columns.
Money moneyOf(const TDataSet *ds, const QString &name)
{
    TField *f = ds->FindField(name);
    return f ? Money::fromVariant(f->Value()) : Money();
}

void setMoney(TDataSet *ds, const QString &name, Money value)
{
    if (TField *f = ds->FindField(name))
        f->setValue(value.toVariant());
}

bool isEditing(const TDataSet *ds)
{
    return ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
}

void editIfNeeded(TDataSet *ds)
{
    if (!isEditing(ds))
        ds->Edit();
}

// The first row of a statement as a record, without the columns a line
// keeps for itself.
DocumentRecord firstRow(Database &db, const QString &sql, const QVariantList &values)
{
    // An empty record means that no row was found; callers test names().isEmpty() for that.
    SqlQuery q(db, sql);
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(values);
    DocumentRecord r;
    if (!q.next())
        return r;
    const QSqlRecord rec = q.raw().record();
    for (int i = 0; i < rec.count(); ++i) {
        const QString name = rec.fieldName(i);
        // Stock and material rows carry their own quantity, ID and remark, and copyInto would
        // write these over what belongs to the bill line.
        if (sameCode(name, kQty) || sameCode(name, QStringLiteral("ID")) || sameCode(name, QStringLiteral("Remark")))
            continue;
        r.set(name, rec.value(i));
    }
    return r;
}

// Copies the values of `from` into the same-named fields of the line.
void copyInto(TDataSet *line, const DocumentRecord &from)
{
    // BillNo and ItemIndex tie the line to its bill and position, so a source row with columns of
    // that name must not change them.
    for (TField *f : line->Fields())
        if (from.has(f->FieldName()) && !named(f, kBillNo) && !named(f, QStringLiteral("ItemIndex")))
            f->setValue(from.valueIfSet(f->FieldName()));
}

StockBillKind makeKind(const StockDocKind &doc, StockBillKind::Lines lines, const QString &approveModule)
{
    StockBillKind k;
    // Keeps a pointer, so the document kind has to outlive the bill kind.
    k.doc = &doc;
    k.lines = lines;
    k.approveModule = approveModule;
    return k;
}

} // namespace

// Returns false when no head has this ID, which lets the caller notice that the bill is gone. The
// query object is used directly because the affected row count is needed.
bool clearApproval(Transaction &tx, Database &db, const DocumentKind &kind, qint64 headId)
{
    WorkScope work(tx, db);
    TableShape::of(db, kind.headTable);
    SqlQuery q(db, QStringLiteral("UPDATE %1 SET State = ? WHERE ID = ?").arg(kind.headTable));
    q.exec({QStringLiteral(""), headId});
    return q.raw().numRowsAffected() > 0;
}

Money lineAmount(Money qty, Money price)
{
    return qty.mul(price).rounded(4);
}

Money salesLineAmount(Money qty, Money price, Money rebate)
{
    // A zero rebate means that none was given, so the full amount applies instead of zero.
    if (rebate.isZero())
        return lineAmount(qty, price);
    // One rounding at the end: the product is exact before it.
    const __int128 raw = __int128(qty.raw()) * price.raw() * rebate.raw();
    // Each raw value counts ten-thousandths, so the product of three carries twelve decimal
    // places; dividing by 10^8 leaves four. Example: 3 x 9.99 x 0.85 is 30000 x 99900 x 8500 raw,
    // which gives 254745, or 25.4745.
    const __int128 unit = __int128(10000) * 10000;
    __int128 q = raw / unit;
    const __int128 r = raw % unit;
    const __int128 twice = (r < 0 ? -r : r) * 2;
    // Rounds half to even. 1 x 0.0001 x 0.5 leaves quotient 0 and exactly half, so it stays 0; 1 x
    // 0.0003 x 0.5 leaves quotient 1 and half, so it becomes 2, or 0.0002. The step follows the
    // sign of the product because the quotient may already be zero.
    if (twice > unit || (twice == unit && (q % 2 != 0)))
        q += raw < 0 ? -1 : 1;
    // Checked after rounding, which can still add one; the cast below would otherwise cut the
    // value silently.
    if (q > std::numeric_limits<int64_t>::max() || q < std::numeric_limits<int64_t>::min())
        throw MoneyOverflow("money value out of range");
    return Money::fromRaw(int64_t(q));
}

const StockBillKind &StockBillKind::purchaseIn()
{
    // The lambda runs once, on the first call, so the settings can be assigned by name and the
    // finished kind stays constant.
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::purchaseIn(), Lines::Purchase, QStringLiteral("入库单"));
        b.paymentDueText = QStringLiteral("应付：");
        return b;
    }();
    return k;
}

const StockBillKind &StockBillKind::purchaseReturn()
{
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::purchaseReturn(), Lines::Purchase, QStringLiteral("采购退货单"));
        b.paymentDueText = QStringLiteral("应退：");
        return b;
    }();
    return k;
}

const StockBillKind &StockBillKind::stocktaking()
{
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::stocktaking(), Lines::Stocktaking, QStringLiteral("盘点单"));
        // typedNumber lets numberTyped react when the user types a number of a stored bill;
        // storedViewOnly makes isViewOnly true for every stored bill of this kind, approved or
        // not.
        b.typedNumber = true;
        b.storedViewOnly = true;
        return b;
    }();
    return k;
}

const StockBillKind &StockBillKind::salesOut()
{
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::salesOut(), Lines::Sales, QStringLiteral("销售单"));
        b.typedNumber = true;
        b.paymentDueText = QStringLiteral("应收：");
        return b;
    }();
    return k;
}

const StockBillKind &StockBillKind::salesReturn()
{
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::salesReturn(), Lines::Sales, QStringLiteral("销售退货单"));
        b.typedNumber = true;
        // Head text of this kind is stored as typed, with its outer blanks. The bill number
        // look-up still gets trimmed text.
        b.trimHeadText = false;
        b.paymentDueText = QStringLiteral("应退：");
        return b;
    }();
    return k;
}

const StockBillKind &StockBillKind::transfer()
{
    static const StockBillKind k = [] {
        StockBillKind b = makeKind(StockDocKind::transfer(), Lines::Transfer, QStringLiteral("调拨单"));
        b.typedNumber = true;
        return b;
    }();
    return k;
}

StockBill::StockBill(Database &db, const StockBillKind &kind, DocumentContext context, QObject *parent)
    : QObject(parent), m_db(db), m_kind(kind), m_context(std::move(context)),
      m_service(std::make_unique<StockDocumentService>(db, m_context)), m_head(new TQzMemTable(this)),
      m_lines(new TQzMemTable(this))
{
    // Qt binds a null string as SQL NULL, and "ShopNo = ?" would then match no stock row at all.
    if (m_context.shopNo.isNull())
        m_context.shopNo = QStringLiteral("");
    // Also runs for rows that fillTable appends; there the stored values are written over these
    // defaults afterwards.
    m_head->OnNewRecord = [this](TDataSet *ds) {
        ds->FindField(kBillNo)->setAsString(newBillNo());
        setMoney(ds, QStringLiteral("Payed"), Money());
        if (TField *f = ds->FindField(QStringLiteral("BillDate")))
            f->setValue((WorkDate.isValid() ? WorkDate : m_context.today()).startOfDay());
        if (TField *f = ds->FindField(QStringLiteral("ShopNo")))
            f->setAsString(m_context.shopNo);
    };
    // Takes the number from the head, so the head needs its row before lines are entered.
    m_lines->OnNewRecord = [this](TDataSet *ds) {
        if (TField *f = ds->FindField(kBillNo))
            f->setAsString(headText(kBillNo));
    };
    // Runs for lines posted by code as well as by the user. LoadBill and SaveBill therefore reset
    // m_dirty only after their last line is posted.
    m_lines->AfterPost = [this](TDataSet *) {
        m_dirty = true;
        recomputeTotals();
    };
    m_lines->AfterDelete = m_lines->AfterPost;
}

StockBill::~StockBill() = default;

// Without a defer hook the step runs at once. A deferred step may hold this object, so the hook
// must run it while the bill still exists.
void StockBill::run(std::function<void()> step)
{
    if (defer)
        defer(std::move(step));
    else
        step();
}

void StockBill::buildTable(TQzMemTable *table, const QString &sqlTable)
{
    // The columns are laid out on the first load only; later loads empty the open table and fill
    // it again.
    if (table->Active())
        return;
    const TableShape &shape = TableShape::of(m_db, sqlTable);
    const ColumnLimits &limits = ColumnLimits::of(m_db, sqlTable);
    table->FieldDefs().Clear();
    for (const ColumnShape &c : shape.columns()) {
        TFieldType type = TFieldType::ftString;
        int size = 0;
        switch (c.kind) {
        case ColumnShape::Kind::Number:
            type = TFieldType::ftBCD;
            break;
        case ColumnShape::Kind::Integer:
            // Identity columns get the wider type because row IDs are handled as 64-bit numbers.
            type = c.identity ? TFieldType::ftLargeint : TFieldType::ftInteger;
            break;
        case ColumnShape::Kind::DateTime:
            type = TFieldType::ftDateTime;
            break;
        default: {
            const ColumnLimit *limit = limits.column(c.name);
            // Text takes the column's own limit, for example 30; without a known limit it gets
            // 255.
            size = limit && limit->maxLength > 0 ? limit->maxLength : 255;
        }
        }
        table->FieldDefs().Add(c.name, type, size);
    }
    table->CreateTable();
    table->Open();
    // Affects the display only; the fields keep their further decimal places for the calculations.
    for (TField *f : table->Fields())
        if (f->DataType() == TFieldType::ftBCD || f->DataType() == TFieldType::ftCurrency)
            f->setDisplayFormat(QStringLiteral("0.00"));
}

void StockBill::fillTable(TQzMemTable *table, const QString &sql, const QVariantList &values)
{
    SqlQuery q(m_db, sql);
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec(values);
    while (q.next()) {
        const QSqlRecord rec = q.raw().record();
        table->Append();
        // A result column without a field of the same name is skipped.
        for (int i = 0; i < rec.count(); ++i)
            if (TField *f = table->FindField(rec.fieldName(i)))
                f->setValue(rec.value(i));
        table->Post();
    }
}

void StockBill::LoadBill()
{
    // Keeps the text handlers quiet while the tables are filled. The catch block has to clear it
    // before passing the error on, or later typing would no longer recalculate anything.
    m_loading = true;
    try {
        // Rows still being entered are dropped, not posted: posting a line would recalculate the
        // totals of the bill being left.
        for (TQzMemTable *t : {m_lines, m_head})
            if (t->Active() && isEditing(t))
                t->Cancel();
        buildTable(m_head, m_kind.doc->headTable);
        buildTable(m_lines, m_kind.doc->lineTable);
        m_head->EmptyTable();
        m_lines->EmptyTable();
        // Everything remembered about the previous bill is cleared before the look-up, so a new or
        // unknown number does not inherit its shop, state or warehouses.
        m_openHeadId = 0;
        m_storedShop.clear();
        m_storedState.clear();
        storageNo.clear();
        storageName.clear();
        storageNo2.clear();
        storageName2.clear();
        const QString number = OpenBillNo.trimmed();
        if (!number.isEmpty()) {
            const Dialect &d = m_db.dialect();
            fillTable(m_head,
                      QStringLiteral("SELECT * FROM %1 WHERE %2")
                          .arg(m_kind.doc->headTable, d.equalsNoCase(kBillNo, QStringLiteral("?"))),
                      {number});
            if (!m_head->IsEmpty()) {
                m_openHeadId = m_head->FindField(QStringLiteral("ID"))->Value().toLongLong();
                // The head is found regardless of case but the lines by exact BillNo, so the
                // stored spelling is taken over first: "rk001" finds the head "RK001", and the
                // lines are then read with "RK001". They come after the head because each posted
                // line writes totals into it.
                OpenBillNo = m_head->FindField(kBillNo)->AsString().trimmed();
                m_storedShop = headText(QStringLiteral("ShopNo"));
                m_storedState = headText(kState);
                fillTable(m_lines,
                          QStringLiteral("SELECT * FROM %1 WHERE BillNo = ? ORDER BY ItemIndex, ID")
                              .arg(m_kind.doc->lineTable),
                          {OpenBillNo});
            } else {
                // An unknown number is not an error; the bill starts as a new one.
                OpenBillNo.clear();
            }
        }
        // The warehouses are taken from the first line. A transfer names source and target in
        // separate columns, the other kinds only one.
        if (!m_lines->IsEmpty()) {
            m_lines->First();
            const bool two = m_kind.doc->twoWarehouses;
            const auto text = [&](const QString &name) {
                TField *f = m_lines->FindField(name);
                return f ? f->AsString().trimmed() : QString();
            };
            storageNo = text(two ? QStringLiteral("StorageNo1") : QStringLiteral("StorageNo"));
            storageName = text(two ? QStringLiteral("StorageName1") : QStringLiteral("StorageName"));
            if (two) {
                storageNo2 = text(QStringLiteral("StorageNo2"));
                storageName2 = text(QStringLiteral("StorageName2"));
            }
        }
        bindRules();
        // The head is left in insert or edit state, so the user can type into it straight away.
        if (m_head->IsEmpty())
            m_head->Append();
        else
            m_head->Edit();
    } catch (...) {
        m_loading = false;
        throw;
    }
    m_loading = false;
    m_dirty = false;
}

void StockBill::NewBill()
{
    OpenBillNo.clear();
    LoadBill();
}

bool StockBill::takeTypedWarehouse(const QString &code, bool target)
{
    QString &no = target ? storageNo2 : storageNo;
    QString &name = target ? storageName2 : storageName;
    const QString typed = checkedText(QStringLiteral("StorageNo"), code.trimmed());
    // Tells a warehouse whose name is NULL from one that does not exist; the returned value alone
    // could not.
    bool found = false;
    const QVariant stored =
        typed.isEmpty() ? QVariant()
                        : m_db.scalar(QStringLiteral("SELECT StorageName FROM tStorage WHERE %1")
                                          .arg(m_db.dialect().equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?"))),
                                      {typed}, &found);
    if (!found) {
        // Number and name are cleared together, so an unknown code does not leave the previous
        // warehouse in force.
        no.clear();
        name.clear();
        return false;
    }
    no = typed;
    name = stored.toString();
    return true;
}

bool StockBill::isViewOnly() const
{
    // A bill not yet stored is always open for entry. A stored one is closed if its kind says so,
    // if it is approved, or if it belongs to another shop.
    if (!isStored())
        return false;
    return m_kind.storedViewOnly || m_storedState == kApproved || isOtherShop(m_storedShop, m_context.shopNo);
}

Money StockBill::headMoney(const QString &field) const
{
    return moneyOf(m_head, field);
}

QString StockBill::headText(const QString &field) const
{
    TField *f = m_head->FindField(field);
    return f ? f->AsString().trimmed() : QString();
}

void StockBill::bindRules()
{
    for (TField *f : m_head->Fields())
        f->OnSetText = [this](TField *field, const QString &text) { headTextSet(field, text); };
    for (TField *f : m_lines->Fields())
        f->OnSetText = [this](TField *field, const QString &text) { lineTextSet(field, text); };
}

void StockBill::headTextSet(TField *field, const QString &text)
{
    // Read before the field is overwritten, because numberTyped may have to put it back.
    const QString previous = field->AsString();
    field->setAsString(isTextField(field) && m_kind.trimHeadText ? text.trimmed() : text);
    if (m_loading)
        return;
    // A changed number alone does not set m_dirty; otherwise numberTyped would take it for entered
    // data and refuse to switch bills.
    if (named(field, kBillNo)) {
        if (m_kind.typedNumber)
            numberTyped(field, previous, text.trimmed());
        return;
    }
    m_dirty = true;
}

void StockBill::numberTyped(TField *field, const QString &previous, const QString &typed)
{
    // Nothing to look up for an empty number, the number of the bill already open, or the number a
    // new bill would get anyway.
    if (typed.isEmpty() || sameCode(typed, OpenBillNo.trimmed()) || typed == newBillNo())
        return;
    checkedText(columnCaption(m_kind.doc->headTable, kBillNo), typed);
    const auto stored = DocumentStore(m_db, m_context).storedNumber(*m_kind.doc, typed);
    if (!stored)
        return; // an unused number becomes the bill's number at its save
    if (notice)
        notice(QStringLiteral("此单已存在!"));
    if (m_dirty || !m_lines->IsEmpty()) {
        // Switching would lose what was entered: the number goes back.
        field->setAsString(previous);
        return;
    }
    // Loaded once the entry of this field has finished.
    const QString number = *stored;
    // LoadBill empties the table this field belongs to, so it must not run inside the field's own
    // handler when it can be deferred. The number is captured by value because this call may have
    // ended by then.
    run([this, number] {
        OpenBillNo = number;
        LoadBill();
        if (reloaded)
            reloaded();
    });
}

void StockBill::lineTextSet(TField *field, const QString &text)
{
    field->setAsString(isTextField(field) ? text.trimmed() : text);
    if (m_loading)
        return;
    m_dirty = true;
    TDataSet *line = field->DataSet();
    const QString name = field->FieldName();
    // Only the factors of the amount trigger a recalculation. An amount typed by hand therefore
    // stays until one of them changes.
    switch (m_kind.lines) {
    case StockBillKind::Lines::Purchase:
    case StockBillKind::Lines::Transfer:
        // A typed cost is kept: the material's cost only prefills the line.
        if (sameCode(name, kCostPrice) || sameCode(name, kQty))
            lineAmount(line);
        break;
    case StockBillKind::Lines::Stocktaking:
        if (sameCode(name, kQty2)) {
            // Qty is the counted quantity less the book quantity. With 10 in the books and 8
            // counted it becomes -2, and at a cost of 5.00 the amount becomes -10.00.
            setMoney(line, kQty, moneyOf(line, kQty2) - moneyOf(line, kQty1));
            lineAmount(line);
        } else if (sameCode(name, kCostPrice) || sameCode(name, kQty)) {
            lineAmount(line);
        }
        break;
    case StockBillKind::Lines::Sales:
        if (sameCode(name, kPrice) || sameCode(name, kQty) || sameCode(name, kRebate))
            lineAmount(line);
        break;
    }
    // Comes last, so the look-up can overwrite the line and calculate its amount once more from
    // the values it filled in.
    if (sameCode(name, kItemCode) && !text.trimmed().isEmpty())
        itemCodeTyped(field, text.trimmed());
}

// The member hides the free function of the same name, hence qz:: in the call below.
void StockBill::lineAmount(TDataSet *line)
{
    const Money qty = moneyOf(line, kQty);
    if (m_kind.lines == StockBillKind::Lines::Sales)
        setMoney(line, kAmount, salesLineAmount(qty, moneyOf(line, kPrice), moneyOf(line, kRebate)));
    else
        setMoney(line, kAmount, qz::lineAmount(qty, moneyOf(line, kCostPrice)));
}

void StockBill::itemCodeTyped(TField *field, const QString &code)
{
    // Typed codes no engine stores (a NUL, half a surrogate pair) are
    // refused before any look-up, the same way on both engines: PostgreSQL's
    // driver would fail the look-up in its own words, SQLite find nothing.
    checkedText(columnCaption(m_kind.doc->lineTable, kItemCode), code);
    TDataSet *line = field->DataSet();
    const Dialect &d = m_db.dialect();
    const QString byCode = d.equalsNoCase(kItemCode, QStringLiteral("?"));
    // Item and warehouse ignore case, while the shop must match exactly. Only the current shop's
    // stock is considered.
    const auto stockRow = [&](const QString &warehouse) {
        return firstRow(m_db,
                        QStringLiteral("SELECT * FROM t_Stock WHERE %1 AND %2 AND ShopNo = ?")
                            .arg(byCode, d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?"))),
                        {code, warehouse.trimmed(), m_context.shopNo});
    };
    // With no picker set, a code that was not found simply stays in the line with the other fields
    // unchanged.
    const auto pick = [&] {
        if (picker)
            picker(line, code, storageNo);
    };
    switch (m_kind.lines) {
    case StockBillKind::Lines::Stocktaking: {
        // The book quantity belongs to a warehouse, so without one there is nothing to compare the
        // count with, and only the typed code remains.
        if (storageNo.trimmed().isEmpty()) {
            if (notice)
                notice(QStringLiteral("仓库要先选择下!"));
            if (warehouseFirst)
                warehouseFirst();
            return;
        }
        // Asked separately because firstRow leaves out the Qty column.
        SqlQuery q(m_db, QStringLiteral("SELECT Qty FROM t_Stock WHERE %1 AND %2 AND ShopNo = ?")
                             .arg(byCode, d.equalsNoCase(QStringLiteral("StorageNo"), QStringLiteral("?"))));
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec({code, storageNo.trimmed(), m_context.shopNo});
        if (!q.next()) {
            pick();
            return;
        }
        const Money book = Money::fromVariant(q.value(0));
        editIfNeeded(line);
        copyInto(line, stockRow(storageNo));
        // Set after the copy so that these values stand whatever the stock row brought along. The
        // count starts at the book quantity, so an untouched line has difference and amount zero.
        setMoney(line, kQty1, book);
        setMoney(line, kQty2, book);
        setMoney(line, kQty, Money());
        lineAmount(line);
        return;
    }
    case StockBillKind::Lines::Transfer: {
        // The current shop's row at the source gives material and cost.
        const DocumentRecord row = stockRow(storageNo);
        if (row.names().isEmpty()) {
            pick();
            return;
        }
        editIfNeeded(line);
        copyInto(line, row);
        lineAmount(line);
        return;
    }
    case StockBillKind::Lines::Purchase:
    case StockBillKind::Lines::Sales: {
        const DocumentRecord material =
            firstRow(m_db, QStringLiteral("SELECT * FROM tMaterial WHERE %1").arg(byCode), {code});
        if (material.names().isEmpty()) {
            pick();
            return;
        }
        editIfNeeded(line);
        copyInto(line, material);
        if (m_kind.lines == StockBillKind::Lines::Sales) {
            // The cost of a sale is the stock row's, however the material came.
            const DocumentRecord row = stockRow(storageNo);
            // Replaces the cost copied from the material. If the warehouse has no stock row, the
            // copied one remains.
            if (row.has(kCostPrice))
                setMoney(line, kCostPrice, Money::fromVariant(row.valueIfSet(kCostPrice)));
        }
        lineAmount(line);
        return;
    }
    }
}

void StockBill::recomputeTotals()
{
    Money amount, quantity, cost;
    TField *amountField = m_lines->FindField(kAmount);
    TField *qtyField = m_lines->FindField(kQty);
    TField *costField = m_lines->FindField(kCostPrice);
    // The rows are read by index and not with First and Next, so the user's current line is not
    // moved while this runs after a post.
    const int rows = m_lines->viewRowCount();
    for (int i = 0; i < rows; ++i) {
        const Money qty = qtyField ? Money::fromVariant(m_lines->viewValue(i, qtyField)) : Money();
        if (amountField)
            amount += Money::fromVariant(m_lines->viewValue(i, amountField));
        quantity += qty;
        // Each line is rounded before it is added, so the total equals the sum of the line costs:
        // three lines of 1.25 x 0.3333 give 3 x 0.4166 = 1.2498, while rounding only the sum would
        // give 1.2499.
        if (costField)
            cost += qty.mul(Money::fromVariant(m_lines->viewValue(i, costField))).rounded(4);
    }
    // Leaves the head in edit state, so a caller that needs it posted has to post it afterwards.
    editIfNeeded(m_head);
    setMoney(m_head, QStringLiteral("TotalAmount"), amount);
    if (m_head->FindField(QStringLiteral("TotalQuantity")))
        setMoney(m_head, QStringLiteral("TotalQuantity"), quantity);
    if (m_kind.lines == StockBillKind::Lines::Sales)
        setMoney(m_head, QStringLiteral("CostAmount"), cost);
}

void StockBill::postPending() const
{
    // Lines go before the head, because posting a line puts the head back into edit state.
    if (isEditing(m_lines)) {
        // A newly inserted line with nothing but the preset bill number is dropped, so an
        // untouched last row is not saved. An existing line being edited is posted even when it
        // has been emptied.
        bool blank = m_lines->State() == TDataSetState::dsInsert;
        for (TField *f : m_lines->Fields())
            blank = blank && (named(f, kBillNo) || DocumentRecord::isEmptyValue(f->Value()));
        if (blank)
            m_lines->Cancel();
        else
            m_lines->Post();
    }
    if (isEditing(m_head))
        m_head->Post();
}

StockDocument StockBill::document() const
{
    // Copies values out of the tables, so changes to the result do not reach the screen. Rows
    // still being entered should be posted first, as SaveBill does.
    StockDocument doc;
    doc.openBillNo = isStored() ? OpenBillNo : QString();
    doc.openHeadId = m_openHeadId;
    for (TField *f : m_head->Fields())
        doc.head.set(f->FieldName(), f->Value());
    const int rows = m_lines->viewRowCount();
    for (int i = 0; i < rows; ++i) {
        DocumentRecord line;
        for (TField *f : m_lines->Fields())
            line.set(f->FieldName(), m_lines->viewValue(i, f));
        doc.lines << line;
    }
    doc.storageNo = storageNo;
    doc.storageName = storageName;
    doc.storageNo2 = storageNo2;
    doc.storageName2 = storageName2;
    return doc;
}

DocumentSaveResult StockBill::SaveBill(bool approve)
{
    if (isViewOnly())
        throw DocumentError(DocumentError::Kind::OtherShop, isOtherShop(m_storedShop, m_context.shopNo)
                                                                 ? QStringLiteral("非本店数据,不能修改!")
                                                                 : QStringLiteral("已审核不得修改"));
    // The first call brings the pending line into the totals; recomputeTotals then opens the head
    // again, so a second call has to post it.
    postPending();
    recomputeTotals();
    postPending();
    StockDocument doc = document();
    // Set in the copy only, so a save that fails does not leave the displayed bill marked as
    // approved.
    if (approve)
        doc.head.set(kState, kApproved);
    // If this throws, the steps below are skipped: the bill keeps its old number and state and the
    // entries stay in the tables.
    const DocumentSaveResult saved =
        runUnit(m_db, [&](Transaction &tx) { return m_service->save(tx, *m_kind.doc, doc); });

    // The tables show what was written.
    m_loading = true;
    m_head->Edit();
    m_head->FindField(kBillNo)->setAsString(saved.billNo);
    setMoney(m_head, QStringLiteral("Payed"), saved.payed);
    if (approve)
        m_head->FindField(kState)->setAsString(kApproved);
    if (TField *shop = m_head->FindField(QStringLiteral("ShopNo")))
        shop->setAsString(m_context.shopNo);
    m_head->Post();
    const QList<DocumentRecord> stamped = StockDocumentService::stampedLines(*m_kind.doc, doc);
    int i = 0;
    // Relies on the stamped lines having the order of the table's rows. ID is left out of the
    // copy, so the row keeps the one it has.
    for (m_lines->First(); !m_lines->Eof() && i < stamped.size(); m_lines->Next(), ++i) {
        m_lines->Edit();
        for (TField *f : m_lines->Fields())
            if (stamped[i].has(f->FieldName()) && !named(f, QStringLiteral("ID")))
                f->setValue(stamped[i].valueIfSet(f->FieldName()));
        m_lines->FindField(kBillNo)->setAsString(saved.billNo);
        m_lines->Post();
    }
    // Ready for further entry, as after LoadBill.
    m_head->Edit();
    m_loading = false;
    OpenBillNo = saved.billNo;
    m_openHeadId = saved.headId;
    m_storedShop = m_context.shopNo;
    m_storedState = approve ? kApproved : headText(kState);
    // Cleared last, since posting the stamped lines above has set it through AfterPost.
    m_dirty = false;
    return saved;
}

} // namespace qz
