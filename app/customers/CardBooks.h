#pragma once

#include "platform/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantList>

namespace qz {

class Database;
class Transaction;

// The card list's writes: delete, stop and start a card.
class CardListService {
public:
    explicit CardListService(Database &db) : m_db(db) {}

    // A card of another shop (ShopNo set and different from `shopNo`).
    bool isOtherShop(const QString &cardNo, const QString &shopNo);
    // Deletes the card, its issue row, vehicles and gifted counts; its
    // recharge rows stay. The customer's CardNo is cleared where it names
    // this card.
    void removeCard(Transaction &tx, const QString &cardNo);
    // 停用 / 启用: the state whatever it was.
    void setState(Transaction &tx, const QString &cardNo, const QString &state);

private:
    Database &m_db;
};

// One recharge as the dialog enters it. Balance, name, type and kind come
// from the card as stored inside the save.
struct RechargeEntry {
    QString cardNo;
    Money amount;
    QString remark;
    QDate billDate;
    bool isAdd = false;     // grant the type's gifted services again
    QDate beginDate, endDate; // written to the card when writesDates
    bool writesDates = false; // 保存增加 sets the card's dates, 保存退出 keeps them
    QString shopNo;
};

// What the recharge dialog shows when the card number is left.
struct RechargeCard {
    QString name, type;
    Money balance;
    bool timeCard = false, dateCard = false;
    QDate beginDate, endDate;
    Money typeAmount;  // 本次充值 proposed: the type's amount
    int typeMonths = 0;
    bool typeFound = false;
};

class RechargeService {
public:
    explicit RechargeService(Database &db) : m_db(db) {}

    // nullopt-like: found false for an unknown card.
    bool card(const QString &cardNo, RechargeCard *out);
    // Stores the row and applies it: the amount onto a value card, the
    // type's services when isAdd, the validity dates when asked. Throws CustomerError
    // ("卡号和充值金额不能为空!", "充值金额必须大于0!", "此卡号不存在!") or
    // CardError before anything stays written. Returns the row's ID.
    qlonglong save(Transaction &tx, const RechargeEntry &entry);
    // Changes a stored row's 备注 only.
    void changeRemark(Transaction &tx, qlonglong id, const QString &remark);
    // Deletes a row and takes back what it applied (the amount off a value
    // card, the services when IsAdd), reading the row under its card's lock;
    // refused with CardError when the card no longer holds it;
    // "非本店数据,不能删除" for another shop's row, "此记录已被删除!" for a
    // row deleted meanwhile (at another counter), which moves the card no more.
    void remove(Transaction &tx, qlonglong id, const QString &shopNo);

private:
    Database &m_db;
};

// One points-for-gift bill.
struct GiftBill {
    QString cardNo;
    QString itemCode, itemName;
    Money points;        // DecVal
    bool serviceGift = true; // 赠送美容项目, else 赠送礼品
    QString remark;
    QDate billDate;
    QString shopNo;
};

class PointsGiftService {
public:
    explicit PointsGiftService(Database &db) : m_db(db) {}

    // Stores the bill, takes its points under the card's lock and grants one
    // time of a service gift. "卡号和赠送项目不能为空!", "卡积分余额不够扣减,不能保存!".
    qlonglong save(Transaction &tx, const GiftBill &bill);
    void changeRemark(Transaction &tx, qlonglong id, const QString &remark);
    // Deletes the bill and gives back its points (and the time of a service
    // gift; refused when that time was used), reading it under its card's
    // lock. "非本店数据,不能删除"; "此记录已被删除!" for a bill deleted
    // meanwhile, which gives nothing back again.
    void remove(Transaction &tx, qlonglong id, const QString &shopNo);

private:
    Database &m_db;
};

// The gift catalogue t_CardZsItem.
struct GiftItem {
    QString code, name;
    Money points, price;
    QString remark;
};

class GiftCatalogue {
public:
    explicit GiftCatalogue(Database &db) : m_db(db) {}

    // A code another row (not `exceptId`) has.
    bool isTaken(const QString &code, qlonglong exceptId = -1);
    // Inserts (id < 0) or changes a row. "赠送编码不能为空!",
    // "此项目已经存在,请重新更改!". Returns the row's ID.
    qlonglong save(Transaction &tx, const GiftItem &item, qlonglong id = -1);

    // The pick list: mode 1 the redeemable service items (points = AddVal),
    // else the catalogue; the code contains `text` or the name begins with
    // it (bound, wildcards taken literally).
    struct Pick {
        QString sql;
        QVariantList values;
    };
    static Pick pickQuery(Database &db, int mode, const QString &text);

private:
    Database &m_db;
};

} // namespace qz
