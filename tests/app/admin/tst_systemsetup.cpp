/*
 * Loads settings through SystemSetup, changes some, saves them and looks at the three places they
 * go to: the tReportTitle row, INC.ini and AppOptions. save() returns an empty text on success and
 * otherwise the message for the user, so the tests check both that text and what was or was not
 * written. Each test uses a scratch database and a temporary program folder, and the save tests
 * call load() first so that fields they do not touch keep valid values. The last test runs
 * GenerateInputCodes twice over rows with and without codes.
 */
#include "app/admin/SystemSetup.h"
#include "app/shell/AppOptions.h"
#include "framework/controls/QzFormUtils.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QtTest>

using namespace qz;
using namespace qz::test;

// 系统设置: what 确定 writes to the options row, INC.ini and the
// program-wide values, and the regeneration of input codes.
class TestSystemSetup : public QObject {
    Q_OBJECT
private slots:
    void loadsDefaults_data() { addEngineRows(); }
    void loadsDefaults();
    void save_data();
    void save();
    void badRateChangesNothing_data();
    void badRateChangesNothing();
    void unsavedSettingsAreTold_data() { addEngineRows(); }
    void unsavedSettingsAreTold();
    void generateCodesTwice_data() { addEngineRows(); }
    void generateCodesTwice();
};

namespace {

// The flags start at -1, which neither 0 nor 1 equals, so a missing options row cannot pass for an
// unticked setting.
struct Row {
    int isHgf = -1;
    Money hgf;
    int isBackup = -1;
    QString corpName;
    int count = 0;
};

// Reads the row with the lowest Id and counts the rows separately, so a save that adds a second
// row shows up in count.
Row optionsRow(Database &db)
{
    Row r;
    r.count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM tReportTitle")).toInt();
    SqlQuery q(db, QStringLiteral("SELECT isHgf, Hgf, IsBackup, CorpName FROM tReportTitle ORDER BY Id"));
    q.exec();
    if (q.next()) {
        r.isHgf = q.value(0).toInt();
        r.hgf = Money::fromVariant(q.value(1));
        r.isBackup = q.value(2).toInt();
        r.corpName = q.value(3).toString();
    }
    return r;
}

// The marker lets an absent key be told from one that is present but empty.
QString ini(const TempAppDir &app, const QString &section, const QString &key)
{
    return ReadIniValue(app.file(QStringLiteral("INC.ini")), section, key, QStringLiteral("<missing>")).toString();
}

// isHgf and IsBackup are left to the schema's defaults; a later test expects isHgf to be 0 for
// this row.
void addOptionsRow(Database &db)
{
    db.exec(QStringLiteral("INSERT INTO tReportTitle (DbName, AcctName, CorpName, Hgf) VALUES (?, ?, ?, ?)"),
            {QStringLiteral("Qel001"), QStringLiteral("帐套"), QStringLiteral("老公司"), QStringLiteral("0.05")});
}

} // namespace

void TestSystemSetup::loadsDefaults()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    TempAppDir app;
    addOptionsRow(s.db());
    // No INC.ini has been written, so the plate prefix, home page and reminder are the built-in
    // defaults, while the company name and rate come from the row.
    const SetupValues v = SystemSetup(s.db(), app.file(QStringLiteral("INC.ini"))).load();
    QCOMPARE(v.platePrefix, QStringLiteral("粤"));
    QCOMPARE(v.homePage, QStringLiteral("index.htm"));
    QVERIFY(v.dailyReminder);
    QCOMPARE(v.corpName, QStringLiteral("老公司"));
    // Compared as parsed amounts, so trailing zeros in the loaded text do not matter.
    QCOMPARE(Money::parse(v.rateText), Money::parse(QStringLiteral("0.05")));
}

void TestSystemSetup::save_data()
{
    addEngineColumn();
    QTest::addColumn<bool>("fee");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("reminder");
    // What the row holds and what the program works with are separate columns because they differ
    // when the fee is unticked.
    QTest::addColumn<QString>("storedRate");
    QTest::addColumn<QString>("programRate");
    for (const QString &e : engines()) {
        engineRow(e, "fee ticked") << true << "0.16" << true << "0.16" << "0.16";
        // Unticked keeps the typed rate in the row, the program uses none.
        engineRow(e, "fee unticked") << false << "0.16" << true << "0.16" << "0";
        // The text is a single blank, so blanks alone count as an empty rate and give 0 in both
        // places.
        engineRow(e, "empty rate is 0") << true << " " << true << "0" << "0";
        engineRow(e, "reminder off") << true << "0.10" << false << "0.10" << "0.10";
    }
}

void TestSystemSetup::save()
{
    QFETCH(QString, engine);
    QFETCH(bool, fee);
    QFETCH(QString, rate);
    QFETCH(bool, reminder);
    QFETCH(QString, storedRate);
    QFETCH(QString, programRate);
    ScratchDatabase s(engine, true);
    TempAppDir app;
    addOptionsRow(s.db());
    SystemSetup setup(s.db(), app.file(QStringLiteral("INC.ini")));
    SetupValues v = setup.load();
    v.mgmtFee = fee;
    v.rateText = rate;
    v.dailyReminder = reminder;
    v.backupOnExit = true;
    // The apostrophe would break an INSERT or UPDATE that pasted the name into its text; it must
    // come back unchanged.
    v.corpName = QStringLiteral("新公司'");
    v.platePrefix = QStringLiteral("京");
    AppOptions options;
    // Starts as the opposite of the value to save, so the check below passes only if save() really
    // set it.
    options.ShowDailyReminder = !reminder;
    QCOMPARE(setup.save(v, options), QString());
    const Row r = optionsRow(s.db());
    // Still one row: saving changes the existing options row and does not add another.
    QCOMPARE(r.count, 1);
    QCOMPARE(r.isHgf, int(fee));
    QCOMPARE(r.hgf, *Money::parse(storedRate));
    QCOMPARE(r.isBackup, 1);
    QCOMPARE(r.corpName, QStringLiteral("新公司'"));
    QCOMPARE(options.UseMgmtFee, fee);
    QCOMPARE(options.MgmtFeeRate, *Money::parse(programRate));
    QCOMPARE(options.ShowDailyReminder, reminder);
    QVERIFY(options.BackupOnExit);
    QCOMPARE(ini(app, QStringLiteral("参数"), QStringLiteral("每日提醒")), reminder ? QStringLiteral("是") : QStringLiteral("否"));
    QCOMPARE(ini(app, QStringLiteral("联系公司"), QStringLiteral("车牌前导")), QStringLiteral("京"));
    // Reads the setting back through load(), so the 是 or 否 in the file must also be understood on
    // the way in.
    QCOMPARE(setup.load().dailyReminder, reminder);
}

void TestSystemSetup::badRateChangesNothing_data()
{
    addEngineColumn();
    QTest::addColumn<QString>("rate");
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("corpName");
    const QString name = QStringLiteral("新公司");
    for (const QString &e : engines()) {
        // In each of the three rows one field is bad and the other two are good, so the refusal
        // can be put down to that field.
        QTest::newRow(qPrintable(e + QStringLiteral(" rate not a number"))) << e << "0.1x" << "1" << name;
        QTest::newRow(qPrintable(e + QStringLiteral(" points not a number"))) << e << "0.16" << "abc" << name;
        QTest::newRow(qPrintable(e + QStringLiteral(" company name too long"))) << e << "0.16" << "1"
                                                                               << QString(101, QChar(0x516C));
    }
}

// The rates and texts are checked before anything is written: the row, INC.ini and
// the program-wide values stay as they were.
void TestSystemSetup::badRateChangesNothing()
{
    QFETCH(QString, engine);
    QFETCH(QString, rate);
    QFETCH(QString, points);
    QFETCH(QString, corpName);
    ScratchDatabase s(engine, true);
    TempAppDir app;
    addOptionsRow(s.db());
    SystemSetup setup(s.db(), app.file(QStringLiteral("INC.ini")));
    SetupValues v = setup.load();
    // The valid fields are changed as well. A save that wrote some of them before reaching the bad
    // one would show in the row, the options or the file.
    v.mgmtFee = true;
    v.rateText = rate;
    v.pointsRateText = points;
    v.dailyReminder = false;
    v.corpName = corpName;
    AppOptions options;
    options.ShowDailyReminder = true;
    QVERIFY(!setup.save(v, options).isEmpty());
    const Row r = optionsRow(s.db());
    QCOMPARE(r.corpName, QStringLiteral("老公司"));
    QCOMPARE(r.isHgf, 0);
    QVERIFY(!options.UseMgmtFee);
    QVERIFY(options.ShowDailyReminder);
    // The folder started without an INC.ini, so neither load() nor the refused save may create
    // one.
    QVERIFY(!QFileInfo::exists(app.file(QStringLiteral("INC.ini"))));
}

// INC.ini on a disk with no room left: every earlier key stays (stock
// management stays on, the reminder as it was), and 确定 says that the file
// was not saved and why instead of saying nothing.
void TestSystemSetup::unsavedSettingsAreTold()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    TempAppDir app;
    addOptionsRow(s.db());
    const QString incIni = app.file(QStringLiteral("INC.ini"));
    // The room ends inside INC.ini, well past the scratch database's own file.
    const qint64 room = qMax<qint64>(QFileInfo(s.params().database).size() * 4, 1 << 20);
    QByteArray earlier = QStringLiteral("[配置参数]\n启用库存管理=是\n[参数]\n每日提醒=是\n[联系公司]\n车牌前导=粤\n").toUtf8();
    // A comment line twice as long as the room makes INC.ini too large to be written again under
    // the limit, whichever keys change.
    earlier += ';' + QByteArray(room * 2, 'x') + '\n';
    app.write(QStringLiteral("INC.ini"), earlier);
    SystemSetup setup(s.db(), incIni);
    SetupValues v = setup.load();
    v.dailyReminder = false;
    v.platePrefix = QStringLiteral("京");
    v.corpName = QStringLiteral("新公司");
    AppOptions options;
    options.ShowDailyReminder = true;
    QString said;
    {
        // The block keeps the limit to the save itself; the file was written before it and is read
        // back after it.
        FileSizeLimit limit{rlim_t(room)};
        said = setup.save(v, options);
    }
    QVERIFY2(said.contains(QStringLiteral("未能保存")), qPrintable(said));
    QVERIFY2(said.contains(QDir::toNativeSeparators(incIni)), qPrintable(said));
    // The process's file-size limit: the file is too large for its place.
    QVERIFY2(said.contains(QStringLiteral("文件太大")), qPrintable(said));
    QFile kept(incIni);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    // Byte for byte the same: the failed save may neither cut the file short nor leave some of the
    // new keys in it.
    QVERIFY(kept.readAll() == earlier);
    QCOMPARE(ini(app, QStringLiteral("配置参数"), QStringLiteral("启用库存管理")), QStringLiteral("是"));
    // The reminder was to be switched off, but the file could not take it, so the running program
    // keeps it on as well.
    QVERIFY(options.ShowDailyReminder);
    // The options row, which lives in the database, was stored.
    QCOMPARE(optionsRow(s.db()).corpName, QStringLiteral("新公司"));
}

// Rows with a PY keep their codes; a second run finds nothing to do.
void TestSystemSetup::generateCodesTwice()
{
    QFETCH(QString, engine);
    ScratchDatabase s(engine, true);
    Database &db = s.db();
    // Covers the cases: P1 has a name and no PY, P2 has codes already, P3 has an empty name, and
    // I1 has an empty PY, which counts as having none. In t_Model the name to code is the Model
    // column itself.
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ItemName) VALUES ('P1', 'S1', 'Oil 5W')"));
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ItemName, PY, WB, WBH) VALUES ('P2', 'S1', 'Wax', 'OLD', 'OLD', 'OLD')"));
    db.exec(QStringLiteral("INSERT INTO t_Stock (ItemCode, StorageNo, ItemName) VALUES ('P3', 'S1', '')"));
    db.exec(QStringLiteral("INSERT INTO tServiceItem (SItemCode, SItemName, PY) VALUES ('I1', 'Wash A', '')"));
    db.exec(QStringLiteral("INSERT INTO t_Model (Model) VALUES ('Audi A4')"));
    // Reads the codes of all three tables in a fixed order, so two runs can be compared as lists.
    // NULL and empty codes look alike here.
    const auto snapshot = [&db] {
        QStringList out;
        for (const QString &sql : {QStringLiteral("SELECT ItemCode, PY, WB, WBH FROM t_Stock ORDER BY ItemCode"),
                                   QStringLiteral("SELECT SItemCode, PY, WB, WBH FROM tServiceItem"),
                                   QStringLiteral("SELECT Model, PY, WB, WBH FROM t_Model")}) {
            SqlQuery q(db, sql);
            q.exec();
            while (q.next())
                out << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                   q.value(3).toString()}
                           .join(QLatin1Char('|'));
        }
        return out;
    };
    {
        Transaction tx(db);
        // Counts P1, I1 and the model. P2 is left alone, and P3 has no name to make a code from,
        // so it does not count.
        QCOMPARE(GenerateInputCodes(tx, db), 3);
        tx.commit();
    }
    const QStringList first = snapshot();
    // Letters become capitals, the blank is dropped and the digit stays: Oil 5W gives OIL5W. For a
    // name in Latin letters the three codes are the same.
    QCOMPARE(first.at(0), QStringLiteral("P1|OIL5W|OIL5W|OIL5W"));
    QCOMPARE(first.at(1), QStringLiteral("P2|OLD|OLD|OLD"));
    QCOMPARE(first.at(2), QStringLiteral("P3|||"));
    QCOMPARE(first.at(3), QStringLiteral("I1|WASHA|WASHA|WASHA"));
    {
        Transaction tx(db);
        // P3 still has no PY, so this also proves that a row which yields no code is not reported
        // as changed on each run.
        QCOMPARE(GenerateInputCodes(tx, db), 0);
        tx.commit();
    }
    QCOMPARE(snapshot(), first);
}

QTEST_GUILESS_MAIN(TestSystemSetup)
#include "tst_systemsetup.moc"
