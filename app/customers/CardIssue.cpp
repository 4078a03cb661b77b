#include "app/customers/CardIssue.h"

#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/documents/ShownRow.h"
#include "app/documents/StoredRow.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

const QString IssueRemark = QStringLiteral("美容卡预收");

// The columns of t_Card the editor owns on a stored card: never ID, the
// number, Amount (written as a difference) or AddVal (the bills' points).
const QStringList &ownedColumns()
{
    static const QStringList c{"CardType", "CCode",   "CName",    "IDCard",     "Tel",        "Addr",  "PassWord",
                               "BillDate", "BeginDate", "EndDate", "FirstSum",  "XZhe",       "CZhe",  "Rebate",
                               "IsTimeCard", "IsDateCard", "State", "Remark",    "ShopNo"};
    return c;
}

QString day(const QDate &d)
{
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// A record value as the save writes it into its column: an empty one as 0
// for a number, else as no value of the column's kind.
QVariant written(const ColumnShape &c, const QVariant &v)
{
    if (!DocumentRecord::isEmptyValue(v))
        return columnValue(c, v);
    switch (c.kind) {
    case ColumnShape::Kind::Number:
        return Money().toVariant();
    case ColumnShape::Kind::Integer:
        return QVariant(qlonglong(0));
    case ColumnShape::Kind::DateTime:
        return QVariant(QMetaType(QMetaType::QDateTime));
    default:
        return QVariant(QMetaType(QMetaType::QString));
    }
}

// The editor's copy of a stored card: each column the editor owns as it
// was loaded and as the operator left it, and what the write binds for it.
// 卡余额 is among them to be checked (changed at both counters it is
// refused), but is written as a difference.
struct HeadChange {
    ShownRow row;
    QVariantMap values; // by column name, as the write binds them
};

HeadChange headChange(Database &db, const TableShape &shape, const DocumentRecord &loaded, const DocumentRecord &edited)
{
    HeadChange out;
    // The card as it was read: what the stored row must still hold, its
    // blanks and times of day included.
    out.row.asRead(loaded.toMap());
    for (const QString &name : ownedColumns() + QStringList{QStringLiteral("Amount")}) {
        const ColumnShape *c = shape.column(name);
        if (!c)
            continue;
        const QVariant was = written(*c, loaded.valueIfSet(name));
        const QVariant now = written(*c, edited.valueIfSet(name));
        switch (c->kind) {
        case ColumnShape::Kind::Number:
            out.row.add(name, was.value<Money>(), now.value<Money>());
            break;
        case ColumnShape::Kind::Integer:
            out.row.add(name, qint64(was.toLongLong()), qint64(now.toLongLong()));
            break;
        case ColumnShape::Kind::DateTime:
            out.row.add(name, was.toDateTime(), now.toDateTime());
            break;
        default:
            out.row.add(name, was.toString(), now.toString());
            break;
        }
        out.values.insert(name, db.toSqlValue(now));
    }
    return out;
}

} // namespace

DocumentRecord CardHeadRules::newCard(const QDate &today, const QString &shopNo)
{
    return {{QStringLiteral("BillDate"), day(today)},
            {QStringLiteral("BeginDate"), day(today)},
            {QStringLiteral("EndDate"), day(today.addYears(1))},
            {QStringLiteral("State"), QStringLiteral("使用")},
            {QStringLiteral("IsTimeCard"), 0},
            {QStringLiteral("IsDateCard"), 0},
            {QStringLiteral("ShopNo"), shopNo}};
}

DocumentRecord CardHeadRules::typeApplied(const CardTypePreset &type, const QDate &today)
{
    DocumentRecord r{{QStringLiteral("FirstSum"), type.amount.toVariant()},
                     {QStringLiteral("XZhe"), type.xzhe.toVariant()},
                     {QStringLiteral("CZhe"), type.czhe.toVariant()},
                     {QStringLiteral("Rebate"), type.rebate.toVariant()},
                     {QStringLiteral("IsTimeCard"), type.isTimeCard ? 1 : 0},
                     {QStringLiteral("IsDateCard"), type.isDateCard ? 1 : 0},
                     {QStringLiteral("Amount"),
                      (type.isTimeCard || type.isDateCard ? Money() : type.amount).toVariant()}};
    if (type.isDateCard)
        r.set(QStringLiteral("EndDate"), day(today.addMonths(type.monQty)));
    return r;
}

DocumentRecord CardHeadRules::kindApplied(bool timeCard, bool dateCard, Money firstSum,
                                          const std::optional<CardTypePreset> &type, const QDate &today)
{
    DocumentRecord r{{QStringLiteral("Amount"), (timeCard || dateCard ? Money() : firstSum).toVariant()}};
    if (type)
        r.set(QStringLiteral("EndDate"), day(dateCard ? today.addMonths(type->monQty) : today.addYears(1)));
    return r;
}

QString CardStore::cardIs(const QString &column) const
{
    return m_db.dialect().equalsNoCase(column, QStringLiteral("?"));
}

bool CardStore::exists(const QString &cardNo)
{
    if (!isWritableText(cardNo))
        return false;
    bool found = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_Card WHERE ") + cardIs(), {cardNo.trimmed()}, &found);
    return found;
}

bool CardStore::isOtherStored(const QString &typed, const QString &openingNo)
{
    const QString t = typed.trimmed();
    return !t.isEmpty() && !sameCode(t, openingNo.trimmed()) && exists(t);
}

QString CardStore::numberAfterCustomerPick(const QString &held, const QString &recorded, const QString &openingNo)
{
    const QString r = recorded.trimmed();
    if (!openingNo.trimmed().isEmpty() || r.isEmpty() || exists(r))
        return held;
    return r;
}

DocumentRecord CardStore::loadCard(const QString &cardNo)
{
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM t_Card WHERE ") + cardIs());
    q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    q.exec({cardNo.trimmed()});
    return q.next() ? recordOfRow(q) : DocumentRecord();
}

QList<DocumentRecord> CardStore::loadVehicles(const QString &cardNo)
{
    QList<DocumentRecord> out;
    SqlQuery q(m_db, QStringLiteral("SELECT * FROM t_CardVin WHERE ") + cardIs() + QStringLiteral(" ORDER BY ItemIndex, ID"));
    q.exec({cardNo.trimmed()});
    while (q.next())
        out << recordOfRow(q);
    return out;
}

void CardStore::check(const CardEdit &edit)
{
    const QString no = edit.head.text(QStringLiteral("CardNo"));
    if (no.isEmpty())
        throw CustomerError(QStringLiteral("卡号不能为空!!"));
    if (edit.head.text(QStringLiteral("CardType")).isEmpty())
        throw CustomerError(QStringLiteral("卡类型不能为空!!"));
    // Number and type are looked up below: checked as their write checks them first.
    ColumnLimits::of(m_db, QStringLiteral("t_Card"))
        .checked({QStringLiteral("CardNo"), QStringLiteral("CardType")}, {no, edit.head.text(QStringLiteral("CardType"))},
                 {QStringLiteral("卡号"), QStringLiteral("卡类型")});
    if (!sameCode(no, edit.openingNo.trimmed()) && exists(no))
        throw CustomerError(QStringLiteral("此卡号已存在,请重新录入!"));
    if (edit.head.value(QStringLiteral("PassWord")).toString() != edit.confirmPassword)
        throw CustomerError(QStringLiteral("两次录入密码不一致,不能保存!!"));
    for (const DocumentRecord &v : edit.vehicles)
        if (v.text(QStringLiteral("VIN")).isEmpty())
            throw CustomerError(QStringLiteral("车号不能为空!"));
}

void CardStore::insertCard(const DocumentRecord &headIn)
{
    DocumentRecord head = headIn;
    head.remove(QStringLiteral("ID"));
    head.remove(QStringLiteral("AddVal"));
    RowWriter(m_db, QStringLiteral("t_Card")).insert(head);
}

std::optional<QVariantMap> CardStore::lockStored(const QString &cardNo)
{
    return lockStoredRowWhere(m_db, QStringLiteral("t_Card"), cardIs(), {cardNo});
}

void CardStore::updateCard(const CardEdit &edit, const QVariantMap &stored)
{
    const HeadChange change = headChange(m_db, TableShape::of(m_db, QStringLiteral("t_Card")), edit.loadedHead, edit.head);
    // Fields the operator left alone are not written: whatever another
    // counter stored in them meanwhile (a payment's 已完卡, a refund's 使用,
    // its 卡余额) stays. One the operator changed must still hold what was
    // loaded.
    change.row.requireAsShown(stored, ShownRow::Check::ChangedColumns);
    StoredRowUpdate update;
    for (const QString &name : change.row.changedColumns())
        if (name != QLatin1String("Amount"))
            update.set(name, change.values.value(name));
    const Money storedAmount = Money::fromVariant(storedValue(stored, QStringLiteral("Amount")));
    const Money delta = edit.head.money(QStringLiteral("Amount")) - edit.loadedHead.money(QStringLiteral("Amount"));
    if (!delta.isZero()) {
        const Money after = storedAmount + delta;
        if (after.isNegative())
            throw CustomerError(QStringLiteral("卡余额不足!"));
        if (!after.isStorable())
            throw CustomerError(QStringLiteral("“卡余额”的值 %1 ").arg(after.toString()) + Money::storableRangeText());
        update.assign(QStringLiteral("Amount = ") + Dialect::money(QStringLiteral("Amount + CAST(? AS NUMERIC(19,4))")),
                      m_db.toSqlValue(delta.toVariant()));
    }
    update.run(m_db, QStringLiteral("t_Card"), storedValue(stored, QStringLiteral("ID")));
}

void CardStore::save(Transaction &tx, const CardEdit &edit)
{
    WorkScope work(tx, m_db);
    check(edit);
    try {
        write(tx, edit);
    } catch (const ValueRefused &e) {
        throw CustomerError(e.message());
    }
}

void CardStore::write(Transaction &tx, const CardEdit &edit)
{
    const QString no = edit.head.text(QStringLiteral("CardNo"));

    // The stored card, locked: a new number is a new card. The card loaded
    // is found by its ID, never another card issued under its number since.
    QString previousCustomer;
    const bool sameCard = !edit.openingNo.trimmed().isEmpty() && sameCode(no, edit.openingNo.trimmed());
    const bool loaded = edit.loadedHead.size() > 0;
    const QVariant loadedId = edit.loadedHead.valueIfSet(QStringLiteral("ID"));
    std::optional<QVariantMap> stored;
    if (sameCard)
        stored = loaded && !DocumentRecord::isEmptyValue(loadedId) ? lockStoredRow(m_db, QStringLiteral("t_Card"), loadedId)
                                                                  : lockStored(no);
    if (stored && !sameCode(storedValue(*stored, QStringLiteral("CardNo")).toString().trimmed(), no))
        throw RowChangedElsewhere();
    if (!sameCard || (!stored && !loaded)) {
        DocumentRecord head = edit.head;
        head.set(QStringLiteral("CardNo"), no);
        insertCard(head);
    } else {
        // Deleted meanwhile, or issued at another counter since this editor
        // opened on a new card: nothing of the editor's copy is written.
        if (!stored || !loaded)
            throw RowChangedElsewhere();
        previousCustomer = storedValue(*stored, QStringLiteral("CCode")).toString().trimmed();
        updateCard(edit, *stored);
    }

    m_db.exec(QStringLiteral("DELETE FROM t_CardVin WHERE ") + cardIs(), {no});
    QList<DocumentRecord> vehicles = edit.vehicles;
    for (int i = 0; i < vehicles.size(); ++i) {
        vehicles[i].remove(QStringLiteral("ID"));
        vehicles[i].set(QStringLiteral("CardNo"), no);
        vehicles[i].set(QStringLiteral("ItemIndex"), i + 1);
    }
    RowWriter(m_db, QStringLiteral("t_CardVin")).insertAll(vehicles);

    // The rest follows the card as stored now, with what other counters
    // changed in the fields this editor left alone.
    SqlQuery now(m_db, QStringLiteral("SELECT CName, CardType, FirstSum, BeginDate, Amount, CCode FROM t_Card WHERE ") + cardIs());
    now.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
    now.exec({no});
    if (!now.next())
        throw RowChangedElsewhere();
    const QVariant name = now.value(0);
    const QString type = now.value(1).toString().trimmed();
    const Money firstSum = Money::fromVariant(now.value(2));
    const QVariant begin = now.value(3);
    const Money balance = Money::fromVariant(now.value(4));
    const QString customer = now.value(5).toString().trimmed();
    now.raw().finish();

    bool hasCounts = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_CardTime WHERE ") + cardIs(), {no}, &hasCounts);
    if (!hasCounts)
        CardLedger(m_db).grantTypeServices(tx, no, type);

    m_db.exec(QStringLiteral("DELETE FROM t_CardAdd WHERE ") + cardIs() + QStringLiteral(" AND Remark = ?"),
              {no, IssueRemark});
    DocumentRecord issue{{QStringLiteral("CardNo"), no},
                         {QStringLiteral("CName"), name},
                         {QStringLiteral("Remark"), IssueRemark},
                         {QStringLiteral("CardType"), type},
                         {QStringLiteral("Amount"), firstSum.toVariant()},
                         {QStringLiteral("BillDate"), begin},
                         {QStringLiteral("Balance"), balance.toVariant()},
                         {QStringLiteral("IsAdd"), 0},
                         {QStringLiteral("ShopNo"), edit.shopNo}};
    RowWriter(m_db, QStringLiteral("t_CardAdd")).insert(issue);

    if (!previousCustomer.isEmpty() && !sameCode(previousCustomer, customer))
        m_db.exec(QStringLiteral("UPDATE t_Client SET CardNo = '' WHERE ") + cardIs(QStringLiteral("CCode"))
                      + QStringLiteral(" AND ") + cardIs(),
                  {previousCustomer, no});
    if (!customer.isEmpty())
        m_db.exec(QStringLiteral("UPDATE t_Client SET CardNo = ? WHERE ") + cardIs(QStringLiteral("CCode")), {no, customer});
}

} // namespace qz
