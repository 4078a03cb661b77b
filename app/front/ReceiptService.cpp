#include "app/front/ReceiptService.h"

#include "app/customers/CardLedger.h"
#include "app/documents/DocumentStore.h"
#include "app/documents/TableShape.h"
#include "app/front/SettlementBillService.h"
#include "platform/CodeRule.h"
#include "platform/Database.h"

#include <map>

namespace qz {

namespace {

const QString kSaveFailed = QStringLiteral("存盘失败！");
const QString kCardPay = QStringLiteral("卡付");

} // namespace

struct ReceiptService::Statements {
    explicit Statements(Database &db) : cards(db) {}
    SqlQuery &query(Database &db, const QString &sql)
    {
        std::unique_ptr<SqlQuery> &q = queries[sql];
        if (!q) {
            q = std::make_unique<SqlQuery>(db, sql);
            q->raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        }
        return *q;
    }
    CardLedger cards;
    std::map<QString, std::unique_ptr<SqlQuery>> queries;
};

ReceiptService::ReceiptService(Database &db, QString shopNo)
    : m_db(db), m_shopNo(shopNo.isNull() ? QStringLiteral("") : std::move(shopNo)),
      m_st(std::make_unique<Statements>(db))
{
}

ReceiptService::~ReceiptService() = default;

ReceiptPlan ReceiptService::plan(const ReceiptEntry &entry, Money due, std::optional<Money> cardBalance) const
{
    const QString text = entry.amountText.trimmed().isEmpty() ? QStringLiteral("0") : entry.amountText.trimmed();
    QString why;
    const std::optional<Money> amount = Money::parse(text, &why);
    if (!amount || amount->isNegative())
        throw ReceiptError(ReceiptError::Check::BadAmount, QStringLiteral("收款金额不正确: %1").arg(text));
    if (entry.payKind == kCardPay) {
        if (entry.cardNo.trimmed().isEmpty())
            throw ReceiptError(ReceiptError::Check::NoCard,
                               QStringLiteral("没有会员卡号,请选择其他付款方式,否则不能收款!"));
        if (cardBalance && *cardBalance < *amount)
            throw ReceiptError(ReceiptError::Check::CardShort, QStringLiteral("卡金额不足,不能收款!"));
    }
    return {*amount, due - *amount};
}

Money ReceiptService::receivedTotal(const QString &billNo)
{
    SqlQuery &q = m_st->query(m_db, QStringLiteral("SELECT Amount FROM t_ReceptionDlt3 WHERE BillNo = ?"));
    q.exec({billNo.trimmed()});
    Money sum;
    while (q.next())
        sum += Money::fromVariant(q.value(0));
    q.raw().finish();
    return sum;
}

void ReceiptService::record(Transaction &tx, const BillKind &kind, const ReceiptEntry &entry, Money amount,
                            bool writeOff)
{
    WorkScope work(tx, m_db);
    const Dialect &d = m_db.dialect();
    const QString head = TableShape::of(m_db, kind.headTable).table();
    SqlQuery &lock = m_st->query(m_db, QStringLiteral("SELECT ID, BillNo, TotalAmount, DecAmount FROM %1 WHERE %2%3")
                                           .arg(head, d.equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?")),
                                                d.forUpdate()));
    lock.exec({entry.billNo.trimmed()});
    if (!lock.next()) {
        lock.raw().finish();
        // Deleted meanwhile: no receipt for a bill that is gone.
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed, QStringLiteral("no bill ") + entry.billNo);
    }
    const qlonglong id = lock.value(0).toLongLong();
    const QString billNo = lock.value(1).toString().trimmed();
    const Money total = Money::fromVariant(lock.value(2));
    const Money decAmount = Money::fromVariant(lock.value(3));
    lock.raw().finish();

    const QString card = entry.cardNo.trimmed();
    m_st->query(m_db, QStringLiteral("INSERT INTO t_ReceptionDlt3 (BillNo, ReceivTime, Amount, Remark, acctype, BNO, "
                                     "CardNo, ShopNo) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"))
        .exec({billNo, QDateTime(entry.date, QTime(0, 0)), amount.toVariant(), entry.remark, entry.payKind,
               entry.voucher, card, m_shopNo});

    QVariant cardLeft;
    if (entry.payKind == kCardPay && !card.isEmpty() && !amount.isZero()) {
        try {
            m_st->cards.pay(tx, card, amount);
        } catch (const CardError &e) {
            if (e.message() == QStringLiteral("卡余额不足!"))
                throw ReceiptError(ReceiptError::Check::CardShort, QStringLiteral("卡金额不足,不能收款!"));
            throw DocumentError(DocumentError::Kind::Check, e.message());
        }
        if (const auto b = m_st->cards.balance(card))
            cardLeft = b->amount.toVariant();
    }

    const Money received = checkedMoney(QStringLiteral("Received"), receivedTotal(billNo));
    QString set = QStringLiteral("Received = ?");
    QVariantList values{received.toVariant()};
    // The special bills' head keeps no card balance.
    if (cardLeft.isValid() && TableShape::of(m_db, kind.headTable).column(QStringLiteral("ThisCardSum"))) {
        set += QStringLiteral(", ThisCardSum = ?");
        values << cardLeft;
    }
    if (writeOff && decAmount.isZero() && total - received > Money()) {
        set += QStringLiteral(", DecAmount = ?");
        values << (total - received).toVariant();
    }
    values << id;
    m_st->query(m_db, QStringLiteral("UPDATE %1 SET %2 WHERE ID = ?").arg(head, set)).exec(values);
}

void ReceiptService::record(const BillKind &kind, const ReceiptEntry &entry, Money amount, bool writeOff)
{
    try {
        Transaction tx(m_db);
        record(tx, kind, entry, amount, writeOff);
        tx.commit();
    } catch (const DocumentError &) {
        throw;
    } catch (const ValueRefused &e) {
        throw valueFailure(DocumentError::Kind::SaveFailed, kSaveFailed, e);
    } catch (const std::exception &e) {
        throw DocumentError(DocumentError::Kind::SaveFailed, kSaveFailed, QString::fromUtf8(e.what()));
    }
}

void ReceiptService::refreshReceived(Transaction &tx, const BillKind &kind, const QString &billNo)
{
    WorkScope work(tx, m_db);
    const QString head = TableShape::of(m_db, kind.headTable).table();
    const Money received = checkedMoney(QStringLiteral("Received"), receivedTotal(billNo));
    m_st->query(m_db, QStringLiteral("UPDATE %1 SET Received = ? WHERE BillNo = ?").arg(head))
        .exec({received.toVariant(), billNo.trimmed()});
}

} // namespace qz
