/*
 * Checks the SQL that the revenue, category and dispatch statistics build, by running it on seeded
 * rows and comparing the result as text. The statistics objects get just the dialect and return a
 * BoundStatement, that is, SQL with its values; rowsOf() executes it and cell() brings the
 * engines' value types to one form. Seeded times lie late on the last day of a period and at
 * midnight after it, so an error at either edge changes a figure. Month parsing and the dispatch
 * detail values are checked without a database.
 */
#include "app/finance/CategoryStatistics.h"
#include "app/finance/DispatchStatistics.h"
#include "app/finance/RevenueStatistics.h"
#include "tests/app/finance/FinanceTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestStatistics : public QObject {
    Q_OBJECT
private slots:
    void revenue_data();
    void revenue();
    void month_data();
    void month();
    void comparisons_data();
    void comparisons();
    void categories_data();
    void categories();
    void dispatch_data();
    void dispatch();
    void dispatchDetailValues();
};

namespace {

// NULL becomes an empty text, which keeps "no value" apart from 0.00. Integers are handled before
// money, so a count of 2 reads "2" and not "2.00". What Money cannot read, such as a worker's
// name, is shown as it is, and a date with a time loses the time.
QString cell(const QVariant &v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime:
        return v.toDateTime().date().toString(Qt::ISODate);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return v.toString();
    default:
        break;
    }
    bool ok = false;
    const Money m = Money::fromVariant(v, &ok);
    return ok ? m.toFixed(2) : v.toString();
}

// The rows of a statement: cells joined by ",", rows by "|".
QString rowsOf(Database &db, const BoundStatement &st)
{
    SqlQuery q(db, st.sql);
    q.exec(st.values);
    QStringList rows;
    while (q.next()) {
        QStringList cells;
        // The width is taken from the result itself, so statements with different numbers of
        // columns share this function.
        for (int i = 0; i < q.raw().record().count(); ++i)
            cells << cell(q.value(i));
        rows << cells.join(QLatin1Char(','));
    }
    return rows.join(QLatin1Char('|'));
}

// JS1 and JS2 fall on one day of shop 01, the second at 23:30, so a day must reach up to midnight.
// JS3 belongs to shop 02 and JS4 to August, which gives the shop and month filters something to
// leave out. JS3's receipt is dated a day before its bill.
void seedBills(Database &db)
{
    addBill(db, QStringLiteral("JS1"), at(2003, 7, 1, 9), "100.00", "80.00", "5.00", "30.00", QStringLiteral("01"), "60.10",
            "39.90");
    addBill(db, QStringLiteral("JS2"), at(2003, 7, 1, 23, 30), "200.00", "200.00", "0", "50.00", QStringLiteral("01"),
            "120.20", "79.80");
    addBill(db, QStringLiteral("JS3"), at(2003, 7, 2), "10.30", "10.30", "0", "1.00", QStringLiteral("02"));
    addBill(db, QStringLiteral("JS4"), at(2003, 8, 3), "20.00", "20.00", "0", "0", QStringLiteral("01"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS1"), at(2003, 7, 1), "5.10", QStringLiteral("现金"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS1"), at(2003, 7, 1), "5.20", QStringLiteral("现金"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS2"), at(2003, 7, 1, 22), "200.00",
               QStringLiteral("支票"));
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS1"), at(2003, 7, 1), "69.70", QStringLiteral("卡付"));
    // Another shop's cash the same day: not in shop 01's row.
    addReceipt(db, QStringLiteral("t_ReceptionDlt3"), QStringLiteral("JS3"), at(2003, 7, 1), "10.30", QStringLiteral("现金"),
               QStringLiteral("02"));
}

} // namespace

void TestStatistics::revenue_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("expected");
    for (const QString &e : engines()) {
        // The first row joins JS1 and JS2: 100.00 + 200.00 = 300.00, then 80.00 + 200.00 = 280.00,
        // and 15.00 is what 300.00 leaves after 280.00 and 5.00. The last three cells are cash
        // 5.10 + 5.20 = 10.30, cheque 200.00 and card 69.70. 3 August has no receipts, so these
        // cells are empty there, not 0.00.
        engineRow(e, "journal of shop 01") << "day" << "01"
                                           << "2003-07-01,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00,10.30,200.00,69.70|"
                                              "2003-08-03,1,0.00,0.00,20.00,20.00,0.00,0.00,0.00,,,";
        // Receipts count on their own date, not the bill's. Cash on 1 July becomes 10.30 + 10.30 =
        // 20.60 through JS3's receipt, while the row of 2 July, where the bill JS3 stands, has no
        // receipts.
        engineRow(e, "journal of all shops") << "day" << ""
                                             << "2003-07-01,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00,20.60,200.00,69.70|"
                                                "2003-07-02,1,0.00,0.00,10.30,10.30,0.00,0.00,1.00,,,|"
                                                "2003-08-03,1,0.00,0.00,20.00,20.00,0.00,0.00,0.00,,,";
        engineRow(e, "journal of one date") << "2003-07-01" << "01"
                                            << "2003-07-01,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00,10.30,200.00,69.70";
        // The month view has the first nine cells of the journal and no receipt columns.
        engineRow(e, "month 200307 of shop 01") << "200307" << "01"
                                                << "2003-07-01,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00";
        engineRow(e, "month 200307 of all shops") << "200307" << ""
                                                  << "2003-07-01,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00|"
                                                     "2003-07-02,1,0.00,0.00,10.30,10.30,0.00,0.00,1.00";
        engineRow(e, "years of shop 01") << "years" << "01"
                                         << "200307,2,119.70,180.30,300.00,280.00,15.00,5.00,80.00|"
                                            "200308,1,0.00,0.00,20.00,20.00,0.00,0.00,0.00";
    }
}

void TestStatistics::revenue()
{
    QFETCH(QString, engine);
    QFETCH(QString, view);
    QFETCH(QString, shop);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    seedBills(s.db());
    const RevenueStatistics stats(s.db().dialect());
    BoundStatement st;
    // The view text picks the call: a dash marks a single ISO date, and what is left over is read
    // as a six-digit month. A new row's view must fit one of these forms.
    if (view == QLatin1String("day"))
        st = stats.dailyJournal(std::nullopt, shop);
    else if (view == QLatin1String("years"))
        st = stats.years(shop);
    else if (view.contains(QLatin1Char('-')))
        st = stats.dailyJournal(QDate::fromString(view, Qt::ISODate), shop);
    else
        st = stats.month(*RevenueStatistics::parseMonth(view), shop);
    QCOMPARE(rowsOf(s.db(), st), expected);
}

// The whole text must be six digits with a month from 01 to 12; blanks around it are dropped. 0
// can stand for a refusal because no accepted month has that value.
void TestStatistics::month_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("expected"); // 0: refused
    QTest::newRow("six digits") << "200307" << 200307;
    QTest::newRow("blanks around") << " 200312 " << 200312;
    QTest::newRow("with a dash") << "2003-7" << 0;
    QTest::newRow("five digits") << "20037" << 0;
    QTest::newRow("month 13") << "200313" << 0;
    QTest::newRow("month 00") << "200300" << 0;
    QTest::newRow("SQL") << "200307 or 1=1" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestStatistics::month()
{
    QFETCH(QString, typed);
    QFETCH(int, expected);
    QCOMPARE(RevenueStatistics::parseMonth(typed).value_or(0), expected);
}

void TestStatistics::comparisons_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("comparison");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected"); // plates matched
    for (const QString &e : engines()) {
        engineRow(e, "no comparison is equality") << "" << "粤a18" << "粤A18";
        engineRow(e, "等于") << "等于" << "粤A18" << "粤A18";
        engineRow(e, "前字符为") << "前字符为" << "粤A" << "粤A18,粤A27";
        engineRow(e, "后字符为") << "后字符为" << "8" << "O'8,粤A18,粤B%8";
        engineRow(e, "包含于") << "包含于" << "a1" << "粤A18";
        engineRow(e, "不包含") << "不包含" << "A" << "O'8,粤B%8,粤B_7";
        engineRow(e, "左边不等于") << "左边不等于" << "粤A" << "O'8,粤B%8,粤B_7";
        // The comparison looks at the end of the plate: 粤A18, 粤B%8 and O'8 end in 8 and drop out,
        // which leaves two of the five.
        engineRow(e, "右边不等于 drops plates ending in 8") << "右边不等于" << "8" << "粤A27,粤B_7";
        engineRow(e, "不等于") << "不等于" << "粤A18" << "O'8,粤A27,粤B%8,粤B_7";
        engineRow(e, "percent is a letter") << "包含于" << "%" << "粤B%8";
        engineRow(e, "underscore is a letter") << "包含于" << "_" << "粤B_7";
        engineRow(e, "quote is a letter") << "前字符为" << "O'" << "O'8";
    }
}

void TestStatistics::comparisons()
{
    QFETCH(QString, engine);
    QFETCH(QString, comparison);
    QFETCH(QString, value);
    QFETCH(QString, expected);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // Two plates hold % and _, which LIKE reads as wildcards, and one holds a quote. A value that
    // was not escaped would match more plates than expected.
    for (const char *plate : {"粤A18", "粤A27", "粤B%8", "粤B_7", "O'8"})
        db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, VIN) VALUES (?, ?)"),
                {QString::fromUtf8(plate), QString::fromUtf8(plate)});
    const BoundStatement c = BuildOperatorCondition(db.dialect(), QStringLiteral("VIN"), value, comparison);
    SqlQuery q(db, QStringLiteral("SELECT VIN FROM t_ReceptionMst WHERE ") + c.sql);
    q.exec(c.values);
    QStringList plates;
    while (q.next())
        plates << q.value(0).toString();
    // Sorted here by character code and not by the engine, whose order depends on its collation.
    // That puts O'8 first and 粤B%8 before 粤B_7.
    plates.sort();
    QCOMPARE(plates.join(QLatin1Char(',')), expected);
}

void TestStatistics::categories_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QDate>("from"); // none: no dates
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected");
    const QDate first(2003, 7, 1), last(2003, 7, 31);
    for (const QString &e : engines()) {
        // 粤A1 has the bills 1 and 2: 10.30 + 5.10 = 15.40, parts 5.10 + 5.10 = 10.20, times 2.60 +
        // 2.60 = 5.20.
        engineRow(e, "单位 and 车牌") << QStringList{"单位", "车牌"} << QDate() << QDate()
                                      << "C1,粤A1,2,15.40,10.20,5.20|C1,粤A2,1,7.00,0.00,0.00|C2,粤A3,1,1.00,0.00,0.00";
        // Bill 2, entered at 23:00 on 31 July, counts, and bill 4 at midnight on 1 August does
        // not: 10.30 + 5.10 + 7.00 = 22.40 over three bills.
        engineRow(e, "车型, entry dates in whole days") << QStringList{"车型"} << first << last << "M1,3,22.40,10.20,5.20";
        engineRow(e, "车型, the last day alone") << QStringList{"车型"} << last << last << "M1,1,5.10,5.10,2.60";
        engineRow(e, "车型, a reversed period") << QStringList{"车型"} << last << first << "";
        engineRow(e, "no field") << QStringList{} << QDate() << QDate() << "请选择分类字段";
    }
}

void TestStatistics::categories()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, groups);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);
    // An invalid from switches off the period and also empties the model filter's value. Such rows
    // still list C2, whose model is M2, so a filter without a value must restrict nothing. With
    // dates the value is "m1", which has to find M1 in spite of its letter case.
    const bool withDates = from.isValid();
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const auto bill = [&](const char *no, const char *cc, const char *vin, const char *model, const QVariant &in,
                          const char *total, const char *parts, const char *times) {
        db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, CCode, VIN, Model, InTime, TotalAmount, PartsAmount, "
                               "TimesAmount) VALUES (?,?,?,?,?,?,?,?)"),
                {QString::fromUtf8(no), QString::fromUtf8(cc), QString::fromUtf8(vin), QString::fromUtf8(model), in,
                 money(total), money(parts), money(times)});
    };
    bill("1", "C1", "粤A1", "M1", at(2003, 7, 1), "10.30", "5.10", "2.60");
    bill("2", "C1", "粤A1", "M1", at(2003, 7, 31, 23), "5.10", "5.10", "2.60");
    bill("3", "C1", "粤A2", "M1", at(2003, 7, 15), "7.00", "0", "0");
    bill("4", "C2", "粤A3", "M2", at(2003, 8, 1), "1.00", "0", "0");
    const CategoryStatistics stats(db.dialect());
    std::optional<QPair<QDate, QDate>> dates;
    if (withDates)
        dates = qMakePair(from, to);
    // A filter on the model with an empty comparison: equality.
    const QList<CategoryFilter> filters{{QStringLiteral("Model"), withDates ? QStringLiteral("m1") : QString(), QString()}};
    try {
        const BoundStatement st = stats.statement(groups, filters, dates);
        // Ordering by position works whichever group fields were chosen. With a single one, the
        // second column is the count.
        BoundStatement ordered{st.sql + QStringLiteral(" ORDER BY 1, 2"), st.values};
        QCOMPARE(rowsOf(db, ordered), expected);
    } catch (const std::invalid_argument &e) {
        // "no field" expects the exception's message in place of rows, so both outcomes are
        // compared with the same column. A throw in another row fails here.
        QCOMPARE(QString::fromUtf8(e.what()), expected);
    }
}

void TestStatistics::dispatch_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("perWorker");
    QTest::addColumn<QString>("totals");
    const QDate first(2003, 7, 1), last(2003, 7, 31);
    for (const QString &e : engines()) {
        engineRow(e, "all shops") << "" << first << last << "张三,3.50,10.30|李四,1.00,7.00" << "4.50,17.30";
        engineRow(e, "shop 01") << "01" << first << last << "张三,3.50,10.30" << "3.50,10.30";
        // Without matching work perWorker() gives no rows, but totals() still gives one row of two
        // NULLs, which rowsOf() shows as a lone comma.
        engineRow(e, "shop without bills") << "09" << first << last << "" << ",";
        engineRow(e, "the last day alone") << "" << last << last << "李四,1.00,7.00" << "1.00,7.00";
        engineRow(e, "a reversed period") << "" << last << first << "" << ",";
    }
}

void TestStatistics::dispatch()
{
    QFETCH(QString, engine);
    QFETCH(QString, shop);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, perWorker);
    QFETCH(QString, totals);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // The work rows seeded below have neither date nor shop. Period and shop can be applied to
    // them just through the bill that their BillNo names, so JS3's 9.00 stays out of July.
    addBill(db, QStringLiteral("JS1"), at(2003, 7, 1), "0", "0", "0", "0", QStringLiteral("01"));
    addBill(db, QStringLiteral("JS2"), at(2003, 7, 31, 22), "0", "0", "0", "0", QStringLiteral("02"));
    addBill(db, QStringLiteral("JS3"), at(2003, 8, 1), "0", "0", "0", "0", QStringLiteral("01"));
    const auto pg = [&](const char *bill, const char *worker, const char *qty, const char *amount) {
        db.exec(QStringLiteral("INSERT INTO t_Receptiondltpg (BillNo, MainWorker, TimeQty, TimeAmount) VALUES (?,?,?,?)"),
                {QString::fromUtf8(bill), QString::fromUtf8(worker), money(qty), money(amount)});
    };
    pg("JS1", "张三", "1.50", "5.10");
    pg("JS1", "张三", "2.00", "5.20");
    pg("JS2", "李四", "1.00", "7.00");
    pg("JS3", "张三", "9.00", "9.00");
    const DispatchStatistics stats(db.dialect());
    const Period p{from, to, shop};
    BoundStatement rows = stats.perWorker(p);
    // The order of the names depends on the engine's collation, so the rows are sorted by amount:
    // 10.30 comes before 7.00. The replacement needs this exact ORDER BY text in the statement; if
    // the text changes there, nothing is replaced and the order is by name again.
    rows.sql.replace(QStringLiteral("ORDER BY a.MainWorker"), QStringLiteral("ORDER BY 3 DESC"));
    QCOMPARE(rowsOf(db, rows), perWorker);
    QCOMPARE(rowsOf(db, stats.totals(p)), totals);
}

void TestStatistics::dispatchDetailValues()
{
    const Period p{QDate(2003, 7, 1), QDate(2003, 7, 31), QStringLiteral("01")};
    // The shop is set in the period but is not among the values, which are the two dates and the
    // worker.
    QCOMPARE(DispatchStatistics::detailValues(p, QStringLiteral("张三")),
             (QStringList{QStringLiteral("2003-07-01"), QStringLiteral("2003-07-31"), QStringLiteral("张三")}));
    QVERIFY(DispatchStatistics::detailValues(p, QStringLiteral(" ")).isEmpty());
}

QTEST_GUILESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
