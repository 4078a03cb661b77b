/*
 * Checks how an operator's rights are chosen and which t_UserDB rows come of it, on the engines
 * the test support lists. A grant test seeds operators into a scratch database, loads one with
 * beginGrant, shifts entries between the available and granted lists, saves in a Transaction and
 * reads the rows back by SQL. An operator has one row per right, with password, shop and remark
 * repeated on each, so the tests look at all rows of a user. The order beginGrant, moves, save,
 * commit matters, because save works from the lists that beginGrant filled.
 */
#include "app/shell/OperatorRights.h"
#include "db/Schema.h"
#include "platform/PasswordHash.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestOperatorRights : public QObject {
    Q_OBJECT
private slots:
    void catalogueEndsWithTheReportCentre();
    void chooseAndSave_data();
    void chooseAndSave();
    void catalogueLeavesOutWhatIsHeld_data();
    void catalogueLeavesOutWhatIsHeld();
    void grantedToOneStaysOfferedToAnother_data() { addEngineRows(); }
    void grantedToOneStaysOfferedToAnother();
    void administratorAndLastOperator_data() { addEngineRows(); }
    void administratorAndLastOperator();
    void addOperator_data();
    void addOperator();
    void changeShopOfEveryRow_data() { addEngineRows(); }
    void changeShopOfEveryRow();
    void failedSaveKeepsTheOldRows_data() { addEngineRows(); }
    void failedSaveKeepsTheOldRows();
};

namespace {

// The three leading blanks belong to the value. It has to equal what catalogue() builds from the
// report name Sales, because the tests look it up by exact text.
const QString kReport = QStringLiteral("   报表中心-Sales");

// Op1 holds two rights, with its password, remark and shop on every row;
// O'Neil quotes in every value.
void addOperators(Database &db)
{
    const QString ins = QStringLiteral("INSERT INTO t_UserDB (UserCode, PassWord, Rights, ShopNo, Remark) VALUES (?,?,?,?,?)");
    db.exec(ins, {"Op1", "pw", "主-工单管理", "02", "收银"});
    // Stored in capitals while the catalogue says Sales, so tests on Op1 also show that a held
    // right is recognised in another letter case and keeps its stored spelling when saved.
    db.exec(ins, {"Op1", "pw", "   报表中心-SALES", "02", "收银"});
    db.exec(ins, {"O'Neil", "it's", "主-日结", "0'3", QVariant()});
}

// One t_UserDB row as read back. rightsNull is kept apart because a NULL turns into an empty
// string in rights, where it could not be told from a stored empty text.
struct StoredRow {
    QString rights, password, shop, remark;
    bool rightsNull;
};

QList<StoredRow> rowsOf(Database &db, const QString &user)
{
    QList<StoredRow> out;
    // Ordering by Id gives the rows in the order they were inserted, so a test can compare the
    // rights with an ordered list.
    SqlQuery q(db, QStringLiteral("SELECT Rights, PassWord, ShopNo, Remark FROM t_UserDB WHERE UserCode = ? ORDER BY Id"));
    q.exec({user});
    while (q.next())
        out.append({q.value(0).toString(), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                    q.value(0).isNull()});
    return out;
}

// A row whose Rights is NULL shows up here as one empty string, so an operator without rights
// gives a list of one entry, not an empty list.
QStringList rightsOf(Database &db, const QString &user)
{
    QStringList out;
    for (const StoredRow &r : rowsOf(db, user))
        out << r.rights;
    return out;
}

QStringList catalogue()
{
    // The two report names give kReport and "   报表中心-日报", the report entries that the moves and
    // expectations below use.
    return operatorRightsCatalogue({QStringLiteral("Sales"), QStringLiteral("日报")});
}

// Runs the moves: "+text" grants, "-text" withdraws, "+*" and "-*" all.
void move(OperatorRights &r, const QStringList &moves)
{
    for (const QString &m : moves) {
        // Only the sign is cut off, so blanks after it stay part of the entry: "+   报表中心-日报" looks
        // for the text with its three blanks. The lookup is exact, and a text that is not in the
        // list passes -1 on.
        const QString text = m.mid(1);
        // The two whole-list moves are tested first, since "+*" also starts with a plus and would
        // otherwise be looked up as an entry named "*".
        if (m == QLatin1String("+*"))
            r.grantAll();
        else if (m == QLatin1String("-*"))
            r.withdrawAll();
        else if (m.startsWith(QLatin1Char('+')))
            r.grant(int(r.available().indexOf(text)));
        else
            r.withdraw(int(r.granted().indexOf(text)));
    }
}

} // namespace

void TestOperatorRights::catalogueEndsWithTheReportCentre()
{
    // Of the three names only 日报 may give an entry. The single dash and the empty name are
    // dropped, and 报表设置 comes ahead of the reports without being passed in.
    const QStringList all = operatorRightsCatalogue({QStringLiteral("日报"), QStringLiteral("-"), QString()});
    const QStringList fixed = schema::rightsCatalogue();
    QCOMPARE(all.mid(0, fixed.size()), fixed);
    QCOMPARE(all.mid(fixed.size()), (QStringList{"   报表中心-报表设置", "   报表中心-日报"}));
    // Menu rights the fixed list lacks are offered after it.
    for (const char *right : {"主-项目分类", "主-材料分类"})
        QVERIFY2(all.mid(schema::fixedRightsCatalogue().size()).contains(QString::fromUtf8(right)), right);
}

void TestOperatorRights::chooseAndSave_data()
{
    addEngineColumn();
    QTest::addColumn<QStringList>("moves");
    QTest::addColumn<QStringList>("stored"); // Op1's Rights after 确定; empty: the one row without Rights
    // What Op1 holds after granting everything: the two stored rights first, as stored, then the
    // catalogue's other entries in their order without the blank ones. kReport is skipped because
    // Op1 already holds it as SALES.
    const QStringList all = [] {
        QStringList held{"主-工单管理", "   报表中心-SALES"};
        for (const QString &e : catalogue())
            if (!e.trimmed().isEmpty() && e != QStringLiteral("主-工单管理") && e != kReport)
                held << e;
        return held;
    }();
    for (const QString &e : engines()) {
        engineRow(e, "nothing moved") << QStringList{} << QStringList{"主-工单管理", "   报表中心-SALES"};
        engineRow(e, "grant keeps leading blanks")
            << QStringList{"+   报表中心-日报"} << QStringList{"主-工单管理", "   报表中心-SALES", "   报表中心-日报"};
        engineRow(e, "withdraw") << QStringList{"-主-工单管理"} << QStringList{"   报表中心-SALES"};
        // A withdrawn right that is granted again goes to the end of the granted list, so the
        // saved order changes from 工单管理, SALES to SALES, 工单管理.
        engineRow(e, "withdraw then grant again")
            << QStringList{"-主-工单管理", "+主-工单管理"} << QStringList{"   报表中心-SALES", "主-工单管理"};
        engineRow(e, "all, empty entries left out") << QStringList{"+*"} << all;
        // The empty list stands for the single row with a NULL right, which chooseAndSave checks
        // in a branch of its own.
        engineRow(e, "none") << QStringList{"-*"} << QStringList{};
        // Unlike the plain "+*" row, the two rights Op1 held come last here. SALES also keeps its
        // stored capitals on the way through the available list and back.
        engineRow(e, "none then all") << QStringList{"-*", "+*"} << [] {
            QStringList l;
            for (const QString &c : catalogue())
                if (!c.trimmed().isEmpty() && c != kReport && c != QStringLiteral("主-工单管理"))
                    l << c;
            // The withdrawn entries went to the catalogue's end.
            return l << "主-工单管理" << "   报表中心-SALES";
        }();
    }
}

// 确定 rewrites the operator's rows from the chosen list, leading blanks as
// listed; without any right one row stays so the operator still logs in.
void TestOperatorRights::chooseAndSave()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, moves);
    QFETCH(QStringList, stored);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    OperatorRights rights(db);
    // beginGrant answers with a message when it refuses, so an empty string means that the lists
    // are loaded.
    QCOMPARE(rights.beginGrant(QStringLiteral("Op1"), catalogue()), QString());
    // Moves only carry entries from one list to the other, so the sum of both sizes must be the
    // same afterwards. An entry lost or doubled on the way would change it.
    const int total = int(rights.available().size() + rights.granted().size());
    move(rights, moves);
    QCOMPARE(rights.available().size() + rights.granted().size(), total);
    // save writes within the caller's transaction and leaves the commit to the caller.
    Transaction tx(db);
    QVERIFY(rights.save(tx));
    tx.commit();

    const QList<StoredRow> rows = rowsOf(db, QStringLiteral("Op1"));
    // The row count and the NULL are checked directly, because rightsOf would return one empty
    // string and never equal an empty list.
    if (stored.isEmpty()) {
        QCOMPARE(rows.size(), 1);
        QVERIFY(rows[0].rightsNull);
    } else {
        QCOMPARE(rightsOf(db, QStringLiteral("Op1")), stored);
    }
    // Rewriting the rows must carry password, shop and remark over to each new one, also to the
    // single row left when no right remains.
    for (const StoredRow &r : rows) {
        QCOMPARE(r.password, QStringLiteral("pw"));
        QCOMPARE(r.shop, QStringLiteral("02"));
        QCOMPARE(r.remark, QStringLiteral("收银"));
    }
    // The rewrite must be limited to Op1. The other operator's row stays as seeded.
    QCOMPARE(rightsOf(db, QStringLiteral("O'Neil")), QStringList{"主-日结"});
}

void TestOperatorRights::catalogueLeavesOutWhatIsHeld_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("held");     // stored right of Op2
    QTest::addColumn<QString>("offered");  // catalogue entry looked for
    QTest::addColumn<bool>("isOffered");
    for (const QString &e : engines()) {
        engineRow(e, "same text") << "主-日结" << "主-日结" << false;
        engineRow(e, "letter case aside") << "   报表中心-sALES" << kReport << false;
        // The held text lacks the three leading blanks of kReport, so it counts as a different
        // right and the catalogue entry is still offered.
        engineRow(e, "leading blanks count") << "报表中心-Sales" << kReport << true;
        engineRow(e, "other entries stay") << "主-日结" << "主-工单管理" << true;
    }
}

void TestOperatorRights::catalogueLeavesOutWhatIsHeld()
{
    QFETCH(QString, engine);
    QFETCH(QString, held);
    QFETCH(QString, offered);
    QFETCH(bool, isOffered);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    db.exec(QStringLiteral("INSERT INTO t_UserDB (UserCode, Rights) VALUES (?, ?)"), {"Op2", held});
    OperatorRights rights(db);
    // The row was stored under Op2 and is asked for as op2, so the operator code is matched
    // without regard to letter case.
    QCOMPARE(rights.beginGrant(QStringLiteral("op2"), catalogue()), QString());
    // The granted list shows the right as stored, not in the catalogue's spelling.
    QCOMPARE(rights.granted(), QStringList{held});
    QCOMPARE(rights.available().contains(offered), isOffered);
}

// What A was granted is still offered to B.
void TestOperatorRights::grantedToOneStaysOfferedToAnother()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    // One object serves both operators, so the second beginGrant has to replace the lists left
    // from Op1.
    OperatorRights rights(db);
    rights.beginGrant(QStringLiteral("Op1"), catalogue());
    move(rights, {QStringLiteral("+主-日结")});
    Transaction tx(db);
    rights.save(tx);
    tx.commit();
    QCOMPARE(rights.beginGrant(QStringLiteral("O'Neil"), catalogue()), QString());
    QCOMPARE(rights.granted(), QStringList{"主-日结"});
    QVERIFY(!rights.available().contains(QStringLiteral("主-日结")));
    QVERIFY(rights.available().contains(QStringLiteral("主-工单管理")));
    // Exactly one entry is missing, the one right O'Neil holds. If Op1's rights were left out as
    // well, the count would be lower.
    QCOMPARE(rights.available().size(), catalogue().size() - 1);
}

void TestOperatorRights::administratorAndLastOperator()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    OperatorRights rights(db);
    const QString admin = schema::administratorCode();
    const int adminRows = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ?"), {admin}).toInt();
    // Makes sure the scratch database came with a fully equipped administrator. With no rows
    // there, the later check that the count is unchanged would prove nothing.
    QVERIFY(adminRows > 200);

    QCOMPARE(rights.beginGrant(admin, catalogue()), QStringLiteral("主管账户已经拥有所有权限!"));
    QVERIFY(rights.granted().isEmpty() && rights.available().isEmpty());
    {
        Transaction tx(db);
        QVERIFY(!rights.save(tx)); // the refused 授权 left nothing to save
        QCOMPARE(rights.removeOperator(tx, admin), QStringLiteral("主管账户不能删除!"));
        // Lower case is enough to find O'Neil, and the empty answer means no refusal. The rows are
        // looked at after the commit.
        QCOMPARE(rights.removeOperator(tx, QStringLiteral("o'neil")), QString());
        tx.commit();
    }
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ?"), {admin}).toInt(), adminRows);
    QVERIFY(rowsOf(db, QStringLiteral("O'Neil")).isEmpty());
    QCOMPARE(rowsOf(db, QStringLiteral("Op1")).size(), 2);

    // The last operator left is not removed.
    db.exec(QStringLiteral("DELETE FROM t_UserDB WHERE UserCode = ?"), {admin});
    Transaction tx(db);
    // Op1 is now the only operator. The call gives the same empty answer as a real removal, so
    // only the row count that follows shows that the operator was kept.
    QCOMPARE(rights.removeOperator(tx, QStringLiteral("Op1")), QString());
    tx.commit();
    QCOMPARE(rowsOf(db, QStringLiteral("Op1")).size(), 2);
}

void TestOperatorRights::addOperator_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<bool>("added");
    for (const QString &e : engines()) {
        engineRow(e, "new") << "Op3" << "05" << true;
        // Both values are stored without their outer blanks: "  O'Hara " becomes O'Hara and " 0'5"
        // becomes 0'5.
        engineRow(e, "trimmed, quotes") << "  O'Hara " << " 0'5" << true;
        // Two blanks trim down to nothing, which is refused like an empty code.
        engineRow(e, "empty code") << "  " << "05" << false;
        engineRow(e, "taken, letter case aside") << "OP1" << "05" << false;
    }
}

// A new operator has one row without password or right; a refused code
// writes nothing.
void TestOperatorRights::addOperator()
{
    QFETCH(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, shop);
    QFETCH(bool, added);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    // Counts the whole table and not one user's rows, so a row written under some other code would
    // be noticed too.
    const int before = db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB")).toInt();
    OperatorRights rights(db);
    Transaction tx(db);
    QCOMPARE(rights.addOperator(tx, code, shop), added);
    // Commits after a refusal as well, so that anything written despite it would show in the
    // count.
    tx.commit();
    QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t_UserDB")).toInt(), before + (added ? 1 : 0));
    if (!added)
        return;
    const QList<StoredRow> rows = rowsOf(db, code.trimmed());
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows[0].rightsNull);
    // The empty password, kept hashed as every password is.
    QVERIFY(PasswordHash::matches(rows[0].password, QString()));
    QCOMPARE(rows[0].shop, shop.trimmed());
    bool listed = false;
    for (const OperatorEntry &o : rights.operators())
        listed = listed || (o.userCode == code.trimmed() && o.shopNo == shop.trimmed());
    QVERIFY(listed);
}

void TestOperatorRights::changeShopOfEveryRow()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    OperatorRights rights(db);
    Transaction tx(db);
    // The result is the number of rows changed, 2 because Op1 has one row for each of its two
    // rights. All of them must change, since each row carries the shop.
    QCOMPARE(rights.changeShop(tx, QStringLiteral("op1"), QStringLiteral("0'7")), 2);
    tx.commit();
    for (const StoredRow &r : rowsOf(db, QStringLiteral("Op1")))
        QCOMPARE(r.shop, QStringLiteral("0'7"));
    QCOMPARE(rowsOf(db, QStringLiteral("O'Neil")).at(0).shop, QStringLiteral("0'3"));
}

// A row refused half-way through 确定 leaves the operator's old rows.
void TestOperatorRights::failedSaveKeepsTheOldRows()
{
    QFETCH(QString, engine);
    ScratchDatabase scratch(engine, true);
    Database &db = scratch.db();
    addOperators(db);
    // The trigger is created after addOperators because O'Neil's own seeded row holds 主-日结 and
    // would be refused too. Each engine needs its own form: SQLite raises within the trigger,
    // PostgreSQL calls a function that must exist first.
    if (db.engine() == Engine::SQLite) {
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_UserDB WHEN NEW.Rights = '主-日结' "
                               "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    } else {
        db.exec(QStringLiteral("CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
                               "IF NEW.rights = '主-日结' THEN RAISE EXCEPTION 'refused'; END IF; RETURN NEW; END $$"));
        db.exec(QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON t_UserDB FOR EACH ROW EXECUTE FUNCTION refuse()"));
    }
    const QList<StoredRow> before = rowsOf(db, QStringLiteral("Op1"));
    OperatorRights rights(db);
    rights.beginGrant(QStringLiteral("Op1"), catalogue());
    // The new right joins behind the two Op1 already holds, so those are written again before the
    // trigger refuses the third row.
    move(rights, {QStringLiteral("+主-日结")});
    try {
        // Declared inside the try block, so the exception destroys the uncommitted transaction
        // before the rows are read again below.
        Transaction tx(db);
        rights.save(tx);
        tx.commit();
        QFAIL("the refused row did not fail 确定");
    } catch (const DbError &) {
    }
    QCOMPARE(rightsOf(db, QStringLiteral("Op1")), (QStringList{"主-工单管理", "   报表中心-SALES"}));
    QCOMPARE(rowsOf(db, QStringLiteral("Op1")).size(), before.size());
}

QTEST_GUILESS_MAIN(TestOperatorRights)
#include "tst_operatorrights.moc"
