/*
 * Loads a card's gifted service lines and saves an edited list against the list that was loaded.
 * save locks the card, checks the edited lines, compares the kept ones with the rows stored now,
 * and then deletes, updates and inserts. Counts are written as the difference between loaded and
 * edited, so the caller must hand back the loaded list unchanged. The last check comes after the
 * writes, so a throw relies on the caller's unit being rolled back.
 */
#include "app/customers/CardTimes.h"

#include "app/customers/CustomerError.h"
#include "app/documents/ShownRow.h"
#include "app/documents/StoredRow.h"
#include "platform/CodeRule.h"
#include "platform/ColumnLimits.h"
#include "platform/Database.h"

namespace qz {

namespace {

// Expects code already trimmed and trims only the line's own. The pointer leads into the caller's
// list and holds only while that list is unchanged; nullptr means the item is not in it.
const GiftedLine *findLine(const QList<GiftedLine> &lines, const QString &code)
{
    for (const GiftedLine &l : lines)
        if (sameCode(l.code.trimmed(), code))
            return &l;
    return nullptr;
}

// The name is left out because save compares it through ShownRow.
bool countsChanged(const GiftedLine &was, const GiftedLine &now)
{
    return was.total != now.total || was.left != now.left || was.used != now.used;
}

} // namespace

// The order matters to save, which numbers the rows by their place in the edited list. An unknown
// card gives an empty list.
QList<GiftedLine> CardTimeStore::load(const QString &cardNo)
{
    QList<GiftedLine> out;
    SqlQuery q(m_db, QStringLiteral("SELECT SItemCode, SItemName, SZTime, STime, SYTime FROM t_CardTime WHERE ")
                         + m_db.dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?"))
                         + QStringLiteral(" ORDER BY ItemIndex, ID"));
    q.exec({cardNo.trimmed()});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toInt(), q.value(3).toInt(), q.value(4).toInt()});
    return out;
}

void CardTimeStore::save(Transaction &tx, const QString &cardNoIn, const QList<GiftedLine> &loaded,
                         const QList<GiftedLine> &edited, const QVariant &cardId)
{
    WorkScope work(tx, m_db);
    QString cardNo = cardNoIn.trimmed();
    if (cardNo.isEmpty())
        throw CustomerError(QStringLiteral("卡号不能为空!!"));
    if (!isWritableText(cardNo))
        throw CustomerError(QStringLiteral("此卡号不存在!"));
    // The card locked first, as every write of its counts does; new rows
    // carry its number as stored.
    const std::optional<QVariantMap> card = lockStoredRowWhere(
        m_db, QStringLiteral("t_Card"), m_db.dialect().equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")),
        {cardNo});
    if (card)
        cardNo = storedValue(*card, QStringLiteral("CardNo")).toString();
    // A given cardId ties the save to the row the editor opened: it stops when the number now
    // belongs to a row with another ID or to none. Without a cardId this test is skipped.
    if (cardId.isValid() && !cardId.isNull()
        && (!card || storedValue(*card, QStringLiteral("ID")).toLongLong() != cardId.toLongLong()))
        throw RowChangedElsewhere();
    QStringList seen;
    QVariantList names; // as they are written
    const ColumnLimits &limits = ColumnLimits::of(m_db, QStringLiteral("t_CardTime"));
    // This pass writes nothing, so a bad line is refused while the rows are still untouched. names
    // gets one entry per line, which keeps its index in step with edited.
    for (const GiftedLine &l : edited) {
        const QString code = l.code.trimmed();
        if (code.isEmpty())
            throw CustomerError(QStringLiteral("配件编码不能为空!"));
        names << limits
                     .checked({QStringLiteral("SItemCode"), QStringLiteral("SItemName")}, {code, l.name},
                              {QStringLiteral("项目编号"), QStringLiteral("项目名称")})
                     .at(1);
        if (l.total < 0 || l.left < 0 || l.used < 0)
            throw CustomerError(QStringLiteral("赠送次数不能小于0!"));
        // Compared by the code rule and not as plain text, because the statements below match rows
        // that way and two spellings of one code would hit the same row.
        for (const QString &s : seen)
            if (sameCode(s, code))
                throw CustomerError(QStringLiteral("赠送项目重复!"));
        seen << code;
    }
    const Dialect &d = m_db.dialect();
    const QString row = QStringLiteral(" WHERE %1 AND %2")
                            .arg(d.equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?")),
                                 d.equalsNoCase(QStringLiteral("SItemCode"), QStringLiteral("?")));
    // The lines kept from the loaded ones against the rows as stored now: a
    // row removed at another counter is not added back, and one the operator
    // changed must still be there with the name that was loaded. Counts move
    // by what the operator changed, so uses drawn meanwhile stay.
    SqlQuery storedLine(m_db, QStringLiteral("SELECT SItemName FROM t_CardTime") + row);
    QList<bool> writes; // per edited line: whether it is written
    QList<bool> renames;
    for (const GiftedLine &l : edited) {
        const QString code = l.code.trimmed();
        const GiftedLine *before = findLine(loaded, code);
        if (!before) {
            writes << true;
            renames << true;
            continue;
        }
        ShownRow name;
        name.add(QStringLiteral("SItemName"), before->name, l.name);
        storedLine.exec({cardNo, code});
        std::optional<QVariantMap> now;
        if (storedLine.next())
            now = QVariantMap{{QStringLiteral("SItemName"), storedLine.value(0)}};
        storedLine.raw().finish();
        // A line the operator left alone is not compared, so a change made to it at another
        // counter does not stop the save.
        if (name.anyChanged() || countsChanged(*before, l))
            name.requireAsShown(now, ShownRow::Check::ChangedColumns);
        // An untouched line whose row is gone gets false here, and the write loop passes it over
        // instead of inserting it again.
        writes << now.has_value();
        renames << name.anyChanged();
    }
    // Only lines that were loaded and then dropped are deleted. A row added at another counter is
    // in neither list and stays.
    for (const GiftedLine &l : loaded)
        if (!findLine(edited, l.code.trimmed()))
            m_db.exec(QStringLiteral("DELETE FROM t_CardTime") + row, {cardNo, l.code.trimmed()});

    SqlQuery add(m_db, QStringLiteral("UPDATE t_CardTime SET ItemIndex = ?, SZTime = SZTime + ?, STime = STime + ?, "
                                      "SYTime = SYTime + ?") + row);
    SqlQuery rename(m_db, QStringLiteral("UPDATE t_CardTime SET SItemName = ?") + row);
    SqlQuery insert(m_db, QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SItemName, SZTime, STime, SYTime, "
                                         "ItemIndex) VALUES (?, ?, ?, ?, ?, ?, ?)"));
    for (int i = 0; i < edited.size(); ++i) {
        if (!writes.at(i))
            continue;
        const GiftedLine &l = edited[i];
        const QString code = l.code.trimmed();
        const GiftedLine *before = findLine(loaded, code);
        const GiftedLine base = before ? *before : GiftedLine{};
        // Loaded as 10, 4, 6 and edited to 12, 6, 6, a line sends +2, +2, 0. If a use was drawn
        // meanwhile, the stored 10, 3, 7 becomes 12, 5, 7. A new line has a base of zeros and
        // sends its full counts. An untouched line sends zeros but still gets its new position.
        add.exec({i + 1, l.total - base.total, l.left - base.left, l.used - base.used, cardNo, code});
        // A new line is added as entered (or onto a row of its service
        // another counter added meanwhile).
        if (add.numRowsAffected() == 0)
            insert.exec({cardNo, code, names.at(i), l.total, l.left, l.used, i + 1});
        else if (renames.at(i))
            rename.exec({names.at(i), cardNo, code});
    }
    // The entered counts were checked above, but a difference applied to a row that has moved can
    // still fall below 0: lowering STime from 3 to 0 sends -3, and with 2 stored by then the row
    // ends at -1. The stored rows are therefore tested after the writes.
    bool negative = false;
    m_db.scalar(QStringLiteral("SELECT 1 FROM t_CardTime WHERE ")
                    + d.equalsNoCase(QStringLiteral("CardNo"), QStringLiteral("?"))
                    + QStringLiteral(" AND (SZTime < 0 OR STime < 0 OR SYTime < 0)"),
                {cardNo}, &negative);
    if (negative)
        throw CustomerError(QStringLiteral("赠送次数不能小于0!"));
}

} // namespace qz
