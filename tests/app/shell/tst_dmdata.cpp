/*
 * Tests the data module against scratch databases: the right check, the month text, the merging of
 * two detail tables, and the making and freeing of the module. Tests whose data slot calls
 * engines_data run once for each engine row, while checkRight crosses its own cases with the
 * engines and the merge tests stay on SQLite. The right check reads the current user from the
 * process-wide session and refuses through the message service. A test therefore sets appSession()
 * before the call and puts a ScriptedMessages on the stack before anything that may show a
 * message.
 */
#include "app/shell/AccountSets.h"
#include "app/shell/AppSession.h"
#include "app/shell/DmData.h"
#include "db/Schema.h"
#include "framework/data/QzADODB.h"
#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/FormatSettings.h"
#include "platform/MessageService.h"
#include "tests/app/shell/ShellTestSupport.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

class TestDmData : public QObject {
    Q_OBJECT
private slots:
    void checkRight_data();
    void checkRight();
    void refusalOnlyWhenAsked_data() { engines_data(); }
    void refusalOnlyWhenAsked();
    void administratorHoldsTheCatalogue_data() { engines_data(); }
    void administratorHoldsTheCatalogue();
    void monthText_data();
    void monthText();
    void mergeDetailTables();
    void mergeFailureIsReported();
    void startupMakesTheModule_data() { engines_data(); }
    void startupMakesTheModule();

private:
    void engines_data();
};

namespace {

struct Fixture {
    explicit Fixture(const QString &engine) : scratch(engine, true), dm(scratch.params(), std::nullopt)
    {
        // The session is shared by the whole process, so a user code left by an earlier row would
        // otherwise decide this one's checks.
        appSession() = AppSession();
    }
    void store(const QString &user, const QString &right)
    {
        // The right is bound, not written into the text, so a quote as in 主-It's and any outer
        // blanks arrive in the table unchanged.
        scratch.db().exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo) VALUES (?, '', ?, '01')"),
                          {user, right});
    }
    // Must stay declared before dm: members are built in this order and destroyed in reverse, and
    // dm is constructed from this database's parameters.
    test::ScratchDatabase scratch;
    TdmdataUnit dm;
};

// A memory table of one text and one number field with the given rows.
void fill(TQzMemTable &t, const QString &prefix, int rows)
{
    // The fields are defined before CreateTable, and the table is opened before rows are appended.
    // With prefix a and 3 rows the content is a1/1, a2/2, a3/3.
    t.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    t.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    t.CreateTable();
    t.Open();
    for (int i = 1; i <= rows; ++i)
        t.AppendRecord({prefix + QString::number(i), i});
}

} // namespace

void TestDmData::engines_data()
{
    test::addEngineRows();
}

void TestDmData::checkRight_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("owner");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<bool>("granted");
    for (const QString &e : test::engines()) {
        // The engine's name starts each tag, so the same case on two engines can be told apart in
        // the results.
        const QByteArray p = e.toUtf8() + ' ';
        // Blanks around the stored right do not count: the text is stored with one at its end and
        // still grants 主 / 工单管理.
        QTest::newRow(p + "trailing blank") << e << "u1" << "主-工单管理 " << "主" << "工单管理" << true;
        QTest::newRow(p + "leading blanks") << e << "u1" << "    工单录入-增加" << "工单录入" << "增加" << true;
        // The whole right is compared. A stored 主-工单 is only the beginning of 主-工单管理 and grants
        // nothing.
        QTest::newRow(p + "part of a right") << e << "u1" << "主-工单" << "主" << "工单管理" << false;
        QTest::newRow(p + "other operator") << e << "u2" << "主-工单管理" << "主" << "工单管理" << false;
        // Two differences of case at once: the row belongs to U1 while the session says u1, and
        // Daily is asked for as DAILY.
        QTest::newRow(p + "letter case") << e << "U1" << "报表中心-Daily" << "报表中心" << "DAILY" << true;
        // Unlike the stored text, the argument is not trimmed, so a blank after the operation
        // makes it a different right.
        QTest::newRow(p + "blank in the argument") << e << "u1" << "主-工单管理" << "主" << "工单管理 " << false;
        QTest::newRow(p + "quote in the operation") << e << "u1" << "主-It's" << "主" << "It's" << true;
    }
}

void TestDmData::checkRight()
{
    QFETCH(QString, engine);
    QFETCH(QString, owner);
    QFETCH(QString, stored);
    QFETCH(QString, module);
    QFETCH(QString, operation);
    QFETCH(bool, granted);
    Fixture f(engine);
    f.store(owner, stored);
    // The user is u1 in every row, so "other operator" is refused for its owner alone; its stored
    // right matches exactly.
    appSession().currentUserCode = QStringLiteral("u1");
    ScriptedMessages msgs;
    QCOMPARE(f.dm.CheckRight(module, operation, true), granted);
    if (granted) {
        QVERIFY(msgs.requests().isEmpty());
        // QryTemp is left on the check's own row.
        QCOMPARE(f.dm.QryTemp->FieldByName("Rights")->AsString(), stored);
    } else {
        // The third argument asks for the refusal to be shown. Exactly one message is expected,
        // and it names the operation but not the module.
        QCOMPARE(msgs.requests().size(), 1);
        QCOMPARE(msgs.last().text, QStringLiteral("对不起你没有 [") + operation + QStringLiteral("] 的权限"));
        QCOMPARE(msgs.last().caption, applicationTitle());
        QCOMPARE(int(msgs.last().kind), int(MsgKind::Custom));
    }
}

void TestDmData::refusalOnlyWhenAsked()
{
    QFETCH(QString, engine);
    Fixture f(engine);
    appSession().currentUserCode = QStringLiteral("u1");
    // Placed before the first check, so the count at the end of the test covers every message
    // shown from here on.
    ScriptedMessages msgs;
    QVERIFY(!f.dm.CheckRight(QStringLiteral("主"), QStringLiteral("工单管理"), false));
    QVERIFY(msgs.requests().isEmpty());
    // Nobody logged in holds nothing.
    appSession().currentUserCode.clear();
    QVERIFY(!f.dm.CheckRight(QStringLiteral("主"), QStringLiteral("工单管理"), false));
    // A failing check reaches the caller; the windows' shorthand shows it
    // and grants nothing.
    f.scratch.db().exec(QStringLiteral("DROP TABLE t_UserDB"));
    // Without the table the check throws instead of returning false, so a caller can tell a
    // failure from a refusal.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, f.dm.CheckRight(QStringLiteral("主"), QStringLiteral("工单管理"), false));
    // CheckShellRight is given no module. This confirms that the current one is the fixture's,
    // whose table has just been dropped.
    QCOMPARE(dmdataUnit(), &f.dm);
    QVERIFY(!CheckShellRight(QStringLiteral("主"), QStringLiteral("工单管理"), false));
    // The two quiet refusals and the exception added no message. The single one comes from
    // CheckShellRight, although its last argument is false: that argument silences a refusal, not
    // a failure.
    QCOMPARE(msgs.requests().size(), 1);
}

void TestDmData::administratorHoldsTheCatalogue()
{
    QFETCH(QString, engine);
    // The template, and the sample made from it.
    test::ScratchDatabase scratch(engine, true);
    schema::loadSample(scratch.db());
    TdmdataUnit dm(scratch.params(), std::nullopt);
    appSession().currentUserCode = schema::administratorCode();
    const QStringList catalogue = schema::fixedRightsCatalogue();
    // Positions matter here, not just content: entries 0 and 1 are fixed, 239 is the last one with
    // text, and 240 to 242 are empty, which makes 243.
    QCOMPARE(catalogue.size(), 243);
    QCOMPARE(catalogue.first(), QStringLiteral("主-工单管理"));
    QCOMPARE(catalogue[1], QStringLiteral("    工单录入-增加"));
    // contains() compares whole strings, so the differing numbers of leading blanks in these
    // entries are checked as well.
    QVERIFY(catalogue.contains(QStringLiteral("        美容结算单-材料成本")));
    QVERIFY(catalogue.contains(QStringLiteral("       支出证明-打印")));
    QVERIFY(catalogue.contains(QStringLiteral("     期初库存-增加")));
    QVERIFY(catalogue.contains(QStringLiteral("         期初入库单-打印")));
    QCOMPARE(catalogue.mid(240), (QStringList{"", "", ""}));
    QCOMPARE(catalogue[239], QStringLiteral("主-报表中心"));
    // Rights the windows ask for beyond the fixed list come after it, and
    // the new set's administrator holds them too.
    const QStringList whole = schema::rightsCatalogue();
    QCOMPARE(whole.mid(0, catalogue.size()), catalogue);
    QCOMPARE(whole.mid(catalogue.size()), schema::appendedRights());
    // The entries are indented unevenly. Without trimming, an indented copy in the fixed list
    // would go unnoticed by the exact comparison below.
    const auto trimmed = [](const QStringList &entries) {
        QStringList out;
        for (const QString &e : entries)
            out << e.trimmed();
        return out;
    };
    for (const char *appended : {"主-材料分类", "材料档案-新增配件", "仓库资料-增加"}) {
        QVERIFY2(!trimmed(catalogue).contains(QString::fromUtf8(appended)), appended);
        QVERIFY2(trimmed(schema::appendedRights()).contains(QString::fromUtf8(appended)), appended);
    }
    ScriptedMessages msgs;
    for (const QString &entry : whole) {
        // An empty entry, like the three that close the fixed list, has no module or operation to
        // ask for.
        if (entry.trimmed().isEmpty())
            continue;
        const QString right = entry.trimmed();
        // Splits at the first dash, so a later dash would stay in the operation: 工单录入-增加 becomes
        // 工单录入 and 增加.
        const int dash = right.indexOf(QLatin1Char('-'));
        QVERIFY2(dm.CheckRight(right.left(dash), right.mid(dash + 1), true), qPrintable(right));
    }
    QVERIFY(dm.CheckRight(QStringLiteral("报表中心"), QStringLiteral("报表设置"), true));
    QVERIFY(msgs.requests().isEmpty());
    // One user code owns all the stored rights, so none of the grants above can rest on another
    // operator's rows.
    QCOMPARE(scratch.db().scalar(QStringLiteral("SELECT COUNT(DISTINCT UserCode) FROM t_UserDB")).toInt(), 1);
}

void TestDmData::monthText_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QDateTime>("date");
    QTest::addColumn<QString>("text");
    // Mode 0 gives year and month, the month padded to two digits so that May is 05 beside
    // October's 10.
    QTest::newRow("month of May") << 0 << QDateTime(QDate(2011, 5, 3), QTime()) << "2011-05";
    QTest::newRow("month of October") << 0 << QDateTime(QDate(2011, 10, 12), QTime()) << "2011-10";
    // Mode 1 gives the full date and drops the time, here 14:30. A mode other than these two, such
    // as 2 below, gives an empty text.
    QTest::newRow("date without time") << 1 << QDateTime(QDate(2011, 5, 3), QTime(14, 30)) << "2011-05-03";
    QTest::newRow("other mode") << 2 << QDateTime(QDate(2011, 5, 3), QTime()) << "";
}

void TestDmData::monthText()
{
    QFETCH(int, mode);
    QFETCH(QDateTime, date);
    QFETCH(QString, text);
    QCOMPARE(TdmdataUnit::MonthText(mode, date), text);
}

void TestDmData::mergeDetailTables()
{
    test::ScratchDatabase scratch(QStringLiteral("sqlite"), true);
    TdmdataUnit dm(scratch.params(), std::nullopt);
    TQzMemTable a, b, target;
    fill(a, QStringLiteral("a"), 3);
    fill(b, QStringLiteral("b"), 5);
    // Rows are paired by position, not by code. B's fields go into the target under the prefix O_,
    // because both tables use the names Code and Qty.
    QVERIFY(dm.MergeDetailTables(&a, &b, &target));
    QCOMPARE(target.RecordCount(), 5);
    QStringList rows;
    for (target.First(); !target.Eof(); target.Next())
        rows << target.FieldByName("Code")->AsString() + QLatin1Char('/') + target.FieldByName("O_Code")->AsString()
                    + QLatin1Char('/') + target.FieldByName("O_Qty")->AsString();
    // The longer table sets the number of rows: A ends after 3, so rows 4 and 5 carry only B's
    // values and an empty Code.
    QCOMPARE(rows, (QStringList{"a1/b1/1", "a2/b2/2", "a3/b3/3", "/b4/4", "/b5/5"}));
    target.Last();
    // A's missing number stays null and is not turned into 0.
    QVERIFY(target.FieldByName("Qty")->IsNull());
    // B closed: A alone, without "O_" fields.
    b.Close();
    // The same target is used again, so this also shows that a merge replaces the former rows and
    // fields: five rows become three and the O_ fields are gone.
    QVERIFY(dm.MergeDetailTables(&a, &b, &target));
    QCOMPARE(target.RecordCount(), 3);
    QCOMPARE(target.FieldCount(), 2);
}

void TestDmData::mergeFailureIsReported()
{
    test::ScratchDatabase scratch(QStringLiteral("sqlite"), true);
    TdmdataUnit dm(scratch.params(), std::nullopt);
    TQzMemTable a, b, target;
    fill(a, QStringLiteral("a"), 2);
    // A's own field "O_Code" clashes with B's Code moved aside.
    a.Close();
    // Clearing the definitions drops Code and Qty, so CreateTable makes a table whose single field
    // is O_Code.
    a.FieldDefs().Clear();
    a.FieldDefs().Add(QStringLiteral("O_Code"), TFieldType::ftString, 10);
    a.CreateTable();
    a.Open();
    a.AppendRecord({QStringLiteral("x")});
    fill(b, QStringLiteral("b"), 2);
    ScriptedMessages msgs;
    // The clash comes back as false with one message and does not throw. The target is left
    // without rows, not half filled.
    QVERIFY(!dm.MergeDetailTables(&a, &b, &target));
    QCOMPARE(msgs.requests().size(), 1);
    QVERIFY(msgs.last().text.startsWith(QStringLiteral("合并打印明细出错")));
    QCOMPARE(target.RecordCount(), 0);
}

void TestDmData::startupMakesTheModule()
{
    QFETCH(QString, engine);
    test::ShellFixture shell(engine);
    AccountSets sets(shell.config);
    sets.open();
    NewAccountRequest sample;
    sample.userId = shell.config.userId;
    sample.password = shell.config.password;
    sets.createSample(sample);
    // Names the set that CreateDataModule is to open, so it must be the one createSample has just
    // made; both queries below read this name back.
    appSession().accountDBName = QStringLiteral("Ruzidevud");
    // No module may be left from an earlier engine row, or the checks below could pass on the old
    // one.
    QVERIFY(!dmdataUnit());
    QVERIFY(CreateDataModule());
    TdmdataUnit *dm = dmdataUnit();
    QVERIFY(dm);
    QVERIFY(dm->ADOConnection->Connected());
    QVERIFY(dm->ADOAcctConn->Connected());
    // Opened without setting a text here: the module supplies this query ready to use, whereas
    // AdoqSystemp is given its text below.
    dm->QryTitle->Open();
    QCOMPARE(dm->QryTitle->FieldByName("DbName")->AsString(), QStringLiteral("Ruzidevud"));
    dm->AdoqSystemp->SQL().setText(QStringLiteral("SELECT DBName FROM VuroZededizu"));
    dm->AdoqSystemp->Open();
    QCOMPARE(dm->AdoqSystemp->FieldByName("DBName")->AsString(), QStringLiteral("Ruzidevud"));
    // Addresses are compared: AccountDatabase() must hand out the module's own database object,
    // not a second connection to the same set.
    QCOMPARE(&AccountDatabase(), &dm->ADOConnection->database());
    FreeDataModule();
    QVERIFY(!dmdataUnit());
    // An account set that is not there: the user sees why, nothing is made.
    appSession().accountDBName = QStringLiteral("Missing01");
    ScriptedMessages msgs;
    QVERIFY(!CreateDataModule());
    QVERIFY(!dmdataUnit());
    QCOMPARE(msgs.requests().size(), 1);
    // With no module there is no database to refer to, so the accessor throws.
    QVERIFY_THROWS_EXCEPTION(DbError, AccountDatabase());
}

QTEST_MAIN(TestDmData)
#include "tst_dmdata.moc"
