#include "app/customers/CardIssue.h"

#include "app/customers/CardLedger.h"
#include "app/customers/CustomerError.h"
#include "app/documents/TableShape.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

#include <QSqlRecord>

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

void CardStore::updateCard(qlonglong id, const DocumentRecord &head, Money delta, Money stored)
{
    const TableShape &shape = TableShape::of(m_db, QStringLiteral("t_Card"));
    QStringList sets;
    QVariantList values;
    for (const QString &name : ownedColumns()) {
        const ColumnShape *c = shape.column(name);
        if (!c)
            continue;
        const QVariant v = head.valueIfSet(name);
        sets << name + QStringLiteral(" = ?");
        if (DocumentRecord::isEmptyValue(v))
            values << (c->kind == ColumnShape::Kind::Number || c->kind == ColumnShape::Kind::Integer
                           ? QVariant(0)
                           : m_db.toSqlValue(QVariant(QMetaType(c->kind == ColumnShape::Kind::DateTime
                                                                       ? QMetaType::QDateTime
                                                                       : QMetaType::QString))));
        else
            values << m_db.toSqlValue(columnValue(*c, v));
    }
    if (!delta.isZero()) {
        if ((stored + delta).isNegative())
            throw CustomerError(QStringLiteral("卡余额不足!"));
        if (!(stored + delta).isStorable())
            throw CustomerError(QStringLiteral("“卡余额”的值 %1 ").arg((stored + delta).toString()) +
                                Money::storableRangeText());
        sets << QStringLiteral("Amount = ") + Dialect::money(QStringLiteral("Amount + CAST(? AS NUMERIC(19,4))"));
        values << m_db.toSqlValue(delta.toVariant());
    }
    values << id;
    m_db.exec(QStringLiteral("UPDATE t_Card SET %1 WHERE ID = ?").arg(sets.join(QStringLiteral(", "))), values);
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
    const QString type = edit.head.text(QStringLiteral("CardType"));
    const QString customer = edit.head.text(QStringLiteral("CCode"));

    // The stored card, locked: a new number is a new card.
    qlonglong id = -1;
    Money stored;
    QString previousCustomer;
    if (!edit.openingNo.trimmed().isEmpty() && sameCode(no, edit.openingNo.trimmed())) {
        SqlQuery lock(m_db, QStringLiteral("SELECT ID, Amount, CCode FROM t_Card WHERE ") + cardIs() + m_db.dialect().forUpdate());
        lock.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        lock.exec({no});
        if (lock.next()) {
            id = lock.value(0).toLongLong();
            stored = Money::fromVariant(lock.value(1));
            previousCustomer = lock.value(2).toString().trimmed();
        }
        lock.raw().finish();
    }
    if (id < 0) {
        DocumentRecord head = edit.head;
        head.set(QStringLiteral("CardNo"), no);
        insertCard(head);
    } else {
        const Money typed = edit.head.money(QStringLiteral("Amount"));
        updateCard(id, edit.head, typed - edit.loadedAmount, stored);
    }

    m_db.exec(QStringLiteral("DELETE FROM t_CardVin WHERE ") + cardIs(), {no});
    QList<DocumentRecord> vehicles = edit.vehicles;
    for (int i = 0; i < vehicles.size(); ++i) {
        vehicles[i].remove(QStringLiteral("ID"));
        vehicles[i].set(QStringLiteral("CardNo"), no);
        vehicles[i].set(QStringLiteral("ItemIndex"), i + 1);
    }
    RowWriter(m_db, QStringLiteral("t_CardVin")).insertAll(vehicles);

    bool hasCounts = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_CardTime WHERE ") + cardIs(), {no}, &hasCounts);
    if (!hasCounts)
        CardLedger(m_db).grantTypeServices(tx, no, type);

    m_db.exec(QStringLiteral("DELETE FROM t_CardAdd WHERE ") + cardIs() + QStringLiteral(" AND Remark = ?"),
              {no, IssueRemark});
    bool found = false;
    const Money balance = Money::fromVariant(
        m_db.scalar(QStringLiteral("SELECT Amount FROM t_Card WHERE ") + cardIs(), {no}, &found));
    DocumentRecord issue{{QStringLiteral("CardNo"), no},
                         {QStringLiteral("CName"), edit.head.valueIfSet(QStringLiteral("CName"))},
                         {QStringLiteral("Remark"), IssueRemark},
                         {QStringLiteral("CardType"), type},
                         {QStringLiteral("Amount"), edit.head.money(QStringLiteral("FirstSum")).toVariant()},
                         {QStringLiteral("BillDate"), edit.head.valueIfSet(QStringLiteral("BeginDate"))},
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
