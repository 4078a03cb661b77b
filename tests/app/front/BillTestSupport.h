#pragma once

// A small account set for the settlement bill tests: card C1 (points 0,
// item S1 with three gifted uses, S0 with none), card C2, vehicle 粤A1,
// material M1 with 10 in stock in warehouse W1 of shop 01.

#include "app/front/SettlementBillModel.h"
#include "app/front/SettlementBillService.h"
#include "tests/app/front/FrontTestSupport.h"

#include <functional>

namespace qz::test {

// Seeds a scratch database for bill tests, builds bills in memory and reads back what saving them
// booked. A test runs addBillFixture first, since the card, vehicle and warehouse that newBill
// writes into the head refer to those rows. It then appends serviceLine and materialLine records
// to the bill and hands it to a service. ScriptedBillEntryUi answers the editor's questions
// without dialogs, and bookedState condenses the resulting card, stock and journal state into one
// string to compare.
inline const QString kShop = QStringLiteral("01");

inline void addBillFixture(Database &db)
{
    for (const char *card : {"C1", "C2"})
        db.exec(QStringLiteral("INSERT INTO t_Card (CardNo, CCode, CName, Amount, AddVal, XZhe, CZhe, CardType, State) "
                               "VALUES (?, 'K1', '张三', 500, 0, 8, 9, '金卡', '使用')"),
                {QString::fromLatin1(card)});
    // The last two placeholders are SZTime and then STime, while SYTime starts at 0. S1 therefore
    // starts as 3 and 3, and S0 as 1 and 0, which gives a test a card item with nothing left to
    // take.
    const QString time = QStringLiteral("INSERT INTO t_CardTime (CardNo, SItemCode, SItemName, SZTime, STime, SYTime) "
                                        "VALUES (?, ?, ?, ?, ?, 0)");
    db.exec(time, {"C1", "S1", "洗车", 3, 3});
    db.exec(time, {"C1", "S0", "打蜡", 1, 0});
    db.exec(time, {"C2", "S1", "洗车", 3, 3});
    db.exec(QStringLiteral("INSERT INTO tVehicle (VIN, CCode, CName, LinkMen, Tel, Mileage) "
                           "VALUES ('粤A1', 'K1', '张三', '李四', '111', 100)"));
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, StorageName, ShopNo, ItemName, Qty, CostPrice) "
                           "VALUES ('M1', 'W1', '总仓', '01', '机油', 10, 12.3400)"));
}

// The amount fills both TimePrice and TimeAmount. It must be text that Money::parse accepts,
// because m() dereferences the result unchecked.
inline DocumentRecord serviceLine(const QString &code, const QString &payType, const char *amount)
{
    return DocumentRecord{{"SItemCode", code}, {"SItemName", QStringLiteral("项目") + code},
                          {"TimePrice", m(amount).toVariant()}, {"TimeAmount", m(amount).toVariant()},
                          {"PayType", payType}};
}

inline DocumentRecord materialLine(const QString &code, const char *qty, const char *price)
{
    // Amount is derived from the other two figures: qty "1.5" at price "5.20" gives 7.80.
    // CostPrice is the fixed 12.34 of the M1 stock row, whatever code is passed.
    return DocumentRecord{{"ItemCode", code}, {"ItemName", QStringLiteral("材料") + code}, {"Qty", m(qty).toVariant()},
                          {"Price", m(price).toVariant()}, {"Amount", m(qty).mul(m(price)).toVariant()},
                          {"CostPrice", m("12.34").toVariant()}, {"PayType", QStringLiteral("客付")}};
}

// A new bill for 粤A1 dated 2024-03-08 in warehouse W1.
inline SettlementBill newBill(const QString &card, const char *total)
{
    // The total is taken as given and not summed from lines, so the caller keeps it consistent
    // with the services and materials added later. To re-save a stored bill, the caller also sets
    // openBillNo, openHeadId and the head's BillNo from the first save's result.
    SettlementBill b;
    b.head = DocumentRecord{{"BillNo", QStringLiteral("新单")},
                            {"BillDate", QStringLiteral("2024-03-08")},
                            {"INtime", QStringLiteral("2024-03-08")},
                            {"VIN", QStringLiteral("粤A1")},
                            {"CCode", QStringLiteral("K1")},
                            {"CName", QStringLiteral("张三")},
                            {"CardNo", card},
                            {"TotalAmount", m(total).toVariant()},
                            {"IsSettle", 1}};
    // This has to match the StorageNo of the fixture's stock row for M1.
    b.storageNo = QStringLiteral("W1");
    b.storageName = QStringLiteral("总仓");
    return b;
}

// The bill editor's window side, scripted: every call is noted in `calls`
// ("password C1", "vehicle K1 2", "add vehicle 粤B9", "add customer K8",
// "right 车辆档案-增加", …); the hooks stand for what the dialogs would do.
struct ScriptedBillEntryUi : BillEntryUi {
    // Set to false to play a refused card password.
    bool password = true;
    QStringList calls;
    // Receives the bill head, so a test can fill in the fields a chosen vehicle would supply.
    std::function<void(TDataSet *)> onSelectVehicle;
    std::function<void()> onAddVehicle, onAddCustomer;
    bool askCardPassword(const QString &cardNo) override
    {
        calls << QStringLiteral("password ") + cardNo;
        return password;
    }
    void pickServiceItems(TDataSet *, const QString &text) override { calls << QStringLiteral("services ") + text; }
    void pickStockItems(TDataSet *, const QString &text, const QString &storage) override
    {
        calls << QStringLiteral("stock ") + text + QLatin1Char(' ') + storage;
    }
    void selectVehicle(TDataSet *head, const QString &text, int mode) override
    {
        // The call is noted before the hook runs, so anything the hook triggers appears after it
        // in the list. An unset hook is skipped, as calling an empty std::function throws.
        calls << QStringLiteral("vehicle %1 %2").arg(text).arg(mode);
        if (onSelectVehicle)
            onSelectVehicle(head);
    }
    void addVehicle(const QString &plate) override
    {
        calls << QStringLiteral("add vehicle ") + plate;
        if (onAddVehicle)
            onAddVehicle();
    }
    void addCustomer(const QString &code) override
    {
        calls << QStringLiteral("add customer ") + code;
        if (onAddCustomer)
            onAddCustomer();
    }
    bool checkRight(const QString &module, const QString &op, bool) override
    {
        calls << QStringLiteral("right ") + module + QLatin1Char('-') + op;
        // Each right is granted; a test can only check which ones were asked for.
        return true;
    }
};

// Card, stock and journal as one text: "STime/SYTime AddVal | Qty | journal rows".
inline QString bookedState(Database &db)
{
    auto one = [&](const QString &sql) {
        // SUM over no journal rows yields NULL, shown as "-", so a bill that booked nothing out
        // differs from one whose quantities add up to zero.
        const QVariant v = db.scalar(sql);
        return v.isNull() ? QStringLiteral("-") : Money::fromVariant(v).toString();
    };
    // Sorting by card keeps the text stable for comparison; right after the fixture this part
    // reads "C1:3/0,C2:3/0".
    return columnOf(db, QStringLiteral("SELECT CardNo || ':' || CAST(STime AS VARCHAR(9)) || '/' || "
                                       "CAST(SYTime AS VARCHAR(9)) FROM t_CardTime WHERE SItemCode = 'S1' ORDER BY CardNo"))
               .join(QLatin1Char(',')) +
           QLatin1Char(' ') + one(QStringLiteral("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")) + QLatin1Char(' ') +
           one(QStringLiteral("SELECT AddVal FROM t_Card WHERE CardNo = 'C2'")) + QStringLiteral(" | ") +
           one(QStringLiteral("SELECT Qty FROM t_Stock WHERE ItemCode = 'M1'")) + QStringLiteral(" | ") +
           one(QStringLiteral("SELECT SUM(OutQty) FROM tGsInOutDlt"));
}

} // namespace qz::test
