#pragma once

#include "app/documents/DocumentStore.h"

#include <QList>
#include <QString>
#include <optional>

namespace qz {

// A payment voucher as stored: head, lines in order, and the head's ID.
struct LoadedVoucher {
    QString billNo;
    qint64 headId = 0;
    DocumentRecord head;
    QList<DocumentRecord> lines;
    bool approved() const;
};

// What typing a number into 证明单号 does.
enum class NumberSwitch {
    Stay,   // the number is new (or the loaded one): keep editing
    Load,   // another stored voucher: load it in place of this one
    Refuse, // another stored voucher, but this one has unsaved changes: "此单已存在!"
};

// Payment vouchers ("支出证明"): head t_PayMst, lines t_Paydlt, numbers
// typed by the user. Saves and deletes go through the document store in the
// caller's unit of work, so head and lines are written or removed together
// and another shop's voucher is refused inside the unit.
class PayVoucherService {
public:
    PayVoucherService(Database &db, DocumentContext context);

    static const DocumentKind &kind();
    static QString approvedState() { return QStringLiteral("已审核"); }
    static QString emptyNumberMessage() { return QStringLiteral("证明单号不能为空!!"); }
    static QString approvedMessage() { return QStringLiteral("已审核不得修改"); }

    // The stored voucher of a number (the code rule), or nullopt.
    std::optional<LoadedVoucher> load(const QString &billNo);
    bool exists(const QString &billNo);

    // A line's amount from its quantity (a decimal) and unit cost.
    static Money lineAmount(Money qty, Money costPrice) { return qty.mul(costPrice); }
    static Money total(const QList<DocumentRecord> &lines);

    // Saves the editor's voucher: an empty number is refused, the lines are
    // numbered 1..n, TotalAmount is the sum of their amounts and State is
    // "已审核" when approving. Returns the number and head ID to keep.
    //
    // A stored voucher (voucher.openBillNo) is saved over what is stored
    // now, under its head's lock, with `asLoaded` the voucher as the editor
    // loaded it: one approved meanwhile is refused ("已审核不得修改"); of the
    // head only the fields the operator changed are written, and the lines
    // only when the operator changed them. A changed field (or the lines)
    // that another counter changed too, or a voucher deleted meanwhile, is
    // refused (RowChangedElsewhere); nothing is written.
    DocumentSaveResult save(Transaction &tx, const NumberedDocument &voucher,
                            const std::optional<LoadedVoucher> &asLoaded, bool approve = false);
    // Deletes the loaded voucher, head and lines together.
    void remove(Transaction &tx, const QString &billNo, qint64 headId);
    // 取消审核: the voucher's state is cleared.
    void cancelApproval(Transaction &tx, const QString &billNo);

    // The columns a condition of the query dialog's page "in" names that
    // t_PayMst lacks (ReBillNo, SCode, Payed ...): such a condition is
    // refused with a message instead of failing in the database.
    QStringList unknownConditionColumns(const QString &condition);
    static QString unknownColumnsMessage(const QStringList &columns);

    // A number typed into 证明单号 of an editor that loaded `openBillNo`.
    NumberSwitch numberTyped(const QString &typed, const QString &openBillNo, bool unsavedChanges);

private:
    // The stored voucher that `doc` replaces, with what the operator did
    // not change taken from it (see save()).
    void keepWhatOthersStored(NumberedDocument &doc, const std::optional<LoadedVoucher> &asLoaded);
    DocumentStore m_store;
};

} // namespace qz
