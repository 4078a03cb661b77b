#include "framework/data/QzImportLoaders.h"
#include "framework/data/QzMemTable.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

const QString NullText = QStringLiteral("<null>");

QString fixturePath(const QString &name)
{
    return test::fixture(QStringLiteral("loaders/") + name);
}

QByteArray fixtureBytes(const QString &name)
{
    QFile f(fixturePath(name));
    if (!f.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return f.readAll();
}

QStringList fieldNames(const TDataSet &t)
{
    QStringList names;
    for (const TField *f : t.Fields())
        names << f->FieldName();
    return names;
}

// Every record as "value|value|...", a missing value as <null>.
QStringList records(TDataSet &t)
{
    QStringList rows;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList values;
        for (const TField *f : t.Fields()) {
            const QVariant v = f->AsVariant();
            if (v.isNull())
                values << NullText;
            else if (v.metaType().id() == QMetaType::QDate)
                values << v.toDate().toString(Qt::ISODate);
            else if (v.metaType().id() == QMetaType::Bool)
                values << (v.toBool() ? QStringLiteral("T") : QStringLiteral("F"));
            else
                values << v.toString();
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// Writes a (damaged) copy into the folder; returns its path.
QString writeCopy(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Loads by the file's kind as the import wizard does.
bool loadAny(const QString &path, TQZCustomMemTable *table, QString *error)
{
    return path.endsWith(QLatin1String(".dbf")) ? LoadTableFileToMemTable(path, table, error)
                                                : LoadExcelToMemTable(path, 2, 7, 5, table, error);
}

// A table that already holds an earlier load: a failed load must not leave it.
std::unique_ptr<TQzMemTable> tableWithEarlierLoad()
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("Old"), TFieldType::ftString, 10);
    t->CreateTable();
    t->Open();
    t->AppendRecord({QStringLiteral("earlier")});
    return t;
}

void verifyNothingLoaded(const TQzMemTable &t, const QString &error)
{
    QVERIFY(!t.Active());
    QCOMPARE(t.FieldCount(), 0);
    QCOMPARE(t.FieldDefs().Count(), 0);
    QVERIFY(!error.isEmpty());
}

} // namespace

class TestImportLoaders : public QObject {
    Q_OBJECT

private slots:
    void sheet_data();
    void sheet();
    void sheetFailures_data();
    void sheetFailures();
    void dbf_data();
    void dbf();
    void dbfFailures_data();
    void dbfFailures();
    void damagedCopies_data();
    void damagedCopies();
    void everyByteFlipped_data();
    void everyByteFlipped();
    void failedPostClearsTable();
};

void TestImportLoaders::sheet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("columnCount");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QStringList>("rows");

    // Row 2 names columns A, B, D to I (C is blank); the count reads one
    // column past itself (to H); row 5 is blank; row 8 lies past the count.
    // D4 and E4 are formulas (a number and a text result).
    const QStringList fields = {"编码", "名称", "单价", "Name", "name1", "Name2", "日期"};
    const QStringList rows = {
        "A001|机油滤芯|12.5|x|y|z|2024-01-05",
        "A002|雨刮片|30|A002-1|<null>|<null>|<null>",
        "13800138000|  空格  |0.1|<null>|<null>|<null>|2024-01-05 18:00:00",
        "A004|最后|-3.25|<null>|<null>|<null>|<null>",
    };
    // One column from row 1 on, the row count past the sheet's end.
    const QStringList firstColumn = {"编码", "A001", "A002", "13800138000", "A004", "A005"};
    for (const char *file : {"sheet.xls", "sheet.xlsx"}) {
        QTest::addRow("%s header row 2", file) << file << 2 << 7 << 5 << fields << rows;
        QTest::addRow("%s first column", file) << file << 1 << 0 << 500 << QStringList{"库存导入"} << firstColumn;
        QTest::addRow("%s header only", file) << file << 2 << 7 << 0 << fields << QStringList();
    }
}

void TestImportLoaders::sheet()
{
    QFETCH(QString, file);
    QFETCH(int, headerRow);
    QFETCH(int, columnCount);
    QFETCH(int, rowCount);
    QFETCH(QStringList, fields);
    QFETCH(QStringList, rows);

    auto t = tableWithEarlierLoad();
    int posted = 0;
    t->AfterPost = [&](TDataSet *) { ++posted; };
    QString error;
    QVERIFY2(LoadExcelToMemTable(fixturePath(file), headerRow, columnCount, rowCount, t.get(), &error),
             qPrintable(error));
    QVERIFY(t->Active());
    QCOMPARE(fieldNames(*t), fields);
    for (const TField *f : t->Fields()) {
        QCOMPARE(f->DataType(), TFieldType::ftString);
        QCOMPARE(f->Size(), 100);
    }
    QCOMPARE(records(*t), rows);
    QCOMPARE(posted, rows.size()); // the table's own record events take part
}

void TestImportLoaders::sheetFailures_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("headerRow");
    QTest::addColumn<int>("rowCount");
    QTest::addColumn<QString>("reason");

    QTest::newRow("header row 0") << "sheet.xlsx" << 0 << 30 << "开始行";
    QTest::newRow("negative row count") << "sheet.xls" << 2 << -1 << "开始行";
    QTest::newRow("blank header row xls") << "sheet.xls" << 5 << 30 << "第5行没有列标题";
    QTest::newRow("blank header row xlsx") << "sheet.xlsx" << 5 << 30 << "第5行没有列标题";
    QTest::newRow("header row past the end") << "sheet.xlsx" << 100 << 30 << "第100行没有列标题";
    QTest::newRow("missing file") << "no-such.xls" << 1 << 30 << "无法打开";
    QTest::newRow("dBase file") << "stock.dbf" << 1 << 30 << "不是Excel工作簿";
}

void TestImportLoaders::sheetFailures()
{
    QFETCH(QString, file);
    QFETCH(int, headerRow);
    QFETCH(int, rowCount);
    QFETCH(QString, reason);

    auto t = tableWithEarlierLoad();
    QString error;
    QVERIFY(!LoadExcelToMemTable(fixturePath(file), headerRow, 20, rowCount, t.get(), &error));
    verifyNothingLoaded(*t, error);
    QVERIFY2(error.startsWith(QString::fromUtf16(ExcelLoadErrorText) + QLatin1Char('\n')), qPrintable(error));
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestImportLoaders::dbf_data()
{
    QTest::addColumn<QString>("file");
    // The same records, with GBK text (code page byte) and UTF-8 text (.cpg file).
    QTest::newRow("GBK") << "stock.dbf";
    QTest::newRow("UTF-8") << "stock_utf8.dbf";
}

void TestImportLoaders::dbf()
{
    QFETCH(QString, file);

    auto t = tableWithEarlierLoad();
    int posted = 0;
    t->AfterPost = [&](TDataSet *) { ++posted; };
    QString error;
    QVERIFY2(LoadTableFileToMemTable(fixturePath(file), t.get(), &error), qPrintable(error));
    // The memo column NOTE lives in another file and is left out.
    QCOMPARE(fieldNames(*t), QStringList({"CODE", "NAME", "PRICE", "QTY", "BARCODE", "INDATE", "ACTIVE"}));
    const QList<TFieldType> types = {TFieldType::ftString, TFieldType::ftString, TFieldType::ftFloat,
                                     TFieldType::ftInteger, TFieldType::ftLargeint, TFieldType::ftDate,
                                     TFieldType::ftBoolean};
    for (int i = 0; i < types.size(); ++i)
        QCOMPARE(t->Fields()[i]->DataType(), types[i]);
    QCOMPARE(t->FieldByName("NAME")->Size(), 20);
    // The deleted record is not read; blank values are missing ones.
    QCOMPARE(records(*t), QStringList({
                              "A001|机油滤芯|12.5|3|6901234567890|2024-01-05|T",
                              "A002|雨刮片|<null>|0|<null>|<null>|F",
                              "B003|  前导空格|-3.25|-1|<null>|1999-12-31|<null>",
                          }));
    QCOMPARE(posted, 3);
}

void TestImportLoaders::dbfFailures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    const QByteArray good = fixtureBytes(QStringLiteral("stock.dbf"));
    auto patched = [&](int at, QByteArray with) { return QByteArray(good).replace(at, with.size(), with); };
    QTest::newRow("one record more than the file holds") << patched(4, QByteArray("\x05", 1)) << "5条记录";
    QTest::newRow("record length one shorter") << patched(10, QByteArray("\x4D", 1)) << "dBase";
    QTest::newRow("header length short of the descriptors") << patched(8, QByteArray("\x40\x00", 2)) << "dBase";
    QTest::newRow("field width changed") << patched(32 + 32 + 16, QByteArray("\x15", 1)) << "dBase";
    QTest::newRow("bad number") << QByteArray(good).replace("12.50", "1x.50") << "PRICE";
    QTest::newRow("bad date") << QByteArray(good).replace("20240105", "20241305") << "INDATE";
    QTest::newRow("bad deletion mark") << patched(good.indexOf("GONE") - 1, "#") << "删除标记";
    QTest::newRow("empty file") << QByteArray() << "文件头不完整";
    QTest::newRow("spreadsheet") << fixtureBytes(QStringLiteral("sheet.xls")) << "dBase";
}

void TestImportLoaders::dbfFailures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const QString path = writeCopy(dir, QStringLiteral("damaged.dbf"), bytes);
    auto t = tableWithEarlierLoad();
    QString error;
    QVERIFY(!LoadTableFileToMemTable(path, t.get(), &error));
    verifyNothingLoaded(*t, error);
    QVERIFY2(error.contains(reason), qPrintable(error));
}

void TestImportLoaders::damagedCopies_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes");

    for (const char *file : {"sheet.xls", "sheet.xlsx", "stock.dbf"}) {
        const QByteArray good = fixtureBytes(QString::fromLatin1(file));
        for (int keep : {0, 200, int(good.size()) / 2, int(good.size()) - 30})
            QTest::addRow("%s cut to %d bytes", file, keep) << file << good.left(keep);
    }
    // A bit of the packed shared strings changed: the zip checksum finds it.
    const QByteArray xlsx = fixtureBytes(QStringLiteral("sheet.xlsx"));
    const qsizetype strings = xlsx.indexOf("xl/sharedStrings.xml");
    QByteArray flipped = xlsx;
    flipped[strings + 40] = char(flipped[strings + 40] ^ 0x10);
    QTest::newRow("sheet.xlsx shared strings bit flipped") << "sheet.xlsx" << flipped;
    // Lengths freexl would trust and read past: a directory entry's name
    // and the text of a number format.
    const QByteArray xls = fixtureBytes(QStringLiteral("sheet.xls"));
    QByteArray longName = xls;
    longName[xls.indexOf(QByteArray("R\0o\0o\0t\0", 8)) + 65] = '\x7F';
    QTest::newRow("sheet.xls directory name longer than its entry") << "sheet.xls" << longName;
    QByteArray longFormat = xls;
    longFormat[xls.indexOf(QByteArray("\x1E\x04\x25\x00", 4)) + 4 + 3] = '\x7F';
    QTest::newRow("sheet.xls format text longer than its record") << "sheet.xls" << longFormat;
}

// A damaged copy is refused with a message, and the table holds nothing.
void TestImportLoaders::damagedCopies()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);

    QTemporaryDir dir;
    auto t = tableWithEarlierLoad();
    QString error;
    QVERIFY(!loadAny(writeCopy(dir, file, bytes), t.get(), &error));
    verifyNothingLoaded(*t, error);
}

void TestImportLoaders::everyByteFlipped_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("step"); // every byte of the small file, a sample of the larger ones
    QTest::newRow("xls") << "sheet.xls" << 3;
    QTest::newRow("xlsx") << "sheet.xlsx" << 5;
    QTest::newRow("dbf") << "stock.dbf" << 1;
}

// Bytes of a fixture inverted one at a time: the loader never crashes and
// either loads the whole table or leaves nothing with a message.
void TestImportLoaders::everyByteFlipped()
{
    QFETCH(QString, file);
    QFETCH(int, step);

    const QByteArray good = fixtureBytes(file);
    QTemporaryDir dir;
    int refused = 0;
    for (qsizetype at = 0; at < good.size(); at += step) {
        QByteArray bytes = good;
        bytes[at] = char(~bytes[at]);
        TQzMemTable t;
        QString error;
        if (loadAny(writeCopy(dir, file, bytes), &t, &error)) {
            QVERIFY2(t.Active() && t.FieldCount() > 0, qPrintable(QString::number(at)));
        } else {
            ++refused;
            QVERIFY2(!t.Active() && t.FieldCount() == 0 && !error.isEmpty(), qPrintable(QString::number(at)));
        }
    }
    QVERIFY(refused > 0);
}

// A record refused while the table is filled (here by the table's own
// handler) fails the load as a damaged file does.
void TestImportLoaders::failedPostClearsTable()
{
    auto t = tableWithEarlierLoad();
    int posts = 0;
    t->BeforePost = [&](TDataSet *) {
        if (++posts == 2)
            throw EDatabaseError(QStringLiteral("refused"));
    };
    QString error;
    QVERIFY(!LoadTableFileToMemTable(fixturePath(QStringLiteral("stock.dbf")), t.get(), &error));
    verifyNothingLoaded(*t, error);
    QCOMPARE(error, QStringLiteral("refused"));
}

QTEST_GUILESS_MAIN(TestImportLoaders)
#include "tst_importloaders.moc"
