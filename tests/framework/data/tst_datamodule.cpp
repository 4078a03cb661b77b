/*
 * Checks the rules of the system settings object and the installing of the data module over a live
 * connection. The settings tests build a fresh TQZSysControl, set one field and ask the method
 * that reads it, mostly from data tables. The connection test runs once for each engine row and
 * follows the module from not installed, through installed and used by a query, to removed again.
 */
#include "framework/data/QzADODB.h"
#include "framework/data/QzDataModule.h"
#include "tests/support/TestSupport.h"

#include <QtTest>

using namespace qz;

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    void rowLimitCodes_data();
    void rowLimitCodes();
    void rowLimitBelowThirty_data();
    void rowLimitBelowThirty();
    void rights();
    void defaultsKeepTheDesign();
    void installedOverConnections_data() { test::addEngineRows(); }
    void installedOverConnections();
};

void TestDataModule::rowLimitCodes_data()
{
    QTest::addColumn<QString>("codes");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("uses");
    QTest::newRow("listed") << "BMaterial,BStock" << "BStock" << true;
    QTest::newRow("letter case aside") << "BMaterial,BStock" << "bmaterial" << true;
    QTest::newRow("blanks around an entry") << "BMaterial, BStock" << "BStock" << true;
    // An entry must match as a whole: a listed code that is just the beginning of the asked one
    // does not count.
    QTest::newRow("not listed") << "BMaterial" << "BMaterialX" << false;
    QTest::newRow("empty list") << "" << "BStock" << false;
    // The two commas leave an empty entry, which must not match an empty code.
    QTest::newRow("empty code") << "BMaterial,,BStock" << "" << false;
    // The one code rule folds ASCII letters only.
    QTest::newRow("accented letters keep their case") << "BÉ" << "Bé" << false;
    QTest::newRow("full-width letters keep their case") << "ＢＳ" << "ｂｓ" << false;
    // U+3000 is the full-width space. It is trimmed from the asked code, although full-width
    // letters are not folded.
    QTest::newRow("ideographic blank trimmed") << "BStock" << QStringLiteral("\u3000bstock") << true;
}

void TestDataModule::rowLimitCodes()
{
    QFETCH(QString, codes);
    QFETCH(QString, code);
    QFETCH(bool, uses);
    TQZSysControl s;
    s.RowLimitCodes = codes;
    QCOMPARE(s.usesRowLimit(code), uses);
}

void TestDataModule::rowLimitBelowThirty_data()
{
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("applied");
    // A limit below 30 is replaced by 100 rather than raised to 30: 29 gives 100, while 30 is kept
    // as it is.
    QTest::newRow("0") << 0 << 100;
    QTest::newRow("29") << 29 << 100;
    QTest::newRow("30") << 30 << 30;
    QTest::newRow("500") << 500 << 500;
}

void TestDataModule::rowLimitBelowThirty()
{
    QFETCH(int, limit);
    QFETCH(int, applied);
    TQZSysControl s;
    s.RowLimit = limit;
    QCOMPARE(s.effectiveRowLimit(), applied);
}

void TestDataModule::rights()
{
    TQZSysControl s;
    // A fresh object grants nothing.
    QVERIFY(!s.hasRight(QStringLiteral("成本")));
    s.Rights = {QStringLiteral("成本"), QStringLiteral("Price")};
    // The asked name is trimmed and compared without regard to ASCII letter case, as with the row
    // limit codes.
    QVERIFY(s.hasRight(QStringLiteral(" 成本 ")));
    QVERIFY(s.hasRight(QStringLiteral("PRICE")));
    QVERIFY(!s.hasRight(QString()));
    s.Rights << QStringLiteral("Café");
    // C, A and F fold, but é has to match exactly, so CAFé is found and CAFÉ is not.
    QVERIFY(s.hasRight(QStringLiteral("CAFé")));
    QVERIFY(!s.hasRight(QStringLiteral("CAFÉ")));
}

void TestDataModule::defaultsKeepTheDesign()
{
    const TQZSysControl s;
    QVERIFY(!s.LineColor);
    QVERIFY(!s.FontColor);
    QVERIFY(s.CodeTable.isEmpty());
    QVERIFY(!s.ModelFilter);
    QVERIFY(s.RowLimitCodes.isEmpty());
}

void TestDataModule::installedOverConnections()
{
    QFETCH(QString, engine);
    test::ScratchDatabase scratch(engine, true);
    TADOConnection conn;
    conn.setParams(scratch.params());
    conn.Open();
    // The instance is global, so this holds only while no earlier test leaves a module installed.
    QVERIFY(!TdmDatabase::instance());
    // One connection serves both roles here, so the two queries below must report the same one.
    TdmDatabase *dm = InstallDataModule(&conn, &conn);
    QCOMPARE(TdmDatabase::instance(), dm);
    QCOMPARE(dm->QryBusTemp->Connection(), &conn);
    QCOMPARE(dm->QrySysTemp->Connection(), &conn);
    QVariant v;
    // COUNT(*) yields a row even when no user matches, so the call returns 1 while the value read
    // is 0.
    QCOMPARE(GetSQLValue(QStringLiteral("SELECT COUNT(*) FROM t_UserDB WHERE UserCode = ?"), v, false,
                         {QStringLiteral("nobody")}),
             1);
    QCOMPARE(v.toInt(), 0);
    // Two null connections remove the module. This also has to happen before conn goes out of
    // scope, since the module's queries refer to it.
    QVERIFY(!InstallDataModule(nullptr, nullptr));
    QVERIFY(!TdmDatabase::instance());
}

// Nothing here needs a window, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(TestDataModule)
#include "tst_datamodule.moc"
