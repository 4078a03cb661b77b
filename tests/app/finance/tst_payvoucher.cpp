/*
 * Runs PayVoucherService against a scratch database and checks what the tables hold after a
 * voucher is saved, renumbered, approved, removed or edited at two counters. Documents come from
 * voucher() and line(), or from a loaded voucher through editing(). save() loads and saves in one
 * call, and stored() then reads t_PayMst and t_Paydlt directly, so the check does not lean on the
 * service that wrote them. The two-counter test calls the service itself, because it must hold a
 * loaded copy while another save happens.
 */
#include "app/documents/ShownRow.h"
#include "app/finance/PayVoucherService.h"
#include "app/shell/FindCondition.h"
#include "tests/app/finance/FinanceTestSupport.h"

#include <QtTest>

using namespace qz;
using namespace qz::test;

class TestPayVoucher : public QObject {
    Q_OBJECT
private slots:
    void saveAndLoad_data() { addEngineRows(); }
    void saveAndLoad();
    void refusals_data();
    void refusals();
    void resaveAndRenumber_data() { addEngineRows(); }
    void resaveAndRenumber();
    void removeIsOneUnit_data() { addEngineRows(); }
    void removeIsOneUnit();
    void approval_data() { addEngineRows(); }
    void approval();
    void editorKeepsOtherCounters_data();
    void editorKeepsOtherCounters();
    void lineAmount();
    void queryColumns_data();
    void queryColumns();
};

namespace {

// The date comes from a callable that returns 1 July 2003 on each call, so code that asks this
// context for a date gets the same answer whatever day the tests run.
DocumentContext shop(const QString &no)
{
    return DocumentContext{no, [] { return QDate(2003, 7, 1); }};
}

// The amount is passed in, not worked out, so the caller keeps it in step with quantity and price:
// 1.5 × 3.40 = 5.10. Two lines of one voucher share the ID 999, and both are still expected to be
// stored.
DocumentRecord line(const char *kind, const char *qty, const char *price, const char *amount)
{
    return DocumentRecord{{QStringLiteral("Billtype"), QString::fromUtf8(kind)},
                          {QStringLiteral("Qty"), money(qty)},
                          {QStringLiteral("Costprice"), money(price)},
                          {QStringLiteral("Amount"), money(amount)},
                          {QStringLiteral("ID"), 999}};
}

// With open left empty this is a new voucher; with open and openId it is an edit of that stored
// one. number may differ from open, which is how a renumbering is asked for. The head carries no
// total, so the total found in t_PayMst must come from the save.
NumberedDocument voucher(const QString &number, QList<DocumentRecord> lines, const QString &open = QString(),
                         qint64 openId = 0)
{
    NumberedDocument d;
    d.openBillNo = open;
    d.openHeadId = openId;
    d.head = DocumentRecord{{QStringLiteral("BillNo"), number},
                            {QStringLiteral("BillDate"), at(2003, 7, 1)},
                            {QStringLiteral("Billtype"), QStringLiteral("现付")},
                            {QStringLiteral("Remark"), QStringLiteral("说明")}};
    d.lines = std::move(lines);
    return d;
}

// Saved by an editor that loaded the voucher just before (nobody changed it since).
DocumentSaveResult save(Database &db, const QString &shopNo, const NumberedDocument &d, bool approve = false)
{
    PayVoucherService service(db, shop(shopNo));
    // A new voucher has no earlier state, so the service gets nullopt. An opened one is loaded
    // right before the save, which leaves no room for a change by another editor; a test that
    // needs one must call the service itself.
    const std::optional<LoadedVoucher> loaded =
        d.openBillNo.isEmpty() ? std::nullopt : service.load(d.openBillNo);
    // When the service refuses, its exception leaves this function before commit() is reached.
    // refusals() depends on that, as it expects the tables to be as they were.
    Transaction tx(db);
    const DocumentSaveResult r = service.save(tx, d, loaded, approve);
    tx.commit();
    return r;
}

// An editor's voucher as it loaded it.
NumberedDocument editing(const LoadedVoucher &v)
{
    NumberedDocument d;
    d.openBillNo = v.billNo;
    d.openHeadId = v.headId;
    d.head = v.head;
    d.lines = v.lines;
    return d;
}

// "number:total:state:shop[index kind amount ...]" of every stored voucher.
QString stored(Database &db)
{
    // The heads are read to the end before the first line query starts, so the two queries do not
    // overlap on the connection. numbers and heads grow together and share an index. A voucher not
    // approved has an empty state, seen as two colons in a row: ZC001:10.30::01[...].
    QStringList heads;
    SqlQuery h(db, QStringLiteral("SELECT BillNo, TotalAmount, State, ShopNo FROM t_PayMst ORDER BY BillNo"));
    h.exec();
    QStringList numbers;
    while (h.next()) {
        numbers << h.value(0).toString();
        heads << QStringLiteral("%1:%2:%3:%4[").arg(h.value(0).toString(), Money::fromVariant(h.value(1)).toFixed(2),
                                                   h.value(2).toString(), h.value(3).toString());
    }
    QStringList out;
    for (int i = 0; i < numbers.size(); ++i) {
        SqlQuery l(db, QStringLiteral("SELECT ItemIndex, Billtype, Amount FROM t_Paydlt WHERE BillNo = ? ORDER BY ItemIndex"));
        l.exec({numbers[i]});
        QStringList lines;
        while (l.next())
            lines << QStringLiteral("%1 %2 %3").arg(l.value(0).toString(), l.value(1).toString(),
                                                    Money::fromVariant(l.value(2)).toFixed(2));
        out << heads[i] + lines.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return out.join(QLatin1Char('|'));
}

} // namespace

void TestPayVoucher::saveAndLoad()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult r =
        save(db, QStringLiteral("01"),
             voucher(QStringLiteral(" ZC001 "), {line("购件", "1.5", "3.40", "5.10"), line("其他支出", "1", "5.20", "5.20")}));
    QCOMPARE(r.billNo, QStringLiteral("ZC001"));
    // The total 10.30 is 5.10 + 5.20, summed from the lines. ItemIndex counts from 1 in the order
    // the lines were given.
    QCOMPARE(stored(db), QStringLiteral("ZC001:10.30::01[1 购件 5.10,2 其他支出 5.20]"));
    PayVoucherService service(db, shop(QStringLiteral("01")));
    const auto loaded = service.load(QStringLiteral("zc001"));
    QVERIFY(loaded);
    QCOMPARE(loaded->billNo, QStringLiteral("ZC001"));
    QCOMPARE(loaded->headId, r.headId);
    QCOMPARE(loaded->lines.size(), 2);
    QCOMPARE(loaded->lines[0].money(QStringLiteral("Qty")).toFixed(1), QStringLiteral("1.5"));
    QVERIFY(!loaded->approved());
    QVERIFY(!service.load(QStringLiteral("ZC999")));
}

// With reopen false the row saves a new voucher; with reopen true it edits the stored ZC001 from
// another shop. The number "zc001" must count as taken although its letter case differs, and two
// blanks must count as empty.
void TestPayVoucher::refusals_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("shopNo");
    QTest::addColumn<bool>("reopen"); // save over the stored ZC001 as loaded
    QTest::addColumn<QString>("message");
    for (const QString &e : engines()) {
        engineRow(e, "empty number") << "  " << "01" << false << "证明单号不能为空!!";
        engineRow(e, "number in use") << "zc001" << "01" << false << "此单已存在!";
        engineRow(e, "another shop's voucher") << "ZC001" << "02" << true << "非本店数据,不能修改!";
    }
}

void TestPayVoucher::refusals()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(QString, shopNo);
    QFETCH(bool, reopen);
    QFETCH(QString, message);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult first = save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10")}));
    // The attempt below has another kind and amount than the stored voucher, so a refusal that
    // came after a partial write would change this text.
    const QString before = stored(db);
    NumberedDocument d = voucher(number, {line("其他支出", "1", "1.00", "1.00")});
    if (reopen) {
        d.openBillNo = first.billNo;
        d.openHeadId = first.headId;
    }
    try {
        save(db, shopNo, d);
        QFAIL("saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), message);
    }
    QCOMPARE(stored(db), before);
}

void TestPayVoucher::resaveAndRenumber()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult a =
        save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10"), line("购件", "1", "5.20", "5.20")}));
    save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC002"), {line("其他支出", "1", "7.00", "7.00")}));
    // Saved again without its lines: they are gone.
    save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {}, a.billNo, a.headId));
    // Saving under the voucher's own number is no clash with a number in use. Without lines the
    // total falls from 10.30 to 0.00, but the head stays.
    QCOMPARE(stored(db), QStringLiteral("ZC001:0.00::01[]|ZC002:7.00::01[1 其他支出 7.00]"));
    // Saved under a new number: it moves, the other voucher stays.
    const DocumentSaveResult moved =
        save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC003"), {line("购件", "2", "5.15", "10.30")}, a.billNo, a.headId));
    QCOMPARE(moved.headId, a.headId);
    // stored() finds lines by BillNo, so a line listed under ZC003 shows that the lines were
    // stored under the new number too. The total is 2 × 5.15 = 10.30.
    QCOMPARE(stored(db), QStringLiteral("ZC002:7.00::01[1 其他支出 7.00]|ZC003:10.30::01[1 购件 10.30]"));
}

void TestPayVoucher::removeIsOneUnit()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult a = save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10")}));
    save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC002"), {line("购件", "1", "7.00", "7.00")}));
    const QString before = stored(db);
    PayVoucherService service(db, shop(QStringLiteral("01")));
    // Another shop may not delete it.
    {
        PayVoucherService other(db, shop(QStringLiteral("02")));
        Transaction tx(db);
        QVERIFY_THROWS_EXCEPTION(DocumentError, other.remove(tx, a.billNo, a.headId));
    }
    // The lines cannot be deleted: the head stays too.
    failWritesTo(db, QStringLiteral("t_Paydlt"), QStringLiteral("DELETE"));
    // With the DELETE on the lines failing, the attempt must throw, and tx goes out of scope
    // without a commit. The comparison with before then shows that neither the head nor the line
    // went, and that the other shop's attempt changed nothing either.
    try {
        Transaction tx(db);
        service.remove(tx, a.billNo, a.headId);
        tx.commit();
        QFAIL("deleted");
    } catch (const std::exception &) {
    }
    QCOMPARE(stored(db), before);
    // PostgreSQL needs the table named in DROP TRIGGER, while SQLite takes the trigger name alone.
    // The trigger has to go before the removal below can succeed.
    db.exec(QStringLiteral("DROP TRIGGER t_boom") + (db.dialect().isSQLite() ? QString() : QStringLiteral(" ON t_Paydlt")));
    {
        Transaction tx(db);
        service.remove(tx, a.billNo, a.headId);
        tx.commit();
    }
    QCOMPARE(stored(db), QStringLiteral("ZC002:7.00::01[1 购件 7.00]"));
}

void TestPayVoucher::approval()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    const DocumentSaveResult a =
        save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10")}), true);
    PayVoucherService service(db, shop(QStringLiteral("01")));
    QVERIFY(service.load(a.billNo)->approved());
    // Typing the approved voucher's number into another editor: it loads
    // (view only, as the window shows it) only when nothing would be lost.
    QCOMPARE(service.numberTyped(QStringLiteral("zc001"), QString(), false), NumberSwitch::Load);
    // The last argument says whether the editor holds something that loading would throw away:
    // false gave Load above, true gives Refuse.
    QCOMPARE(service.numberTyped(QStringLiteral("zc001"), QString(), true), NumberSwitch::Refuse);
    // Apart from letter case the typed number is the one already open, so there is nothing to
    // switch to, even with unsaved work.
    QCOMPARE(service.numberTyped(QStringLiteral("zc001"), QStringLiteral("ZC001"), true), NumberSwitch::Stay);
    QCOMPARE(service.numberTyped(QStringLiteral("ZC009"), QString(), true), NumberSwitch::Stay);
    {
        Transaction tx(db);
        service.cancelApproval(tx, QStringLiteral("zc001"));
        tx.commit();
    }
    QVERIFY(!service.load(a.billNo)->approved());
}

// elsewhere and here name the kind of change, and editorKeepsOtherCounters() turns these words
// into edits. An empty elsewhere means that the other counter saved nothing.
void TestPayVoucher::editorKeepsOtherCounters_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("elsewhere"); // what another counter saved after this editor loaded ZC001
    QTest::addColumn<QString>("here");      // what this editor changed
    QTest::addColumn<QString>("expected");  // stored(), then "Remark/Charger"
    QTest::addColumn<QString>("message");   // empty: saved
    const QString changed = changedElsewhereText();
    for (const QString &e : engines()) {
        engineRow(e, "nobody else: saved as typed") << "" << "remark" << "ZC001:5.10::01[1 购件 5.10] 这里/" << "";
        engineRow(e, "approved elsewhere") << "approve" << "remark" << "ZC001:5.10:已审核:01[1 购件 5.10] 说明/"
                                           << "已审核不得修改";
        engineRow(e, "amount corrected elsewhere, remark here")
            << "lines" << "remark" << "ZC001:6.00::01[1 购件 6.00] 这里/" << "";
        // Both changes survive: the added line raises the total to 5.10 + 2.00 = 7.10, and the
        // charger is kept although this editor's copy has none.
        engineRow(e, "charger elsewhere, a line here")
            << "charger" << "lines" << "ZC001:7.10::01[1 购件 5.10,2 其他支出 2.00] 说明/王五" << "";
        engineRow(e, "remark at both counters") << "remark" << "remark" << "ZC001:5.10::01[1 购件 5.10] 别处/" << changed;
        // The lines count as one unit. One counter changes the first line and the other adds a
        // second, and the later save is still refused.
        engineRow(e, "lines at both counters") << "lines" << "lines" << "ZC001:6.00::01[1 购件 6.00] 说明/" << changed;
        engineRow(e, "deleted elsewhere") << "delete" << "remark" << " " << changed;
    }
}

// Two editors opened on one voucher: the second save keeps what the first
// stored unless it changed the same field (or the lines) too, and a voucher
// approved meanwhile is not saved over.
void TestPayVoucher::editorKeepsOtherCounters()
{
    QFETCH(QString, engine);
    QFETCH(QString, elsewhere);
    QFETCH(QString, here);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10")}));
    PayVoucherService service(db, shop(QStringLiteral("01")));
    const std::optional<LoadedVoucher> loaded = service.load(QStringLiteral("ZC001"));
    QVERIFY(loaded);
    {
        const std::optional<LoadedVoucher> other = service.load(QStringLiteral("ZC001"));
        NumberedDocument d = editing(*other);
        if (elsewhere == QLatin1String("lines"))
            d.lines = {line("购件", "1", "6.00", "6.00")};
        else if (elsewhere == QLatin1String("charger"))
            d.head.set(QStringLiteral("Charger"), QStringLiteral("王五"));
        else if (elsewhere == QLatin1String("remark"))
            d.head.set(QStringLiteral("Remark"), QStringLiteral("别处"));
        Transaction tx(db);
        if (elsewhere == QLatin1String("delete"))
            service.remove(tx, other->billNo, other->headId);
        else if (!elsewhere.isEmpty())
            service.save(tx, d, other, elsewhere == QLatin1String("approve"));
        tx.commit();
    }
    // Starts from the copy loaded before the other counter wrote, so it may carry outdated values.
    // Those must not be taken for edits made here.
    NumberedDocument mine = editing(*loaded);
    if (here == QLatin1String("remark"))
        mine.head.set(QStringLiteral("Remark"), QStringLiteral("这里"));
    else
        mine.lines << line("其他支出", "1", "2.00", "2.00");
    try {
        Transaction tx(db);
        // loaded tells the service where this editor started, so an outdated value can be told
        // from a changed one. In the row "amount corrected elsewhere, remark here" mine still has
        // the line of 5.10, equal to loaded, so the stored 6.00 is kept and just the remark is
        // written.
        service.save(tx, mine, loaded);
        tx.commit();
        QVERIFY2(message.isEmpty(), "saved");
    } catch (const DocumentError &e) {
        QCOMPARE(e.message(), message);
        // An approval, a deletion and a clash on the same field all arrive as this one kind; the
        // approval differs by its message.
        QCOMPARE(e.kind(), DocumentError::Kind::ChangedElsewhere);
    }
    const auto head = service.load(QStringLiteral("ZC001"));
    QCOMPARE(stored(db) + QLatin1Char(' ') +
                 (head ? head->head.text(QStringLiteral("Remark")) + QLatin1Char('/') + head->head.text(QStringLiteral("Charger"))
                       : QString()),
             expected);
}

void TestPayVoucher::lineAmount()
{
    QCOMPARE(PayVoucherService::lineAmount(*Money::parse(QStringLiteral("1.5")), *Money::parse(QStringLiteral("3.40"))).toFixed(2),
             QStringLiteral("5.10"));
    // The product keeps its four decimals: 0.3333 × 3 gives 0.9999 and is not rounded to 1.00.
    QCOMPARE(PayVoucherService::lineAmount(*Money::parse(QStringLiteral("0.3333")), *Money::parse(QStringLiteral("3"))).toString(),
             QStringLiteral("0.9999"));
}

// missing names the column that the service must report as not belonging to the voucher, and is
// empty when the condition can run. The remark's value holds %, _ and a quote, to show that the
// condition still runs with characters that have a meaning in SQL.
void TestPayVoucher::queryColumns_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("missing");
    for (const QString &e : engines()) {
        engineRow(e, "number is a voucher column") << "单号" << "" << "zc001" << "";
        engineRow(e, "remark is a voucher column") << "备注" << "包含于" << "50%_'" << "";
        engineRow(e, "supplier is not") << "供应商" << "" << "S1" << "SCode";
        engineRow(e, "paid is not") << "付款" << "" << "未付" << "Payed";
    }
}

void TestPayVoucher::queryColumns()
{
    QFETCH(QString, engine);
    QFETCH(QString, field);
    QFETCH(QString, op);
    QFETCH(QString, value);
    QFETCH(QString, missing);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    save(db, QStringLiteral("01"), voucher(QStringLiteral("ZC001"), {line("购件", "1", "5.10", "5.10")}));
    FindInput input;
    FindEntry entry;
    entry.op = op;
    entry.value = value;
    input.insert(field, entry);
    const QueryCondition c = buildFindCondition(QStringLiteral("IN"), input, db.dialect());
    PayVoucherService service(db, shop(QStringLiteral("01")));
    const QStringList unknown = service.unknownConditionColumns(c.text);
    QCOMPARE(unknown.join(QLatin1Char(',')).toLower(), missing.toLower());
    if (unknown.isEmpty()) {
        // A condition on the voucher's own columns runs.
        SqlQuery q(db, QStringLiteral("SELECT COUNT(*) FROM t_PayMst") + c.whereClause());
        q.exec(c.values);
        // The count is not compared. It is enough that the engine accepts the condition together
        // with its bound values.
        QVERIFY(q.next());
    }
}

QTEST_GUILESS_MAIN(TestPayVoucher)
#include "tst_payvoucher.moc"
