#include "control/engine/QueryControl.h"
#include "control/engine/RuleLibrary.h"
#include "control/engine/ShippedReports.h"
#include "db/Schema.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/Database.h"
#include "platform/Identifier.h"
#include "platform/Money.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QtTest>

using namespace qz;

namespace {

QVariant money(const char *text)
{
    return Money::parse(QLatin1String(text))->toVariant();
}

// A new shop's account set with a few bills: two of the plate 粤A10001
// (customer C01), one of 粤B20002 (C02) and one of 粤C30003 (again C01),
// each with service and material lines.
struct Shop {
    explicit Shop(const QString &engine) : scratch(engine, true)
    {
        Database &db = scratch.db();
        schema::addShippedContent(db);
        const QVariantList bills[] = {
            {"GD260301001", QDateTime(QDate(2026, 3, 1), QTime(9, 0)), QStringLiteral("粤A10001"), "C01",
             money("3.00"), money("2.10"), money("5.10"), money("5.10")},
            {"GD260302001", QDateTime(QDate(2026, 3, 2), QTime(9, 0)), QStringLiteral("粤A10001"), "C01",
             money("2.00"), money("3.20"), money("5.20"), money("0")},
            {"GD260302002", QDateTime(QDate(2026, 3, 2), QTime(10, 0)), QStringLiteral("粤B20002"), "C02",
             money("9.99"), money("0"), money("9.99"), money("9.99")},
            {"GD260303001", QDateTime(QDate(2026, 3, 3), QTime(9, 0)), QStringLiteral("粤C30003"), "C01",
             money("0.05"), money("0"), money("0.05"), money("0.05")},
        };
        for (const QVariantList &b : bills)
            db.exec(QStringLiteral("INSERT INTO t_ReceptionMst (BillNo, BillDate, VIN, CCode, TimesAmount, PartsAmount, "
                                   "TotalAmount, Received) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
                    b);
        const QVariantList services[] = {
            {"GD260301001", 1, "XC", QStringLiteral("洗车"), money("5.10")},
            {"GD260302001", 1, "BY", QStringLiteral("保养"), money("2.00")},
            {"GD260302001", 2, "DL", QStringLiteral("打蜡"), money("3.20")},
            {"GD260302002", 1, "XC", QStringLiteral("洗车"), money("9.99")},
        };
        for (const QVariantList &s : services)
            db.exec(QStringLiteral("INSERT INTO t_ReceptionDlt (BillNo, ItemIndex, SItemCode, SItemName, TimeAmount) "
                                   "VALUES (?, ?, ?, ?, ?)"),
                    s);
        const QVariantList materials[] = {
            {"GD260301001", 1, "M1", QStringLiteral("机油"), money("1.5"), money("5.10")},
            {"GD260302001", 1, "M2", QStringLiteral("车蜡"), money("2.25"), money("5.20")},
            {"GD260302002", 1, "M3", QStringLiteral("雨刮"), money("1"), money("7.77")},
        };
        for (const QVariantList &m : materials)
            db.exec(QStringLiteral("INSERT INTO t_ReceptionDlt2 (BillNo, ItemIndex, ItemCode, ItemName, Qty, Amount) "
                                   "VALUES (?, ?, ?, ?, ?, ?)"),
                    m);
        connection.setParams(scratch.params());
        connection.Open();
    }

    test::ScratchDatabase scratch;
    TADOConnection connection;
};

} // namespace

class TestShippedReports : public QObject {
    Q_OBJECT
private slots:
    void filesAreWhatTheDefinitionsMake();
    void reportsRunOverTheBills_data();
    void reportsRunOverTheBills();
    void withoutAValueTheRunAsks_data() { test::addEngineRows(); }
    void withoutAValueTheRunAsks();
    void dictionaryNamesRealColumns_data() { test::addEngineRows(); }
    void dictionaryNamesRealColumns();
};

// The rule files a new account set takes in are exactly what the
// definitions build (re-run MakeShippedReports after changing them).
void TestShippedReports::filesAreWhatTheDefinitionsMake()
{
    QFile index(QStringLiteral(":/db/rules/index.txt"));
    QVERIFY(index.open(QIODevice::ReadOnly));
    QStringList listed;
    for (const QString &line : QString::fromUtf8(index.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        listed << line.section(QLatin1Char('\t'), 0, 0);
    QStringList names;
    for (const ShippedReport &report : ShippedReports()) {
        names << report.reportName;
        TQZQueryControl rule;
        report.build(rule);
        QFile file(QStringLiteral(":/db/rules/") + report.fileName);
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(report.fileName));
        QVERIFY2(file.readAll() == rule.toBytes(), qPrintable(report.reportName));
    }
    QCOMPARE(listed, names);
    QCOMPARE(names, (QStringList{QStringLiteral("美容历史工单别"), QStringLiteral("美容历史项目别"),
                                 QStringLiteral("美容历史材料别"), QStringLiteral("美容历史单位别")}));
}

void TestShippedReports::reportsRunOverTheBills_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("keyColumn");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("totalColumn");
    QTest::addColumn<QString>("total");
    struct Case {
        const char *name, *report, *value, *key;
        QStringList keys;
        const char *totalColumn, *total;
    };
    const Case cases[] = {
        {"bills of a plate", "美容历史工单别", "粤A10001", "电脑单号", {"GD260301001", "GD260302001"}, "金额", "10.30"},
        {"bills of a plate, received", "美容历史工单别", "粤A10001", "电脑单号", {"GD260301001", "GD260302001"}, "已收", "5.10"},
        {"service lines of a plate", "美容历史项目别", "粤A10001", "项目编号", {"XC", "BY", "DL"}, "金额", "10.30"},
        {"material lines of a plate", "美容历史材料别", "粤A10001", "材料编号", {"M1", "M2"}, "金额", "10.30"},
        {"material quantities", "美容历史材料别", "粤A10001", "材料编号", {"M1", "M2"}, "数量", "3.75"},
        {"bills of a customer", "美容历史单位别", "C01", "电脑单号", {"GD260301001", "GD260302001", "GD260303001"}, "金额",
         "10.35"},
        // Plates and customer codes compare by the code rule: ASCII letters fold.
        {"plate typed in small letters", "美容历史项目别", "粤a10001", "项目编号", {"XC", "BY", "DL"}, "金额", "10.30"},
        {"customer code typed in small letters", "美容历史单位别", "c01", "电脑单号",
         {"GD260301001", "GD260302001", "GD260303001"}, "金额", "10.35"},
        {"a quote in the value", "美容历史工单别", "粤A'1 OR 1=1", "电脑单号", {}, "", ""},
    };
    for (const QString &engine : test::engines())
        for (const Case &c : cases)
            QTest::newRow(qPrintable(engine + QLatin1Char(' ') + QLatin1String(c.name)))
                << engine << QString::fromUtf8(c.report) << QString::fromUtf8(c.value) << QString::fromUtf8(c.key) << c.keys
                << QString::fromUtf8(c.totalColumn) << QString::fromUtf8(c.total);
}

// As a list window runs them: the stored rule, the one value of the
// caller, the rows of that plate or customer only and the total row.
void TestShippedReports::reportsRunOverTheBills()
{
    QFETCH(QString, engine);
    QFETCH(QString, report);
    QFETCH(QString, value);
    QFETCH(QString, keyColumn);
    QFETCH(QStringList, keys);
    QFETCH(QString, totalColumn);
    QFETCH(QString, total);
    Shop shop(engine);
    TADOQuery row;
    RuleTable(shop.connection, QString()).selectRule(row, QStringLiteral("报表中心"), report);
    QCOMPARE(row.RecordCount(), 1);
    TQZQueryControl rule;
    rule.setReportData(&row);
    QVERIFY(rule.LoadRule());
    ApplyConditionValues(rule, {value});
    QVERIFY(RunRuleWithTotals(rule, shop.scratch.db(), QString(), nullptr));
    const QueryResult &result = rule.Result();
    const int key = result.columnIndex(keyColumn);
    QVERIFY(key >= 0);
    QStringList got;
    const QueryResult::Row *totalRow = nullptr;
    for (const QueryResult::Row &r : result.rows) {
        if (result.kindOf(r) == RowKind::Data)
            got << r[key].toString();
        else if (result.kindOf(r) == RowKind::Total)
            totalRow = &r;
    }
    QCOMPARE(got, keys);
    if (total.isEmpty())
        return;
    QVERIFY(totalRow);
    const int column = result.columnIndex(totalColumn);
    QVERIFY(column >= 0);
    bool ok = false;
    QCOMPARE(Money::fromVariant((*totalRow)[column], &ok), *Money::parse(total));
    QVERIFY(ok);
}

// The desktop's report button passes no value: the run asks for the plate
// (nothing runs without someone to ask).
void TestShippedReports::withoutAValueTheRunAsks()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    TADOQuery row;
    RuleTable(shop.connection, QString()).selectRule(row, QStringLiteral("报表中心"), QStringLiteral("美容历史工单别"));
    TQZQueryControl rule;
    rule.setReportData(&row);
    QVERIFY(rule.LoadRule());
    struct AskingUi : QueryRunUi {
        QStringList asked;
        bool inputConditionValues(QList<ConditionRow> &rows, bool) override
        {
            for (ConditionRow &r : rows) {
                asked << r.field;
                r.value = QStringLiteral("粤B20002");
            }
            return true;
        }
        void showProgress(const QString &, int, int, int) override {}
        void closeProgress() override {}
        void showMessage(const QString &) override {}
    } ui;
    QVERIFY(!RunRuleWithTotals(rule, shop.scratch.db(), QString(), nullptr));
    QVERIFY(RunRuleWithTotals(rule, shop.scratch.db(), QString(), &ui));
    QCOMPARE(ui.asked, QStringList{QStringLiteral("车牌号")});
    const QueryResult &result = rule.Result();
    QCOMPARE(result.rows.front()[result.columnIndex(QStringLiteral("电脑单号"))].toString(), QStringLiteral("GD260302002"));
    // The administrator of a new set may run each of them.
    for (const ShippedReport &report : ShippedReports())
        QCOMPARE(shop.scratch.db()
                     .scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ? AND Rights = ?"),
                             {schema::administratorCode(), QStringLiteral("   报表中心-") + report.reportName})
                     .toInt(),
                 1);
}

// Every dictionary row names a column its table has, with a type word the
// wizard knows; every dictionary table is offered with its fields.
void TestShippedReports::dictionaryNamesRealColumns()
{
    QFETCH(QString, engine);
    Shop shop(engine);
    Database &db = shop.scratch.db();
    SqlQuery fields(db, QStringLiteral("SELECT d.TableName, d.FieldName, d.FieldType FROM tDictDlt d "
                                       "JOIN tDictMst m ON m.TableName = d.TableName ORDER BY d.Id"));
    fields.exec();
    int count = 0;
    while (fields.next()) {
        const QString table = fields.value(0).toString(), field = fields.value(1).toString();
        const QString where = table + QLatin1Char('.') + field;
        QVERIFY2(isSqlIdentifier(table) && isSqlIdentifier(field), qPrintable(where));
        QVERIFY2(DictTypeToValueKind(fields.value(2).toString()) != ValueKind::None, qPrintable(where));
        try {
            db.exec(QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(field, table));
        } catch (const DbError &) {
            QFAIL(qPrintable(where));
        }
        ++count;
    }
    QVERIFY(count > 0);
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tDictMst m WHERE Systable = 0 AND NOT EXISTS "
                                      "(SELECT 1 FROM tDictDlt d WHERE d.TableName = m.TableName)"))
                 .toInt(),
             0);
}

QTEST_GUILESS_MAIN(TestShippedReports)
#include "tst_shippedreports.moc"
