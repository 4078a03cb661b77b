/*
 * Checks how a TQZQueryControl rule is turned into bytes and read back, directly, through the
 * ReportDB blob of a tQueryReport row and through a file. fill() builds a rule with content in its
 * collections, dump() turns a rule into lines of text, and equality of two rules means equality of
 * their dumps. The expected side of a load goes through AssignRule first, because a group total's
 * SumType is not carried over. Refused or missing input is checked with isEmptyRule(), which
 * accepts whatever GSSum and JCType hold. Database tests open a TADOQuery on the wanted rows and
 * hand it over with setReportData before SaveRule or LoadRule. The last tests cover lookups by
 * name and the rule table's name taken from an ini file.
 */
#include "control/engine/QueryControl.h"

#include "framework/data/QzMemTable.h"
#include "platform/AdoConnection.h"
#include "platform/AdoQuery.h"
#include "platform/ClassRegistry.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"
#include "tests/support/TestSupport.h"

#include <QMetaProperty>
#include <QRandomGenerator>
#include <QtTest>

using namespace qz;

namespace {

// Every stored property of the rule and of each item, as "Name=value" lines,
// so two rules compare with a readable difference.
QStringList dump(const TQZQueryControl &rule)
{
    QStringList out;
    const QMetaObject *meta = rule.metaObject();
    // Starting after QObject's own properties leaves out objectName, so two rules with different
    // names but the same content give equal dumps.
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        const QVariant v = p.read(&rule);
        // For a text or number the variant holds no QObject pointer, the cast gives null and the
        // property falls to the branch below.
        if (auto *c = qobject_cast<TCollection *>(v.value<QObject *>())) {
            // The count gets a line of its own, so an empty collection still shows and a missing
            // item is seen at once.
            out << QStringLiteral("%1 (%2 items)").arg(QLatin1String(p.name())).arg(c->Count());
            for (int k = 0; k < c->Count(); ++k) {
                const QObject *item = c->Items(k);
                for (int j = QObject::staticMetaObject.propertyCount(); j < item->metaObject()->propertyCount(); ++j) {
                    const QMetaProperty ip = item->metaObject()->property(j);
                    // Name and value are passed in one arg() call, so a value that itself contains
                    // something like %3 is not taken for a placeholder.
                    out << QStringLiteral("  %1[%2].%3=%4")
                               .arg(QLatin1String(p.name()))
                               .arg(k)
                               .arg(QLatin1String(ip.name()), ip.read(item).toString());
                }
            }
        } else if (QLatin1String(p.name()) != QLatin1String("ReportData")) {
            // ReportData is left out because it links to a dataset and differs between a saved
            // rule and its loaded copy. A string list is joined by hand, since QVariant::toString
            // gives an empty text for a list of two names; here it becomes 工单|客户 资料.
            out << QStringLiteral("%1=%2").arg(QLatin1String(p.name()),
                                               v.typeId() == QMetaType::QStringList ? v.toStringList().join(QLatin1Char('|'))
                                                                                   : v.toString());
        }
    }
    return out;
}

// A rule with every collection filled, Chinese and empty texts among them.
void fill(TQZQueryControl &r)
{
    // These values differ from what ClearRule leaves, such as QueryIndex 0, JCSum false and an
    // empty AnalyzerSQL, so a value not cleared or not loaded shows up in a dump.
    r.QueryIndex = 1;
    r.AnalyzerSQL = QStringLiteral("Select BillNo, Amount From tBill Where 1=1 :qqBDate");
    r.JCKeyfields = QStringLiteral("BillNo");
    r.JCField = QStringLiteral("ShopNo");
    r.JCResultField = QStringLiteral("Amount");
    r.JCSum = true;
    r.JCType = 2;
    r.GSSum = true;
    // The second name contains a blank, so the stored list cannot be split at blanks.
    r.setTableNameList({QStringLiteral("工单"), QStringLiteral("客户 资料")});

    auto *f = r.FieldSections()->Add();
    f->FieldName = QStringLiteral("ItemCode");
    f->CFieldName = QStringLiteral("项目编号");
    f->TableName = QStringLiteral("tItem");
    f->CTableName = QStringLiteral("项目");
    f->FieldType = QStringLiteral("varChar");
    f->Visible = true;
    f->Sumtype = QStringLiteral("Count");
    // The first field has texts where this one has none. Empty texts are not written to the
    // stream, so reading must leave them empty here and not carry over those of the item before.
    auto *f2 = r.FieldSections()->Add();
    f2->FieldName = QStringLiteral("Amount");
    f2->TableName = QStringLiteral("tItem"); // display names left empty

    auto *c = r.Conditions()->Add();
    c->FieldName = QStringLiteral("项目编号");
    c->TableName = QStringLiteral("项目");
    c->OperateChar = QStringLiteral("等于");
    c->LogicalChar = QStringLiteral("并且");
    c->FieldValue = QStringLiteral("O'Brien");
    c->InputType = QStringLiteral("x");

    auto *j = r.JoinSections()->Add();
    j->STableName = QStringLiteral("项目");
    j->SFieldName = QStringLiteral("项目编号");
    j->DTableName = QStringLiteral("工单");
    j->DFieldName = QStringLiteral("项目编号");
    j->LogicChar = QStringLiteral("左连");

    auto *calc = r.CalcFieldSections()->Add();
    calc->FieldName = QStringLiteral("毛利");
    calc->Expression = QStringLiteral("[计算.Amount]-[计算.Cost]");

    auto *sum = r.SumFieldSections()->Add();
    sum->FieldName = QStringLiteral("Amount");
    sum->TableName = QStringLiteral("项目");
    sum->FieldValue = QStringLiteral("合计");

    auto *par = r.SQLConditions()->Add();
    // The name equals the placeholder :qqBDate in AnalyzerSQL above.
    par->FieldName = QStringLiteral("qqBDate");
    par->CFieldName = QStringLiteral("开始日期");
    par->FieldType = QStringLiteral("DATETIME");
    par->FieldValue = QStringLiteral("Today");
    par->ParName = QStringLiteral("and BillDate>=:BDate");
    par->InputType = QStringLiteral("d");

    auto *gf = r.GroupFieldSections()->Add();
    gf->FieldName = QStringLiteral("ShopNo");
    gf->CFieldName = QStringLiteral("门店");
    gf->disFieldName = QStringLiteral("BillNo");
    gf->CdisFieldName = QStringLiteral("单号");
    gf->PreFix = QStringLiteral("门店:");
    gf->FieldLen = 40;

    auto *gs = r.GroupSumSections()->Add();
    gs->FieldName = QStringLiteral("Amount");
    gs->LogicSQL = QStringLiteral("free text");
    // This value is lost on purpose in a load; roundTripThroughRuleTable checks that SumType comes
    // back empty.
    gs->SumType = QStringLiteral("Sum");

    auto *jc = r.JCSections()->Add();
    jc->JCName = QStringLiteral("本店");
    jc->JCCondition = QStringLiteral("ShopNo='01'");
    jc->JCResult = QStringLiteral("Amount");

    auto *call = r.CallSections()->Add();
    call->CallName = QStringLiteral("美容历史项目别");
    call->CallType = QStringLiteral("子报表");
    call->SCondition = QStringLiteral("BillNo");
    call->DCondition = QStringLiteral("单号");

    auto *ds = r.DataSections()->Add();
    ds->FieldName = QStringLiteral("Amount");
    ds->TitleLen = 12;
    ds->Visible = true;
    ds->IsMoney = true;
}

// What a load gives back: a group total's SumType is not copied.
QStringList expectedAfterLoad(const TQZQueryControl &rule)
{
    // AssignRule drops the same SumType as a load does. A comparison with dump(rule) itself would
    // fail on that one line, Sum on one side and nothing on the other.
    TQZQueryControl copy;
    copy.AssignRule(rule);
    return dump(copy);
}

// Empty means equal to a new rule apart from GSSum and JCType, which ClearRule keeps. Both are
// copied into the new rule first, so a rule from fill() that was then cleared, still with GSSum
// true and JCType 2, counts as empty.
bool isEmptyRule(const TQZQueryControl &r)
{
    TQZQueryControl fresh;
    fresh.GSSum = r.GSSum;
    fresh.JCType = r.JCType;
    return dump(r) == dump(fresh);
}

QByteArray hex(const char *text)
{
    // The blanks only group the digits for the reader; "02 01" gives two bytes.
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// A rule record written by hand, byte by byte: TPF0, class and name, then
// QueryIndex 1, AnalyzerSQL "select 1", FieldSections with one item
// (FieldName "Code", CFieldName 编号 as UTF-8, Visible true), GSSum true,
// JCType 2; a child component TIntegerField "VostrelID" with one property,
// as an old stream holding a result carries it; the end of the list.
QByteArray handMadeRule()
{
    // A name is preceded by its length, 0f for the 15 letters of TQZQueryControl, so a changed
    // name needs a changed length byte. The UTF-8 caption has a length of four bytes, lowest
    // first: 06000000 is 6, three bytes for each of the two characters.
    return hex("54504630"                                   // TPF0
               "0f 54515a5175657279436f6e74726f6c"          // TQZQueryControl
               "05 52756c6531"                              // Rule1
               "0a 5175657279496e646578 02 01"              // QueryIndex Int8 1
               "0b 416e616c797a657253514c 06 08 73656c6563742031" // AnalyzerSQL "select 1"
               "0d 4669656c6453656374696f6e73 0e"           // FieldSections, collection
               "  01"                                       // item
               "  09 4669656c644e616d65 06 04 436f6465"     // FieldName "Code"
               "  0a 434669656c644e616d65 14 06000000 e7bc96e58fb7" // CFieldName UTF-8 编号
               "  07 56697369626c65 09"                     // Visible true
               "  00"                                       // end of item
               "00"                                         // end of collection
               "05 475353756d 09"                           // GSSum true
               "06 4a4354797065 02 02"                      // JCType 2
               "00"                                         // end of properties
               "0d 54496e74656765724669656c64 09 566f737472656c4944" // TIntegerField VostrelID
               "  09 4669656c644e616d65 06 09 566f737472656c4944"    // FieldName "VostrelID"
               "  00 00"                                    // its properties, its children
               "00"                                         // end of the rule's children
               "00");                                       // end of the component list
}

} // namespace

// The tests share no members; each builds its own rules, database or folder, so they can run alone
// and in any order. Those with addEngineRows run once per engine row and fetch its name from the
// column engine.
class TestQueryRule : public QObject {
    Q_OBJECT
private slots:
    void roundTripThroughRuleTable_data() { test::addEngineRows(); }
    void roundTripThroughRuleTable();
    void nullBlobLoadsAnEmptyRule_data() { test::addEngineRows(); }
    void nullBlobLoadsAnEmptyRule();
    void saveWithoutARowWritesNothing_data() { test::addEngineRows(); }
    void saveWithoutARowWritesNothing();
    void withoutRuleTableTheUserIsTold();
    void fileHoldsTheBlobBytes();
    void missingFileLeavesTheRuleEmpty();
    void streamLayout();
    void handMadeStreamIsRead();
    void damagedStreams_data();
    void damagedStreams();
    void truncatedAndFlippedStreamsNeverHalfLoad();
    void clearRuleKeepsGSSumAndJCType();
    void assignKeepsReportDataAndRunState();
    void lookupsIgnoreCase();
    void reportTableName_data();
    void reportTableName();
};

void TestQueryRule::roundTripThroughRuleTable()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    // The quote in the report name would end an SQL text early if it were pasted into a statement;
    // here it is passed as a parameter throughout.
    const QString form = QStringLiteral("报表中心"), report = QStringLiteral("O'Brien 月报");
    scratch.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName) VALUES (?, ?)"), {form, report});
    // A second row with the same form name shows whether a save reaches beyond the row the query
    // stands on.
    scratch.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName) VALUES (?, ?)"),
                      {form, QStringLiteral("other")});
    TADOConnection conn;
    conn.setParams(scratch.params());
    conn.Open();
    // The queries point to conn, which is declared before them and so is destroyed after them.
    // Keep that order.
    auto openRow = [&](TADOQuery &q) {
        q.setConnection(&conn);
        q.SQL().setText(QStringLiteral("SELECT * FROM tQueryReport WHERE FormName = :Form AND ReportName = :Report"));
        q.Parameters().ParamByName(QStringLiteral("Form")).setValue(form);
        q.Parameters().ParamByName(QStringLiteral("Report")).setValue(report);
        q.Open();
    };

    TADOQuery writeQuery;
    openRow(writeQuery);
    TQZQueryControl rule;
    fill(rule);
    rule.setReportData(&writeQuery);
    QVERIFY(rule.SaveRule());

    // A second query, opened after the save, reads the row from the database and not from what
    // writeQuery still holds.
    TADOQuery readQuery;
    openRow(readQuery);
    TQZQueryControl loaded;
    loaded.setReportData(&readQuery);
    // Loading clears the rule but clearing keeps JCType, so with 0 set here the 2 checked below
    // can only come from the stream.
    loaded.JCType = 0;
    QVERIFY(loaded.LoadRule());
    QCOMPARE(dump(loaded), expectedAfterLoad(rule));
    QVERIFY(loaded.GroupSumSections()->Items(0)->SumType.isEmpty());
    QCOMPARE(loaded.JCType, 2);
    QVERIFY(loaded.GSSum);
    // Loading replaces the content of the rule but not its link to the dataset.
    QCOMPARE(loaded.ReportData(), &readQuery);

    // The blob is the stream, and the other row stayed empty.
    const QByteArray blob = scratch.db()
                                .scalar(QStringLiteral("SELECT ReportDB FROM tQueryReport WHERE ReportName = ?"), {report})
                                .toByteArray();
    // Blob and toBytes() are the same bytes; fileHoldsTheBlobBytes compares the file with
    // toBytes() too, so both places share one format.
    QCOMPARE(blob, rule.toBytes());
    QVERIFY(scratch.db()
                .scalar(QStringLiteral("SELECT ReportDB FROM tQueryReport WHERE ReportName = ?"), {QStringLiteral("other")})
                .isNull());
}

void TestQueryRule::nullBlobLoadsAnEmptyRule()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    // ReportDB is not given, so the new row holds NULL there.
    scratch.db().exec(QStringLiteral("INSERT INTO tQueryReport (FormName, ReportName) VALUES (?, ?)"),
                      {QStringLiteral("报表中心"), QStringLiteral("空")});
    TADOConnection conn;
    conn.setParams(scratch.params());
    conn.Open();
    TADOQuery q;
    q.setConnection(&conn);
    q.SQL().setText(QStringLiteral("SELECT * FROM tQueryReport"));
    q.Open();
    TQZQueryControl rule;
    // The rule is filled first, so that it is empty afterwards only if the load cleared it.
    fill(rule);
    rule.setReportData(&q);
    // A NULL blob counts as a successful load of an empty rule, not as a failure.
    QVERIFY(rule.LoadRule());
    QCOMPARE(rule.QueryIndex, 0);
    QVERIFY(isEmptyRule(rule));
}

void TestQueryRule::saveWithoutARowWritesNothing()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    TADOConnection conn;
    conn.setParams(scratch.params());
    conn.Open();
    TADOQuery q;
    q.setConnection(&conn);
    q.SQL().setText(QStringLiteral("SELECT * FROM tQueryReport"));
    q.Open();
    TQZQueryControl rule;
    fill(rule);
    rule.setReportData(&q);
    // The query is open but has no row to write to. The save reports false and does not add a row
    // of its own, as the count of 0 shows.
    QVERIFY(!rule.SaveRule());
    QCOMPARE(scratch.db().scalar(QStringLiteral("SELECT COUNT(*) FROM tQueryReport")).toInt(), 0);
}

void TestQueryRule::withoutRuleTableTheUserIsTold()
{
    // Set up before the two calls, since their messages are collected in it.
    ScriptedMessages msgs;
    TQZQueryControl rule;
    fill(rule);
    QVERIFY(!rule.SaveRule());
    QVERIFY(!rule.LoadRule());
    // Two equal texts are expected, one from SaveRule and one from LoadRule.
    QCOMPARE(msgs.texts(), QStringList(2, QStringLiteral("请设置报表的数据存储表！")));
    QVERIFY(isEmptyRule(rule)); // loading cleared it
}

void TestQueryRule::fileHoldsTheBlobBytes()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("月报.QZE"));
    TQZQueryControl rule;
    fill(rule);
    rule.SaveRuleToFile(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), rule.toBytes());
    // The file is closed before the same path is written again below; an open handle can block
    // that on Windows.
    file.close();

    TQZQueryControl loaded;
    loaded.LoadRuleFromFile(path);
    QCOMPARE(dump(loaded), expectedAfterLoad(rule));

    // Writing over an existing file replaces its content.
    TQZQueryControl small;
    // This rule gives a much shorter stream than the one already in the file, so bytes left from
    // the old content would follow it.
    small.AnalyzerSQL = QStringLiteral("select 2");
    small.SaveRuleToFile(path);
    // loaded still holds the first rule, so this load also has to drop the old collections.
    loaded.LoadRuleFromFile(path);
    // A plain dump will do here, because small has no group total whose SumType could be lost.
    QCOMPARE(dump(loaded), dump(small));

    // A file that cannot be written raises and leaves the old one.
    QVERIFY_THROWS_EXCEPTION(StreamError, rule.SaveRuleToFile(dir.filePath(QStringLiteral("no/such/folder.QZE"))));
}

void TestQueryRule::missingFileLeavesTheRuleEmpty()
{
    TQZQueryControl rule;
    fill(rule);
    // A missing file raises nothing, as an exception here would fail the test, but the old content
    // is gone.
    rule.LoadRuleFromFile(QStringLiteral("/nonexistent/rule.QZE"));
    QVERIFY(isEmptyRule(rule));
}

void TestQueryRule::streamLayout()
{
    TQZQueryControl rule;
    rule.setObjectName(QStringLiteral("QZQueryControl1"));
    const QByteArray bytes = rule.toBytes();
    // Both names have 15 characters, hence 0x0f before each. The hex escape ends there only
    // because T and Q are not hex digits; a name beginning with A to F would be drawn into the
    // number.
    QVERIFY(bytes.startsWith("TPF0\x0fTQZQueryControl\x0fQZQueryControl1"));
    // Empty texts are left out; integers, Booleans and collections are not.
    QVERIFY(!bytes.contains("AnalyzerSQL"));
    QVERIFY(!bytes.contains("TableNameList"));
    // With the length byte in front, the search finds only a name that begins with Tag at its
    // first letter, not the same letters inside another text.
    QVERIFY(!bytes.contains("\x03Tag"));
    for (const char *name : {"QueryIndex", "JCSum", "JCType", "GSSum", "DataSections", "CallSections"})
        QVERIFY2(bytes.contains(name), name);
    // Properties end, children end, the component list ends.
    QVERIFY(bytes.endsWith(QByteArray(3, '\0')));
    // In the order of the rule's properties.
    QVERIFY(bytes.indexOf("DataSections") < bytes.indexOf("FieldSections"));
    // indexOf gives -1 for a missing name, which would pass as the earlier one. The loop above has
    // already required DataSections, QueryIndex and GSSum, the left sides of these comparisons.
    QVERIFY(bytes.indexOf("QueryIndex") < bytes.indexOf("SQLConditions"));
    QVERIFY(bytes.indexOf("GSSum") < bytes.indexOf("JCSections"));
}

void TestQueryRule::handMadeStreamIsRead()
{
    TQZQueryControl rule;
    // The stream also carries a child component that is no part of a rule. Reading must step over
    // it and still reach the end of the list, otherwise old streams holding a result would be
    // refused.
    rule.readBytes(handMadeRule());
    QCOMPARE(rule.QueryIndex, 1);
    QVERIFY(ClassRegistry::global().find(QStringLiteral("TQZQueryControl")));
    QCOMPARE(rule.AnalyzerSQL, QStringLiteral("select 1"));
    QCOMPARE(rule.FieldSections()->Count(), 1);
    QCOMPARE(rule.FieldSections()->Items(0)->FieldName, QStringLiteral("Code"));
    QCOMPARE(rule.FieldSections()->Items(0)->CFieldName, QStringLiteral("编号"));
    QVERIFY(rule.FieldSections()->Items(0)->Visible);
    QVERIFY(rule.GSSum);
    QCOMPARE(rule.JCType, 2);
}

void TestQueryRule::damagedStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("not a stream") << QByteArray("hello world");
    QTest::newRow("signature only") << QByteArray("TPF0");
    // The signature is right, but the class name is not TQZQueryControl.
    QTest::newRow("another class") << hex("54504630 04 54466f6f 00 00 00 00");
    // The start is valid and the rule has no property of the name that follows. It is refused, not
    // skipped.
    QTest::newRow("unknown property") << hex("54504630 0f 54515a5175657279436f6e74726f6c 00"
                                             "03 466f6f 02 01 00 00 00");
    // AnalyzerSQL is followed by 02, the mark that handMadeRule uses for a small integer.
    QTest::newRow("integer where a text belongs") << hex("54504630 0f 54515a5175657279436f6e74726f6c 00"
                                                         "0b 416e616c797a657253514c 02 01 00 00 00");
    // The length bytes ffffff7f, lowest first, make 2147483647, while only four bytes follow. The
    // reader has to compare the length with what is left before it takes the text.
    QTest::newRow("length beyond the end") << hex("54504630 0f 54515a5175657279436f6e74726f6c 00"
                                                  "0b 416e616c797a657253514c 0c ffffff7f 41 00 00 00");
    // Only the final byte is gone, the one that ends the component list. The rule before it is
    // complete and is still refused.
    QTest::newRow("no closing byte") << handMadeRule().chopped(1);
    QTest::newRow("an empty component list") << QByteArray(1, '\0');
}

void TestQueryRule::damagedStreams()
{
    QFETCH(QByteArray, bytes);
    TQZQueryControl rule;
    // Filled first, so the check below proves that a refused stream also removes what the rule
    // held before.
    fill(rule);
    QVERIFY_THROWS_EXCEPTION(StreamError, rule.readBytes(bytes));
    QVERIFY(isEmptyRule(rule));
}

void TestQueryRule::truncatedAndFlippedStreamsNeverHalfLoad()
{
    TQZQueryControl full;
    fill(full);
    const QByteArray good = full.toBytes();
    const QStringList expected = expectedAfterLoad(full);
    // Every shorter stream is refused and leaves the rule empty.
    for (qsizetype n = 1; n < good.size(); ++n) {
        TQZQueryControl rule;
        fill(rule);
        try {
            rule.readBytes(good.left(n));
            QFAIL(qPrintable(QStringLiteral("a stream cut to %1 bytes was read").arg(n)));
        } catch (const StreamError &) {
            // Only StreamError is caught; any other exception leaves the function and fails the
            // test.
            QVERIFY(isEmptyRule(rule));
        }
    }
    // A flipped bit either still reads (a changed text or number) or is
    // refused without a half-read rule; it never crashes.
    QRandomGenerator random(20261212);
    int refused = 0;
    for (int round = 0; round < 2000; ++round) {
        QByteArray bad = good;
        // bounded(n) gives 0 to n - 1, so the position stays inside the stream. The next line
        // flips one of the eight bits there: bit 2 turns 0x02 into 0x06.
        const int at = int(random.bounded(good.size()));
        bad[at] = char(bad[at] ^ (1 << random.bounded(8)));
        TQZQueryControl rule;
        try {
            rule.readBytes(bad);
        } catch (const StreamError &) {
            ++refused;
            // isEmptyRule takes GSSum and JCType from the rule itself, so values read for these
            // two before the refusal do not fail the check.
            QVERIFY(isEmptyRule(rule));
        }
    }
    // Without this a reader that accepted anything would pass the loop above.
    QVERIFY(refused > 0);
    // The intact stream still reads after all the refused ones, so they have left nothing behind
    // that disturbs a later load.
    TQZQueryControl again;
    again.readBytes(good);
    QCOMPARE(dump(again), expected);
}

void TestQueryRule::clearRuleKeepsGSSumAndJCType()
{
    TQZQueryControl rule;
    fill(rule);
    // fill() set JCType to 2 and GSSum to true; these two must survive while the rest goes back to
    // empty, 0 or false.
    rule.ClearRule();
    QVERIFY(rule.GSSum);
    QCOMPARE(rule.JCType, 2);
    QCOMPARE(rule.QueryIndex, 0);
    QVERIFY(!rule.JCSum);
    QVERIFY(rule.AnalyzerSQL.isEmpty());
    QVERIFY(rule.TableNameList().isEmpty());
    QCOMPARE(rule.CallSections()->Count(), 0);

    // A load overwrites both: a stored rule always carries them.
    TQZQueryControl stored;
    stored.GSSum = false;
    stored.JCType = 0;
    rule.readBytes(stored.toBytes());
    QVERIFY(!rule.GSSum);
    QCOMPARE(rule.JCType, 0);
}

void TestQueryRule::assignKeepsReportDataAndRunState()
{
    TQZQueryControl source;
    fill(source);
    // Only the table's address matters here; it is not opened.
    TQzMemTable table;
    TQZQueryControl target;
    target.setReportData(&table);
    // These two texts belong to a run and not to the stored rule. AssignRule must leave them
    // alone, and they do not appear in the dump compared below.
    target.ResultSQL = QStringLiteral("select 1");
    target.ConditionSummary = QStringLiteral("x");
    target.AssignRule(source);
    QCOMPARE(target.ResultSQL, QStringLiteral("select 1"));
    QCOMPARE(target.ConditionSummary, QStringLiteral("x"));
    QCOMPARE(target.ReportData(), &table);
    QCOMPARE(dump(target), expectedAfterLoad(source));
}

void TestQueryRule::lookupsIgnoreCase()
{
    TQZQueryControl rule;
    fill(rule);
    QCOMPARE(rule.FieldSections()->IndexOf(QStringLiteral("itemcode")), 0);
    QCOMPARE(rule.FieldSections()->IndexOf(QStringLiteral("AMOUNT")), 1);
    // The whole name has to match; Item is only the beginning of ItemCode.
    QCOMPARE(rule.FieldSections()->IndexOf(QStringLiteral("Item")), -1);
    QCOMPARE(rule.CalcFieldSections()->IndexOf(QStringLiteral("毛利")), 0);
    QCOMPARE(rule.Conditions()->IndexOf(QStringLiteral("项目编号")), 0);
    QCOMPARE(rule.SQLConditions()->IndexOf(QStringLiteral("QQBDATE")), 0);
    QCOMPARE(rule.GroupFieldSections()->IndexOf(QStringLiteral("shopno")), 0);
    QCOMPARE(rule.DataSections()->IndexOf(QStringLiteral("amount")), 0);
    // An empty name finds nothing, although the collection has an item.
    QCOMPARE(rule.DataSections()->IndexOf(QString()), -1);

    // The display names from fill() are Chinese and have no case, so a field with Latin ones is
    // added. It gets index 2, after the two from fill().
    auto *f = rule.FieldSections()->Add();
    f->CTableName = QStringLiteral("Stock");
    f->CFieldName = QStringLiteral("Qty");
    QCOMPARE(rule.FieldSections()->IndexOfCaption(QStringLiteral("项目"), QStringLiteral("项目编号")), 0);
    QCOMPARE(rule.FieldSections()->IndexOfCaption(QStringLiteral("STOCK"), QStringLiteral("qty")), 2);
    // Table and caption must match on the same item: 项目 belongs to item 0 and Qty to item 2, so
    // the pair is not found.
    QCOMPARE(rule.FieldSections()->IndexOfCaption(QStringLiteral("项目"), QStringLiteral("Qty")), -1);
}

void TestQueryRule::reportTableName_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("refused");
    // With empty content reportTableName() writes no ini file at all, and the default name is
    // expected.
    QTest::newRow("no file") << QByteArray() << "tQueryReport" << false;
    // The section is there but the key is not, which gives the default name without an error.
    QTest::newRow("no key") << QByteArray("[版本]\nother=1\n") << "tQueryReport" << false;
    QTest::newRow("a table named") << QByteArray("[版本]\n报表表名=tMyReports\n") << "tMyReports" << false;
    // Table names cannot be bound as query parameters, so a value that is more than a plain name
    // is refused: the result is empty and an error text is set, with no fallback to tQueryReport.
    QTest::newRow("not a plain name") << QByteArray("[版本]\n报表表名=tQueryReport; DROP TABLE tBill\n") << QString()
                                      << true;
}

void TestQueryRule::reportTableName()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, name);
    QFETCH(bool, refused);
    // Each row gets a new folder, so no ini file is left over from the row before.
    QTemporaryDir host;
    // The file object ends with this block, which closes it and writes out its buffer before
    // ReportTableName opens the same path.
    if (!ini.isEmpty()) {
        QFile file(host.filePath(QStringLiteral("ConnectSQL.ini")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(ini);
    }
    QString error;
    // The folder is given with a closing slash here and without one in the last call; both must
    // find the file.
    QCOMPARE(ReportTableName(host.path() + QLatin1Char('/'), &error), name);
    // An error text is expected exactly when the name is refused; falling back to the default is
    // no error.
    QCOMPARE(!error.isEmpty(), refused);
    // Read anew each time: a changed file is seen at once.
    QFile file(host.filePath(QStringLiteral("ConnectSQL.ini")));
    // WriteOnly empties an existing file first, so the ini text of this row does not remain beside
    // the new one.
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[版本]\n报表表名=tOther\n");
    // Closing writes the buffer out; without it the read below could still find an empty file.
    file.close();
    QCOMPARE(ReportTableName(host.path()), QStringLiteral("tOther"));
}

// These tests open no window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestQueryRule)
#include "tst_queryrule.moc"
