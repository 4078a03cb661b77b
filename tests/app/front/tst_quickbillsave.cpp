/*
 * Runs quick bills through QuickBillService on a scratch database and reads back what the saves
 * and the later delete left in the tables. Each test row names an engine and gets a new Fixture,
 * which stores the service sets and builds the services on that database. A bill comes from
 * quickBill and goes through Fixture::save, which writes the returned number and id back into it,
 * so that the next save meets the same record. The stored head, lines and card uses are then
 * compared as compact strings.
 */
#include "app/front/QuickBillService.h"
#include "app/front/ReceiptService.h"
#include "tests/app/front/BillTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestQuickBillSave : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs a _data slot before the slot of the same name and calls that slot once per row,
    // so no counts carry over from one engine to the next.
    void linesFromSet_data();
    void linesFromSet();
    void resaveUnchangedKeepsCounts_data();
    void resaveUnchangedKeepsCounts();
    void discountChangedAfterSet_data() { addEngineRows(); }
    void discountChangedAfterSet();
    void setDeletedKeepsLines_data() { addEngineRows(); }
    void setDeletedKeepsLines();
    void numbersBesideStandardBills_data() { addEngineRows(); }
    void numbersBesideStandardBills();
    void deleteGivesBackWhatWasTaken_data() { addEngineRows(); }
    void deleteGivesBackWhatWasTaken();
    void typedPriceIsTheTotal_data();
    void typedPriceIsTheTotal();
    void giftedServiceEditedMeanwhile_data();
    void giftedServiceEditedMeanwhile();
};

namespace {

// The members are destroyed in reverse order, so quick goes before bills and both go before the
// database they work on. The date callback captures this, which ties a Fixture to the address
// where it was built.
struct Fixture {
    explicit Fixture(const QString &engine) : scratch(engine, true)
    {
        addBillFixture(scratch.db());
        // Stored out of order: the lines follow ItemIndex.
        addSet(QStringLiteral("全套"), {{"S3", "30", 3}, {"S1", "100", 1}, {"S2", "50", 2}});
        addSet(QStringLiteral("小套"), {{"S2", "5.10", 1}, {"S3", "5.20", 2}});
        addSet(QStringLiteral("双洗"), {{"S1", "20.10", 1}, {"S1", "20.10", 2}, {"S2", "5.20", 3}});
        // Points are a tenth of the booked total, so 162.00 gives 16.2. The rate has to be set
        // before the service is built from these settings.
        settings.pointsRate = m("0.1");
        // With the day at 9 March 2024 the first quick bill is KX240309001: the prefix, the date
        // as yyMMdd and a three-digit counter.
        bills = std::make_unique<SettlementBillService>(scratch.db(), DocumentContext{kShop, [this] { return day; }},
                                                        settings);
        quick = std::make_unique<QuickBillService>(*bills);
    }
    struct SetLine {
        const char *code, *price;
        int index;
    };
    // The index alone decides the order of the lines, and an item may occur twice, as S1 does in
    // 双洗.
    void addSet(const QString &name, std::initializer_list<SetLine> lines)
    {
        db().exec(QStringLiteral("INSERT INTO t_SItemqs (SItemqsCode) VALUES (?)"), {name});
        for (const SetLine &l : lines)
            db().exec(QStringLiteral("INSERT INTO t_SItemqsDlt (SItemqsCode, SItemCode, SItemName, TimeAmount, TimeQty, "
                                     "ItemIndex) VALUES (?, ?, ?, ?, 1.5, ?)"),
                      {name, QString::fromLatin1(l.code), QStringLiteral("项目") + QString::fromLatin1(l.code),
                       m(l.price).toVariant(), l.index});
    }
    Database &db() { return scratch.db(); }
    // Ties the bill to its stored record: with the number and the id filled in, a second call
    // saves the same bill again instead of numbering a new one. If the service throws, b is left
    // as it was.
    DocumentSaveResult save(SettlementBill &b, bool gift)
    {
        const DocumentSaveResult r = quick->save(b, gift);
        b.openBillNo = r.billNo;
        b.openHeadId = r.headId;
        b.head.set("BillNo", r.billNo);
        return r;
    }
    // Changes only the uses left, not the uses taken: after setUses(1) and one gifted line, uses()
    // reads 0/1.
    void setUses(int left) { db().exec("UPDATE t_CardTime SET STime = ? WHERE CardNo = 'C1' AND SItemCode = 'S1'", {left}); }
    // Reads the first head row without asking for a number, so it suits tests that keep one bill
    // in the table. The form is list prices, discounted prices, total and pay type; an empty
    // string means that no bill is stored.
    QString head()
    {
        SqlQuery q(db(), "SELECT STimesAmount, TimesAmount, TotalAmount, SType FROM t_ReceptionMst");
        // HighPrecision has numbers handed over as strings, so a decimal is not rounded through a
        // double before Money reads it. It must be set before exec to apply to this query.
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec();
        if (!q.next())
            return QString();
        return Money::fromVariant(q.value(0)).toFixed(2) + '/' + Money::fromVariant(q.value(1)).toFixed(2) + '/' +
               Money::fromVariant(q.value(2)).toFixed(2) + ' ' + q.value(3).toString();
    }
    // One string per line: index, item, pay type, list price, amount charged, and 1 if the line
    // took a use of the card. 2:S2:客付:50.00:45.00:0 is S2 paid at 45.00 with nothing taken.
    QStringList lines()
    {
        QStringList out;
        SqlQuery q(db(), "SELECT ItemIndex, SItemCode, PayType, TimePrice, TimeAmount, GiftTaken FROM t_ReceptionDlt "
                         "ORDER BY ItemIndex");
        q.raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
        q.exec();
        while (q.next())
            out << q.value(0).toString() + ':' + q.value(1).toString() + ':' + q.value(2).toString() + ':' +
                       Money::fromVariant(q.value(3)).toFixed(2) + ':' + Money::fromVariant(q.value(4)).toFixed(2) +
                       ':' + q.value(5).toString();
        return out;
    }
    // Uses left, a slash, uses taken. If the card has no row for S1 the result is an empty string.
    QString uses() { return columnOf(db(), "SELECT STime || '/' || SYTime FROM t_CardTime WHERE CardNo = 'C1' AND SItemCode = 'S1'").value(0); }
    Money points() { return Money::fromVariant(db().scalar("SELECT AddVal FROM t_Card WHERE CardNo = 'C1'")); }

    ScratchDatabase scratch;
    BillSaveSettings settings;
    QDate day{2024, 3, 9};
    std::unique_ptr<SettlementBillService> bills;
    std::unique_ptr<QuickBillService> quick;
};

// zhe is the discount in tenths: 9 leaves 90 percent of the price, while 0 means no discount, not
// a free bill. INtime is emptied so that the save has to supply it.
SettlementBill quickBill(const QString &set, const QString &card, const char *zhe)
{
    SettlementBill b = newBill(card, "0");
    b.head.set("SItemQs", set);
    b.head.set("XZhe", m(zhe).toVariant());
    b.head.set("INtime", QVariant());
    return b;
}

} // namespace

void TestQuickBillSave::linesFromSet_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("set");
    QTest::addColumn<QString>("card");
    QTest::addColumn<bool>("gift");
    // left is what the card holds before the save, uses what it holds afterwards.
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("uses");
    for (const QString &e : engines()) {
        // 180.00 is 100 + 50 + 30, and 162.00 is the sum of the lines at 90, 45 and 27.
        engineRow(e, "no card, 9 折") << "全套" << "" << false << 3 << "180.00/162.00/162.00 客付"
                                       << QStringList{"1:S1:客付:100.00:90.00:0", "2:S2:客付:50.00:45.00:0",
                                                      "3:S3:客付:30.00:27.00:0"}
                                       << "3/0";
        engineRow(e, "XZhe 0 keeps the prices") << "小套" << "" << false << 3 << "10.30/10.30/10.30 客付"
                                                 << QStringList{"1:S2:客付:5.10:5.10:0", "2:S3:客付:5.20:5.20:0"}
                                                 << "3/0";
        // A card alone takes nothing: S1 has three uses left, yet the line is paid and the count
        // stays at 3/0.
        engineRow(e, "card without gift mode pays") << "全套" << "C1" << false << 3 << "180.00/162.00/162.00 客付"
                                                     << QStringList{"1:S1:客付:100.00:90.00:0", "2:S2:客付:50.00:45.00:0",
                                                                    "3:S3:客付:30.00:27.00:0"}
                                                     << "3/0";
        // The gifted S1 keeps its price of 100.00 on the line but counts in neither sum: 50 + 30 =
        // 80.00 and 45 + 27 = 72.00. One use moves from left to taken, so 2/0 becomes 1/1.
        engineRow(e, "gift mode, two uses left") << "全套" << "C1" << true << 2 << "80.00/72.00/72.00 赠送"
                                                  << QStringList{"1:S1:赠送:100.00:0.00:1", "2:S2:客付:50.00:45.00:0",
                                                                 "3:S3:客付:30.00:27.00:0"}
                                                  << "1/1";
        // The last use: the line is free, the use taken, the head the sum of the lines.
        engineRow(e, "gift mode, the last use") << "全套" << "C1" << true << 1 << "80.00/72.00/72.00 赠送"
                                                 << QStringList{"1:S1:赠送:100.00:0.00:1", "2:S2:客付:50.00:45.00:0",
                                                                "3:S3:客付:30.00:27.00:0"}
                                                 << "0/1";
        // The head says 赠送 although the three lines are paid: it follows the gift mode of a bill
        // with a card, not what became of the lines.
        engineRow(e, "gift mode, no use left") << "全套" << "C1" << true << 0 << "180.00/162.00/162.00 赠送"
                                                << QStringList{"1:S1:客付:100.00:90.00:0", "2:S2:客付:50.00:45.00:0",
                                                               "3:S3:客付:30.00:27.00:0"}
                                                << "0/0";
        // Uses go to the lines in index order: the first S1 takes the only one, the second is
        // charged 18.09. The head is 20.10 + 5.20 = 25.30 and 18.09 + 4.68 = 22.77.
        engineRow(e, "one use for two lines of the item") << "双洗" << "C1" << true << 1 << "25.30/22.77/22.77 赠送"
                                                           << QStringList{"1:S1:赠送:20.10:0.00:1",
                                                                          "2:S1:客付:20.10:18.09:0",
                                                                          "3:S2:客付:5.20:4.68:0"}
                                                           << "0/1";
        // Without a card there is no use to take, so the gift flag changes nothing and the head is
        // 客付.
        engineRow(e, "gift mode without a card") << "小套" << "" << true << 3 << "10.30/9.27/9.27 客付"
                                                  << QStringList{"1:S2:客付:5.10:4.59:0", "2:S3:客付:5.20:4.68:0"}
                                                  << "3/0";
    }
}

void TestQuickBillSave::linesFromSet()
{
    QFETCH(QString, engine);
    QFETCH(QString, set);
    QFETCH(QString, card);
    QFETCH(bool, gift);
    QFETCH(int, left);
    QFETCH(QString, head);
    QFETCH(QStringList, lines);
    QFETCH(QString, uses);
    Fixture f(engine);
    f.setUses(left);
    // Only the row for undiscounted prices pairs 小套 with no gift mode, so it alone gets 0 and
    // keeps 10.30; the other 小套 row gets 9 and comes to 9.27.
    SettlementBill b = quickBill(set, card, set == "小套" && !gift ? "0" : "9");
    QCOMPARE(f.save(b, gift).billNo, QStringLiteral("KX240309001"));
    QCOMPARE(f.head(), head);
    QCOMPARE(f.lines(), lines);
    QCOMPARE(f.uses(), uses);
    QCOMPARE(columnOf(f.db(), "SELECT CAST(TimeQty AS VARCHAR(20)) FROM t_ReceptionDlt").size(), lines.size());
    // quickBill emptied INtime, so this date comes from the save: the day before the bill's 9
    // March.
    QCOMPARE(dateTimeOf(f.db().scalar("SELECT INtime FROM t_ReceptionMst")).date(), QDate(2024, 3, 8));
    // Points on the total as booked.
    const Money total = Money::fromVariant(f.db().scalar("SELECT TotalAmount FROM t_ReceptionMst"));
    QCOMPARE(f.points(), card.isEmpty() ? Money() : total.mul(m("0.1")));
}

void TestQuickBillSave::resaveUnchangedKeepsCounts_data()
{
    addEngineColumn();
    QTest::addColumn<int>("left");
    QTest::addColumn<QString>("uses");
    for (const QString &e : engines()) {
        engineRow(e, "two uses") << 2 << "1/1";
        // At the re-save the card shows no use left, so the line stays free only if the use this
        // bill took counts for it again.
        engineRow(e, "the last use") << 1 << "0/1";
    }
}

void TestQuickBillSave::resaveUnchangedKeepsCounts()
{
    QFETCH(QString, engine);
    QFETCH(int, left);
    QFETCH(QString, uses);
    Fixture f(engine);
    f.setUses(left);
    SettlementBill b = quickBill("全套", "C1", "9");
    f.save(b, true);
    const QStringList lines = f.lines();
    const Money points = f.points();
    // A save that took a use each time would turn 1/1 into 0/2 here, and points added twice would
    // turn 7.2 into 14.4.
    f.save(b, true);
    f.save(b, true);
    QCOMPARE(f.uses(), uses);
    QCOMPARE(f.lines(), lines);
    QCOMPARE(f.points(), points);
    QCOMPARE(f.head(), QStringLiteral("80.00/72.00/72.00 赠送"));
    // Out of gift mode the use comes back and the line is paid.
    f.save(b, false);
    // With left at 2 the count goes from 1/1 back to 2/0, and S1 adds its 100.00 and 90.00 to the
    // head again.
    QCOMPARE(f.uses(), QStringLiteral("%1/0").arg(left));
    QCOMPARE(f.head(), QStringLiteral("180.00/162.00/162.00 客付"));
}

void TestQuickBillSave::discountChangedAfterSet()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    SettlementBill b = quickBill("全套", QString(), "9");
    f.save(b, false);
    // The editor left 折扣 at 8 with the old total still in the head.
    b.head.set("XZhe", m("8").toVariant());
    // priceTyped is not set, so this 162 must give way to the set at 8 折: 180 x 0.8 = 144, with S2
    // at 50 x 0.8 = 40.
    b.head.set("TotalAmount", m("162").toVariant());
    f.save(b, false);
    QCOMPARE(f.head(), QStringLiteral("180.00/144.00/144.00 客付"));
    QCOMPARE(f.lines().value(1), QStringLiteral("2:S2:客付:50.00:40.00:0"));
}

void TestQuickBillSave::setDeletedKeepsLines()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    f.setUses(2);
    SettlementBill b = quickBill("全套", "C1", "9");
    f.save(b, true);
    const QStringList lines = f.lines();
    // Once the set and its lines are gone, the re-save can take items and prices only from the
    // lines stored with the bill.
    f.db().exec("DELETE FROM t_SItemqsDlt WHERE SItemqsCode = '全套'");
    f.db().exec("DELETE FROM t_SItemqs WHERE SItemqsCode = '全套'");
    f.save(b, true);
    QCOMPARE(f.lines(), lines);
    QCOMPARE(f.head(), QStringLiteral("80.00/72.00/72.00 赠送"));
    QCOMPARE(f.uses(), QStringLiteral("1/1"));
}

void TestQuickBillSave::numbersBesideStandardBills()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // Both kinds of bill share t_ReceptionMst, so each counter must look at its own prefix: after
    // KX240309002 comes 003, and the WX number ending in 005 does not push it to 006.
    for (const char *no : {"WX240309005", "KX240309002"})
        f.db().exec("INSERT INTO t_ReceptionMst (BillNo) VALUES (?)", {QString::fromLatin1(no)});
    SettlementBill q = quickBill("小套", QString(), "0");
    QCOMPARE(f.save(q, false).billNo, QStringLiteral("KX240309003"));
    SettlementBill w = newBill(QString(), "5.10");
    w.services << serviceLine("S2", "客付", "5.10");
    QCOMPARE(f.bills->save(BillKind::standard(), w).billNo, QStringLiteral("WX240309006"));
    // A re-save keeps its number and overwrites nothing else.
    QCOMPARE(f.save(q, false).billNo, QStringLiteral("KX240309003"));
    // Two rows were inserted by hand and one was saved per kind; a re-save that inserted again
    // would show as a fifth.
    QCOMPARE(columnOf(f.db(), "SELECT BillNo FROM t_ReceptionMst ORDER BY BillNo"),
             QStringList({"KX240309002", "KX240309003", "WX240309005", "WX240309006"}));
}

void TestQuickBillSave::deleteGivesBackWhatWasTaken()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    // One use for the two S1 lines of 双洗 leaves a total of 22.77, hence the 2.277 points below.
    f.setUses(1);
    SettlementBill b = quickBill("双洗", "C1", "9");
    f.save(b, true);
    QCOMPARE(f.uses(), QStringLiteral("0/1"));
    QCOMPARE(f.points(), m("2.277"));
    // A receipt of 10.10 from the card lowers its balance from 500 to 489.90. The delete has to
    // undo this too, besides the use and the points.
    ReceiptEntry paid;
    paid.billNo = b.openBillNo;
    paid.payKind = QStringLiteral("卡付");
    paid.cardNo = QStringLiteral("C1");
    paid.date = QDate(2024, 3, 9);
    ReceiptService(f.db(), kShop).record(BillKind::quick(), paid, m("10.10"), false);
    f.db().exec("INSERT INTO t_Receptiondltpg (BillNo, SItemCode) VALUES (?, 'S1')", {b.openBillNo});
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("489.90"));
    {
        Transaction tx(f.db());
        // remove works in its caller's transaction, so the checks come after the commit.
        f.bills->remove(tx, BillKind::quick(), b.openBillNo, b.openHeadId);
        tx.commit();
    }
    QCOMPARE(f.uses(), QStringLiteral("1/0"));
    QCOMPARE(f.points(), Money());
    QCOMPARE(Money::fromVariant(f.db().scalar("SELECT Amount FROM t_Card WHERE CardNo = 'C1'")), m("500"));
    for (const char *t : {"t_ReceptionDlt3", "t_Receptiondltpg"})
        QCOMPARE(f.db().scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 0);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionDlt").toInt(), 0);
}

// The editor hands over 150 in 折后价, typed by the operator or left over
// from before the discount changed: a typed price is the bill's total, saved
// again as it is, and the card's points count it; otherwise the set's.
void TestQuickBillSave::typedPriceIsTheTotal_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("points");
    for (const QString &e : engines()) {
        // Points follow the total, 150 x 0.1 or 162 x 0.1, and toString prints four decimals.
        engineRow(e, "typed") << true << "180.00/150.00/150.00 客付" << "15.0000";
        engineRow(e, "untouched") << false << "180.00/162.00/162.00 客付" << "16.2000";
    }
}

void TestQuickBillSave::typedPriceIsTheTotal()
{
    QFETCH(QString, engine);
    QFETCH(bool, typed);
    QFETCH(QString, head);
    QFETCH(QString, points);
    Fixture f(engine);
    SettlementBill b = quickBill("全套", "C1", "9");
    b.head.set("TimesAmount", m("150").toVariant());
    b.head.set("TotalAmount", m("150").toVariant());
    // Both rows carry 150 in the head, so this flag alone makes the difference.
    b.priceTyped = typed;
    f.save(b, false);
    QCOMPARE(f.head(), head);
    QCOMPARE(f.points().toString(), points);
    // The lines stay the set's.
    QCOMPARE(f.lines().value(0), QStringLiteral("1:S1:客付:100.00:90.00:0"));
    // The lines add up to 162 while the head says 150, so a re-save that summed the lines would
    // lose the typed price.
    f.save(b, false);
    QCOMPARE(f.head(), head);
    QCOMPARE(f.points().toString(), points);
    // A price below 0 is refused and nothing changes.
    b.head.set("TimesAmount", m("-1").toVariant());
    b.priceTyped = true;
    try {
        // The expected exception skips QFAIL, which is reached only if the save goes through.
        f.save(b, false);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), QStringLiteral("折后价不能小于0!"));
    }
    QCOMPARE(f.head(), head);
}

// 修改赠次 removed the card's service or reset its counts after the bill
// took a use: the bill is saved again and deleted; a use goes back only
// where the card still shows it used, and the line is gifted only while
// the card has a use for it now.
void TestQuickBillSave::giftedServiceEditedMeanwhile_data()
{
    addEngineColumn();
    // A statement without WHERE: the test appends the condition that limits it to S1 on card C1.
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("head");  // after the re-save
    QTest::addColumn<QString>("uses");  // after the re-save, after the delete
    for (const QString &e : engines()) {
        // With the row gone the card has no use to offer, so S1 is paid. The delete must not bring
        // the row back, hence none both times.
        engineRow(e, "removed") << "DELETE FROM t_CardTime" << "180.00/162.00/162.00 赠送" << "none/none";
        // The reset puts the card at 3/0 and the re-save takes one use, giving 2/1. Returning the
        // earlier use as well would have ended at 3/0. The delete then gives back the one use
        // taken.
        engineRow(e, "reset") << "UPDATE t_CardTime SET SZTime = 3, STime = 3, SYTime = 0" << "80.00/72.00/72.00 赠送"
                              << "2/1/3/0";
    }
}

void TestQuickBillSave::giftedServiceEditedMeanwhile()
{
    QFETCH(QString, engine);
    QFETCH(QString, edit);
    QFETCH(QString, head);
    QFETCH(QString, uses);
    Fixture f(engine);
    f.setUses(2);
    SettlementBill b = quickBill("全套", "C1", "9");
    f.save(b, true);
    QCOMPARE(f.uses(), QStringLiteral("1/1"));
    f.db().exec(edit + QStringLiteral(" WHERE CardNo = 'C1' AND SItemCode = 'S1'"));
    f.save(b, true);
    QCOMPARE(f.head(), head);
    // Turns the empty string of a missing row into a word that can be seen in the joined result.
    const auto usesNow = [&] { return f.uses().isEmpty() ? QStringLiteral("none") : f.uses(); };
    QString seen = usesNow();
    {
        Transaction tx(f.db());
        f.bills->remove(tx, BillKind::quick(), b.openBillNo, b.openHeadId);
        tx.commit();
    }
    seen += '/' + usesNow();
    QCOMPARE(seen, uses);
    QCOMPARE(f.db().scalar("SELECT COUNT(*) FROM t_ReceptionMst").toInt(), 0);
}

// The guiless main starts a QCoreApplication, so no display is needed. The moc file is included
// because Q_OBJECT stands in a .cpp file.
QTEST_GUILESS_MAIN(TestQuickBillSave)
#include "tst_quickbillsave.moc"
