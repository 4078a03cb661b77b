/*
 * Runs the queries that ImeLookupQueryFor builds against small filled tables and compares the
 * names that come back. The rows carry codes chosen so that a wrong column, an unescaped wildcard
 * or a lost sort order changes the result. search() turns a kind, a mode and a typed code into a
 * list of names, and namesOn() hands out one database per engine, filled on first use. The cases
 * share these databases, so a case that wrote to one would disturb the others.
 */
#include "framework/controls/QzImeLookup.h"
#include "tests/support/TestSupport.h"

#include <QSqlRecord>
#include <QTest>
#include <map>
#include <memory>

using namespace qz;

namespace {

// The name tables the look-up searches, with just the columns it reads.
void createNameTables(Database &db)
{
    db.exec(QStringLiteral("CREATE TABLE tClient (CCode VARCHAR(20), CName VARCHAR(60), CJName VARCHAR(30), "
                           "PY VARCHAR(60), WB VARCHAR(60), WBH VARCHAR(60))"));
    db.exec(QStringLiteral("CREATE TABLE tMaterialName (ItemName VARCHAR(60), PY VARCHAR(60), WB VARCHAR(60), "
                           "WBH VARCHAR(60), orderID INTEGER)"));
    // Several rows come in pairs for the wildcard cases: 100%CM beside 100YD, and A_BC beside
    // AXBC. If % or _ acted as a LIKE wildcard, the second of each pair would be found as well.
    const QList<QStringList> clients = {
        {"C01", "张三", "张", "ZS", "XD", "ZH"},
        {"C02", "张山汽修", "山", "ZSQX", "XMIW", "ZSNP"},
        {"C03", "赵四", "赵", "ZS", "FL", "HS"},
        {"C04", "O'Neil车行", "O'", "O'NEILCX", "O'NEILLT", "O'NEILHP"},
        {"C05", "100%纯棉", "百", "100%CM", "100%XS", "100%ZH"},
        {"C06", "100元店", "元", "100YD", "100FY", "100HD"},
        {"C07", "A_B车", "A", "A_BC", "A_BL", "A_BH"},
        {"C08", "AXB车", "A", "AXBC", "AXBL", "AXBH"},
        {"C09", "back\\slash", "b", "BACK\\SLASH", "", ""},
    };
    for (const QStringList &c : clients)
        db.exec(QStringLiteral("INSERT INTO tClient VALUES (?, ?, ?, ?, ?, ?)"),
                {c[0], c[1], c[2], c[3], c[4], c[5]});
    // The names count down while the codes count up: Z00 gets 张24号 and Z24 gets 张00号. Neither
    // insertion order nor code order can therefore pass for name order.
    for (int i = 0; i < 25; ++i) // more 张 names than one search shows
        db.exec(QStringLiteral("INSERT INTO tClient VALUES (?, ?, ?, ?, ?, ?)"),
                {QStringLiteral("Z%1").arg(i, 2, 10, QLatin1Char('0')),
                 QStringLiteral("张%1号").arg(24 - i, 2, 10, QLatin1Char('0')), QString(), QStringLiteral("ZH"),
                 QStringLiteral("XH"), QStringLiteral("ZP")});
    // The orderID values disagree with the insertion order, so a query that forgot to sort by them
    // would return 机油滤清器 first.
    const QList<QVariantList> materials = {
        {"机油滤清器", "JYLQQ", "SIIIK", "SNSNH", 5},
        {"机油", "JY", "SI", "SN", 2},
        {"火花塞", "HHS", "OAP", "NPN", 3},
    };
    for (const QVariantList &m : materials)
        db.exec(QStringLiteral("INSERT INTO tMaterialName VALUES (?, ?, ?, ?, ?)"), m);
}

// Returns the first result column, which is the text offered to the user. A kind that yields no
// query gives the marker "<no kind>", so it can't be mistaken for a search that found nothing;
// `columns` is then left untouched.
QStringList search(Database &db, const QString &kind, TImeType mode, const QString &code, int *columns = nullptr)
{
    const std::optional<ImeLookupQuery> q = ImeLookupQueryFor(kind, mode, code, db.dialect());
    if (!q)
        return {QStringLiteral("<no kind>")};
    SqlQuery query(db, q->sql);
    query.exec(q->values);
    QStringList out;
    while (query.next())
        out << query.value(0).toString();
    if (columns)
        *columns = query.raw().record().count();
    return out;
}

} // namespace

class TestImeLookup : public QObject {
    Q_OBJECT

private slots:
    void searchFindsByCodeAndMode_data();
    void searchFindsByCodeAndMode();
    void standardModeListsTwentyNamesInOrder_data();
    void standardModeListsTwentyNamesInOrder();
    void materialsComeFromTheSystemConnectionInTheirOrder();

private:
    // One filled database per engine serves every case: the searches only read.
    Database &namesOn(const QString &engine)
    {
        // A reference to the map's slot, so the assignment below stores the new database for later
        // cases. An engine seen for the first time gets an empty pointer here.
        std::unique_ptr<test::ScratchDatabase> &db = m_databases[engine];
        if (!db) {
            db = std::make_unique<test::ScratchDatabase>(engine);
            createNameTables(db->db());
        }
        return db->db();
    }
    std::map<QString, std::unique_ptr<test::ScratchDatabase>> m_databases;
};

void TestImeLookup::searchFindsByCodeAndMode_data()
{
    test::addEngineColumn();
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QStringList>("found");

    for (const QString &e : test::engines()) {
        // newRow returns a reference to a row that can't be copied. std::ref carries it out of the
        // lambda, and the << calls that follow still append to the same row.
        auto row = [&](const char *name) { return std::ref(QTest::newRow(qPrintable(e + ": " + name)) << e); };
        // The expected order is by name. By code, 赵四 (ZS) would come before 张山汽修 (ZSQX).
        row("pinyin") << "ICName" << int(imePinyin) << "ZS" << QStringList{"张三", "张山汽修", "赵四"};
        row("pinyin, typed in lower case") << "ICName" << int(imePinyin) << "zsq" << QStringList{"张山汽修"};
        row("wubi") << "ICName" << int(imeWubi) << "XM" << QStringList{"张山汽修"};
        row("wubi strokes") << "ICJName" << int(imeWubiStroke) << "HS" << QStringList{"赵"};
        row("code kind shows the code first") << "ICCode" << int(imePinyin) << "ZSQ" << QStringList{"C02"};
        row("kind in other case") << "icname" << int(imePinyin) << "ZSQ" << QStringList{"张山汽修"};
        row("quote") << "ICName" << int(imePinyin) << "O'" << QStringList{"O'Neil车行"};
        // The whole input is looked for as text. If it became part of the SQL, the condition would
        // hold for the entire table.
        row("quote and SQL") << "ICName" << int(imePinyin) << "' OR '1'='1" << QStringList{};
        row("percent is a plain character") << "ICName" << int(imePinyin) << "100%" << QStringList{"100%纯棉"};
        // Also pins the match to the start of the name: 100%纯棉 contains a percent sign but doesn't
        // begin with one.
        row("lone percent") << "ICName" << int(imeStandard) << "%" << QStringList{};
        row("underscore is a plain character") << "ICName" << int(imePinyin) << "A_" << QStringList{"A_B车"};
        row("backslash is a plain character") << "ICName" << int(imePinyin) << "BACK\\" << QStringList{"back\\slash"};
        row("standard mode searches the name") << "ICName" << int(imeStandard) << "赵" << QStringList{"赵四"};
        row("not a kind") << "ICName; DELETE FROM tClient" << int(imePinyin) << "Z" << QStringList{"<no kind>"};
    }
}

void TestImeLookup::searchFindsByCodeAndMode()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(int, mode);
    QFETCH(QString, code);
    QFETCH(QStringList, found);
    Database &db = namesOn(engine);
    QCOMPARE(search(db, kind, TImeType(mode), code), found);
    // Nine listed clients plus 25 numbered ones make 34. A smaller count would mean that a typed
    // code or kind had run as a statement.
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM tClient")).toInt(), 34);
}

void TestImeLookup::standardModeListsTwentyNamesInOrder_data()
{
    test::addEngineRows();
}

void TestImeLookup::standardModeListsTwentyNamesInOrder()
{
    QFETCH(QString, engine);
    Database &db = namesOn(engine);
    int columns = 0;
    // 27 names begin with 张: the 25 numbered ones, 张三 and 张山汽修. The limit of 20 must therefore cut
    // the list.
    const QStringList got = search(db, QStringLiteral("ICName"), imeStandard, QStringLiteral("张"), &columns);
    QCOMPARE(got.size(), 20);
    QCOMPARE(columns, 1);
    QStringList sorted = got;
    sorted.sort();
    QCOMPARE(got, sorted);
    // The client inserted last comes first, so sorting happens before the cut to twenty rows.
    QCOMPARE(got.first(), QStringLiteral("张00号"));
    QVERIFY(got.filter(QStringLiteral("张")).size() == 20);

    // The code kind selects a second column beside the code, while the name kind above selects
    // just one.
    search(db, QStringLiteral("ICCode"), imeStandard, QStringLiteral("C0"), &columns);
    QCOMPARE(columns, 2);
}

void TestImeLookup::materialsComeFromTheSystemConnectionInTheirOrder()
{
    for (const QString &engine : test::engines()) {
        Database &db = namesOn(engine);
        QVERIFY(ImeLookupOnSystemConnection(QStringLiteral("iitemname")));
        QVERIFY(!ImeLookupOnSystemConnection(QStringLiteral("ICName")));
        // Both wubi codes begin with S (SI and SIIIK), and the lower-case s finds them. They come
        // back by orderID, 2 before 5.
        QCOMPARE(search(db, QStringLiteral("IItemName"), imeWubi, QStringLiteral("s")),
                 (QStringList{"机油", "机油滤清器"}));
        // An empty code filters nothing out and lists the materials by orderID: 2, 3, 5.
        QCOMPARE(search(db, QStringLiteral("IItemName"), imePinyin, QString()),
                 (QStringList{"机油", "火花塞", "机油滤清器"}));
    }
}

QTEST_GUILESS_MAIN(TestImeLookup)
#include "tst_imelookup.moc"
