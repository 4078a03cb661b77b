#include "app/finance/PayVoucherService.h"

#include "app/documents/DocumentHead.h"
#include "app/documents/TableShape.h"
#include "app/shell/FindCondition.h"
#include "platform/CodeRule.h"

#include <QRegularExpression>

namespace qz {

namespace {

const QString kHead = QStringLiteral("t_PayMst");
const QString kLines = QStringLiteral("t_Paydlt");

DocumentRecord recordOf(SqlQuery &q, const TableShape &shape)
{
    DocumentRecord r;
    for (const ColumnShape &c : shape.columns())
        r.set(c.name, q.value(c.name));
    return DocumentRecord::of(shape, r);
}

} // namespace

bool LoadedVoucher::approved() const
{
    return head.text(QStringLiteral("State")) == PayVoucherService::approvedState();
}

PayVoucherService::PayVoucherService(Database &db, DocumentContext context) : m_store(db, std::move(context)) {}

const DocumentKind &PayVoucherService::kind()
{
    static const DocumentKind k{QStringLiteral("支出证明"), QStringLiteral("ZC"), kHead, kLines, QString(),
                                emptyNumberMessage()};
    return k;
}

std::optional<LoadedVoucher> PayVoucherService::load(const QString &billNo)
{
    Database &db = m_store.database();
    const auto number = m_store.storedNumber(kind(), billNo);
    if (!number)
        return std::nullopt;
    LoadedVoucher v;
    v.billNo = *number;
    const TableShape &headShape = TableShape::of(db, kHead);
    SqlQuery h(db, QStringLiteral("SELECT * FROM t_PayMst WHERE BillNo = ?"));
    h.exec({*number});
    if (!h.next())
        return std::nullopt;
    v.head = recordOf(h, headShape);
    v.headId = h.value(QStringLiteral("ID")).toLongLong();
    h.raw().finish();
    const TableShape &lineShape = TableShape::of(db, kLines);
    SqlQuery l(db, QStringLiteral("SELECT * FROM t_Paydlt WHERE BillNo = ? ORDER BY ItemIndex, ID"));
    l.exec({*number});
    while (l.next())
        v.lines << recordOf(l, lineShape);
    return v;
}

bool PayVoucherService::exists(const QString &billNo)
{
    return m_store.exists(kind(), billNo);
}

Money PayVoucherService::total(const QList<DocumentRecord> &lines)
{
    Money sum;
    for (const DocumentRecord &l : lines)
        sum += l.money(QStringLiteral("Amount"));
    return sum;
}

DocumentSaveResult PayVoucherService::save(Transaction &tx, const NumberedDocument &voucher, bool approve)
{
    WorkScope work(tx, m_store.database());
    NumberedDocument doc = voucher;
    if (doc.head.text(QStringLiteral("BillNo")).isEmpty())
        throw DocumentError(DocumentError::Kind::EmptyBillNo, emptyNumberMessage());
    doc.head.set(QStringLiteral("BillNo"), doc.head.text(QStringLiteral("BillNo")));
    for (int i = 0; i < doc.lines.size(); ++i)
        doc.lines[i].set(QStringLiteral("ItemIndex"), i + 1);
    doc.head.set(QStringLiteral("TotalAmount"), total(doc.lines).toVariant());
    if (approve)
        doc.head.set(QStringLiteral("State"), approvedState());
    return m_store.save(tx, kind(), doc);
}

void PayVoucherService::remove(Transaction &tx, const QString &billNo, qint64 headId)
{
    m_store.remove(tx, kind(), billNo, headId);
}

void PayVoucherService::cancelApproval(Transaction &tx, const QString &billNo)
{
    Database &db = m_store.database();
    WorkScope work(tx, db);
    db.exec(QStringLiteral("UPDATE t_PayMst SET State = ? WHERE %1")
                .arg(db.dialect().equalsNoCase(QStringLiteral("BillNo"), QStringLiteral("?"))),
            {QString(), billNo.trimmed()});
}

QStringList PayVoucherService::unknownConditionColumns(const QString &condition)
{
    // The columns the page's conditions can name: its fields' and the paid
    // amount its 付款 choice compares.
    QStringList candidates{QStringLiteral("Payed")};
    for (const FindField &f : findPageFields(QStringLiteral("IN")))
        if (!f.column.isEmpty())
            candidates << f.column;
    const QStringList own = m_store.database().columnNames(kHead);
    const auto has = [](const QStringList &list, const QString &name) {
        for (const QString &c : list)
            if (c.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    QStringList missing;
    static const QRegularExpression word(QStringLiteral("[A-Za-z_][A-Za-z0-9_]*"));
    for (auto it = word.globalMatch(condition); it.hasNext();) {
        const QString name = it.next().captured(0);
        if (has(candidates, name) && !has(own, name) && !has(missing, name))
            missing << name;
    }
    return missing;
}

QString PayVoucherService::unknownColumnsMessage(const QStringList &columns)
{
    return QStringLiteral("支付凭证没有这些查询字段: %1").arg(columns.join(QStringLiteral(", ")));
}

NumberSwitch PayVoucherService::numberTyped(const QString &typed, const QString &openBillNo, bool unsavedChanges)
{
    const QString t = typed.trimmed();
    if (t.isEmpty() || sameCode(t, openBillNo.trimmed()) || !exists(t))
        return NumberSwitch::Stay;
    return unsavedChanges ? NumberSwitch::Refuse : NumberSwitch::Load;
}

} // namespace qz
