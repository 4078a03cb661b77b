#pragma once

#include "platform/Money.h"

#include <QList>
#include <QString>

namespace qz {

class Database;
class Transaction;

// One line of the opening-stock editor.
struct OpeningLine {
    QString itemCode, itemName, model, unitCode, location, remark;
    Money qty;
    Money costPrice;
    Money amount; // the value of the line; qty x cost unless typed
};

// Opening stock (t_FirstIn): what a shop held in a warehouse when it
// started keeping stock here. Its stock moves in quantity and in value
// (StockValueIn), and the row keeps what its booking did to the stock's
// average (CostBefore, CostAfter). Saving a material again takes the stored
// row's booking back (exactly, while nothing moved the average since) and
// books the new one; a row without that record moves the stock by the
// difference. Deleting the row takes its booking back. No number, no
// journal rows. Writers run in the caller's unit of work.
class OpeningStock {
public:
    OpeningStock(Database &db, QString currentShop);

    // Checks before the unit of work: the warehouse ("仓库编码不能为空!!")
    // and every line's material ("配件编码不能为空!"); StockError.
    static void check(const QString &storageNo, const QList<OpeningLine> &lines);

    // The lines in their order, each against the opening row the line
    // before left (two lines of one material leave stock and opening row
    // agreeing).
    void save(Transaction &tx, const QString &storageNo, const QString &storageName, const QList<OpeningLine> &lines);

    // Deletes the opening row of the material in the warehouse for `shopNo`
    // and takes its quantity and value out of stock (a missing stock row
    // stays missing). Another shop's row: DocumentError OtherShop
    // "非本店数据,不能删除!".
    void remove(Transaction &tx, const QString &itemCode, const QString &storageNo, const QString &shopNo);

private:
    Database &m_db;
    QString m_shop;
};

} // namespace qz
