/*
 * Checks the export of data sets to text, HTML and DBF files, along with the helpers for quoting,
 * file extensions and DBF field names. The export tests fill a small in-memory table, write into a
 * temporary folder of their own and look at what is on disk: text and HTML are compared as bytes,
 * while a DBF file is loaded back into a second table. The failure tests expect a TQZDBToTextError
 * and then check that the folder holds just what it held before. No state is shared between the
 * tests, so they can run in any order.
 */
#include "framework/data/QzDbTrans.h"
#include "framework/data/QzImportLoaders.h"
#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"
#include "tests/framework/data/MemTableRows.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

// Gives a marker text when the file cannot be opened, so that a missing file and an empty one
// compare as different. The text export needs this: an empty data set gives an empty text file but
// no side file at all.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds the column list for an export: "Code" becomes field Code with title "T:Code". The prefix
// lets a test see whether a title or a field name was written. Names in "hidden" stay in the list
// but are marked as not visible.
QList<TQZExportColumn> columns(const QStringList &names, const QStringList &hidden = {})
{
    QList<TQZExportColumn> out;
    for (const QString &n : names)
        out.append({n, QStringLiteral("T:") + n, !hidden.contains(n)});
    return out;
}

} // namespace

class TestDbTrans : public QObject {
    Q_OBJECT

private slots:
    void quoting_data();
    void quoting();
    void extensions_data();
    void extensions();
    void text_data();
    void text();
    void html_data();
    void html();
    void htmlFormatCellAndHeader();
    void exportsKeepCurrentRecord();
    void closedDataSetIsRefused();
    void dbfRoundTrip();
    void dbfFieldNames_data();
    void dbfFieldNames();
    void unwritableFolderLeavesNoFile();
    void textAndSideFileReplacedTogether();
    void dbfStoppedByAFieldLeavesNoPart();
};

void TestDbTrans::quoting_data()
{
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QString>("joined");
    // No values give an empty text, while one empty value gives a pair of quotes, so the two can
    // be told apart in the file.
    QTest::newRow("empty list") << QStringList() << QString();
    QTest::newRow("one empty value") << QStringList{""} << QStringLiteral("\"\"");
    // Each quote inside a value is doubled and the value is then wrapped in quotes. The second
    // value is two quotes: doubled they are four, and with the outer pair six.
    QTest::newRow("quotes doubled") << QStringList{"a\"b", "\"\""} << QStringLiteral("\"a\"\"b\"\t\"\"\"\"\"\"");
    QTest::newRow("three values") << QStringList{"x", "y", "z"} << QStringLiteral("\"x\"\t\"y\"\t\"z\"");
}

void TestDbTrans::quoting()
{
    QFETCH(QStringList, values);
    QFETCH(QString, joined);
    QCOMPARE(JoinQuotedValues(values, QLatin1Char('\t'), QLatin1Char('"')), joined);
}

void TestDbTrans::extensions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("mem");
    QTest::newRow("no dot") << "/tmp/out" << "/tmp/out" << "/tmp/out.mem";
    QTest::newRow("txt") << "/tmp/out.txt" << "/tmp/out" << "/tmp/out.mem";
    // Only the part after the last dot is the extension, so "a.b" survives both the cut and the
    // replacement.
    QTest::newRow("two dots") << "a.b.csv" << "a.b" << "a.b.mem";
    // The dot belongs to the folder x.d. Cutting there would damage the path, so the name counts
    // as having no extension.
    QTest::newRow("dot in folder only") << "/tmp/x.d/out" << "/tmp/x.d/out" << "/tmp/x.d/out.mem";
}

// Both functions change the string they are given, so each gets its own copy of the name.
void TestDbTrans::extensions()
{
    QFETCH(QString, name);
    QFETCH(QString, cut);
    QFETCH(QString, mem);
    QString c = name;
    CutFileExt(c);
    QCOMPARE(c, cut);
    QString m = name;
    SetFileExt(m, QStringLiteral("mem"));
    QCOMPARE(m, mem);
}

// "kind" picks the table and columns that the test builds. "mem" is the expected content of the
// side file next to the text file, or the marker for a missing file when there must be none. A
// name without an extension gets .txt, while a given one such as .csv is kept.
void TestDbTrans::text_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("writtenName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("mem");

    QTest::newRow("empty data set") << "plain0" << "out" << "out.txt" << QByteArray() << QByteArray("<missing>");
    // Titles are not written, each record ends with CR LF, and the null name of the second record
    // becomes an empty quoted value.
    QTest::newRow("quotes and Chinese")
        << "plain" << "out.csv" << "out.csv"
        << QByteArray("\"A\"\"1\"\t\"机油\"\r\n\"B2\"\t\"\"\r\n") << QByteArray("<missing>");
    QTest::newRow("hidden column left out")
        << "hidden" << "out.txt" << "out.txt" << QByteArray("\"A\"\"1\"\r\n\"B2\"\r\n") << QByteArray("<missing>");
    // The text holds each blob's size in bytes and the side file holds the contents one after
    // another in record order. The sizes 3, 0 and 2 split "abcXY" into "abc", nothing and "XY", so
    // text and side file are only of use together.
    QTest::newRow("blob sizes and side file")
        << "blob" << "out" << "out.txt" << QByteArray("\"r1\"\t\"3\"\r\n\"r2\"\t\"0\"\r\n\"r3\"\t\"2\"\r\n")
        << QByteArray("abcXY");
}

void TestDbTrans::text()
{
    QFETCH(QString, kind);
    QFETCH(QString, fileName);
    QFETCH(QString, writtenName);
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, mem);
    QTemporaryDir dir;
    std::unique_ptr<TQzMemTable> t;
    QList<TQZExportColumn> cols;
    if (kind == "blob") {
        t = test::memTable({{"Code", TFieldType::ftString, 10}, {"Pic", TFieldType::ftBlob, 0}},
                  {{"r1", QByteArray("abc")}, {"r2", QVariant()}, {"r3", QByteArray("XY")}});
        cols = columns({"Code", "Pic"});
    } else {
        // "plain" and "hidden" use the same two records and differ only in the column list;
        // "plain0" has the same fields but no records.
        t = test::memTable({{"Code", TFieldType::ftString, 10}, {"Name", TFieldType::ftString, 10}},
                  kind == "plain0" ? QList<QVariantList>{} : QList<QVariantList>{{"A\"1", "机油"}, {"B2", QVariant()}});
        cols = columns({"Code", "Name"}, kind == "hidden" ? QStringList{"Name"} : QStringList{});
    }
    TQZDatasetToText exporter;
    // The returned name is the one really written, with any added extension; the side file's name
    // is derived from it below.
    const QString written = exporter.SaveToFile(t.get(), cols, dir.filePath(fileName));
    QCOMPARE(written, dir.filePath(writtenName));
    QCOMPARE(readAll(written), text);
    QString memName = written;
    SetFileExt(memName, QStringLiteral("mem"));
    QCOMPARE(readAll(memName), mem);
}

void TestDbTrans::html_data()
{
    QTest::addColumn<bool>("empty");
    QTest::addColumn<QByteArray>("expected");
    const QByteArray head = "<html>\r\n<head> <meta charset=\"utf-8\"> <title> DataSet </title> </head>\r\n<body>\r\n";
    // The title's special characters are written as entities. The two blanks before ">" are where
    // the attributes of a cell go, which are empty here.
    const QByteArray titles = "<tr>\r\n<th  >T:&lt;&amp;&gt;&quot;Code </th>\r\n<th  >Amount </th>\r\n</tr>\r\n";
    const QByteArray tail = "</table>\r\n</body>\r\n</html>\r\n";
    // The rows attribute counts records only: it is 0 here although the title row is still
    // written.
    QTest::newRow("empty data set")
        << true
        << head + "<table border = \"1\" rows = \"0\" bordercolor=\"#000000\" cellspacing=\"0\" cellpadding=\"2\">\r\n" +
               titles + tail;
    // 1234 plus 0.555 is 1234.555, shown as $1,234.56 with two decimals. Null values become a
    // non-breaking space, whatever the field's type.
    QTest::newRow("escaped texts, money, empty cell")
        << false
        << head + "<table border = \"1\" rows = \"2\" bordercolor=\"#000000\" cellspacing=\"0\" cellpadding=\"2\">\r\n" +
               titles +
               "<tr>\r\n<td nowrap  >&lt;&amp;&gt; &quot;x&quot; </td>\r\n<td nowrap  >$1,234.56 </td>\r\n</tr>\r\n"
               "<tr>\r\n<td nowrap  >&nbsp; </td>\r\n<td nowrap  >&nbsp; </td>\r\n</tr>\r\n" +
               tail;
}

void TestDbTrans::html()
{
    QFETCH(bool, empty);
    QFETCH(QByteArray, expected);
    QTemporaryDir dir;
    auto t = test::memTable({{"Code", TFieldType::ftString, 20}, {"Amount", TFieldType::ftCurrency, 0}},
                   empty ? QList<QVariantList>{}
                         : QList<QVariantList>{{"<&> \"x\"", QVariant::fromValue(Money::fromUnits(1234) +
                                                                                  *Money::parse("0.555"))},
                                               {QVariant(), QVariant()}});
    QList<TQZExportColumn> cols = {{"Code", "T:<&>\"Code", true}, {"Amount", "Amount", true}};
    TQZDataSetToHTML exporter;
    // Fixed so that the currency sign and the separators do not depend on the settings of the
    // machine that runs the test.
    exporter.Locale = QLocale(QLocale::English, QLocale::UnitedStates);
    exporter.SaveToFile(t.get(), cols, dir.filePath("out.html"));
    QCOMPARE(readAll(dir.filePath("out.html")), expected);
}

void TestDbTrans::htmlFormatCellAndHeader()
{
    QTemporaryDir dir;
    auto t = test::memTable({{"Code", TFieldType::ftString, 10}, {"Qty", TFieldType::ftInteger, 0}}, {{"A", 5}, {"B", 7}});
    TQZDataSetToHTML exporter;
    // A header or footer of one's own replaces the standard lines: the file starts with this text,
    // directly followed by the table, and ends with the footer in place of the closing body and
    // html tags.
    exporter.Header = QStringList{"<html><body>"};
    exporter.Footer = QStringList{"<p>end</p>"};
    QStringList seen;
    // Called once for each visible cell, titles included. Rows and columns count from 1 and row 1
    // is the title row, so record B arrives as row 3. The handler may change the attributes and
    // the text through the references.
    exporter.OnFormatCell = [&](int row, int column, const QString &field, QString &attrs, QString &data) {
        seen << QStringLiteral("%1/%2/%3/%4").arg(row).arg(column).arg(field, data);
        if (row == 3 && column == 1) {
            attrs = QStringLiteral("class=\"last\"");
            // Text set by the handler goes into the file as it is, without escaping, so it can
            // hold markup of its own.
            data = QStringLiteral("<b>B</b>");
        }
    };
    exporter.SaveToFile(t.get(), columns({"Code", "Qty"}, {"Qty"}), dir.filePath("out.html"));
    // The hidden Qty column must not reach the handler, so there is one call for the title and one
    // for each of the two records.
    QCOMPARE(seen, (QStringList{"1/1/Code/T:Code", "2/1/Code/A", "3/1/Code/B"}));
    const QByteArray html = readAll(dir.filePath("out.html"));
    QVERIFY(html.startsWith("<html><body>\r\n<table"));
    QVERIFY(html.contains("<td nowrap class=\"last\" ><b>B</b> </td>"));
    QVERIFY(html.endsWith("</table>\r\n<p>end</p>\r\n"));
}

void TestDbTrans::exportsKeepCurrentRecord()
{
    QTemporaryDir dir;
    auto t = test::memTable({{"Code", TFieldType::ftString, 10}}, {{"A"}, {"B"}, {"C"}});
    // Moves to B, the middle record. An export that left the cursor at the start or the end would
    // then be noticed.
    t->Next();
    TQZDatasetToText().SaveToFile(t.get(), columns({"Code"}), dir.filePath("a.txt"));
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("B"));
    TQZDataSetToHTML().SaveToFile(t.get(), columns({"Code"}), dir.filePath("a.html"));
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("B"));
    // Unlike the other two, this exporter gets its table through a property and takes no column
    // list.
    TQZDataSetToDBF dbf;
    dbf.DataSet = t.get();
    dbf.SaveToFile(dir.filePath("a.dbf"));
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("B"));
    // An export that turned the controls off must have turned them on again; otherwise controls
    // bound to the table would stop following it.
    QVERIFY(!t->ControlsDisabled());
}

void TestDbTrans::closedDataSetIsRefused()
{
    QTemporaryDir dir;
    // Never opened, so the export must fail before it creates a file.
    TQzMemTable closed;
    try {
        TQZDatasetToText().SaveToFile(&closed, {}, dir.filePath("x.txt"));
        QFAIL("no error");
    } catch (const TQZDBToTextError &e) {
        QCOMPARE(e.message(), QStringLiteral("Dataset is not active"));
    }
    QVERIFY(!QFile::exists(dir.filePath("x.txt")));
}

// Writes one field of each kind and loads the file back. The first record holds values, the second
// mostly nulls, to see which of them survive the format.
void TestDbTrans::dbfRoundTrip()
{
    QTemporaryDir dir;
    auto t = test::memTable({{"Code", TFieldType::ftString, 8},
                    {"CustomerName", TFieldType::ftString, 10},
                    {"CustomerNameB", TFieldType::ftString, 10},
                    {"Qty", TFieldType::ftInteger, 0},
                    {"Price", TFieldType::ftCurrency, 0},
                    {"Rate", TFieldType::ftFloat, 0},
                    {"Done", TFieldType::ftBoolean, 0},
                    {"Day", TFieldType::ftDate, 0},
                    {"Pic", TFieldType::ftBlob, 0}},
                   {{"A1", "机油滤芯", "雨刮片", 12, QVariant::fromValue(*Money::parse("10.30")), 0.125, true,
                     QDate(2024, 2, 29), QByteArray("x")},
                    {"B2", QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), false, QVariant(), QVariant()}});
    TQZDataSetToDBF dbf;
    dbf.DataSet = t.get();
    // Given without an extension; the file must be found as out.dbf below.
    dbf.SaveToFile(dir.filePath("out"));
    TQzMemTable back;
    QString error;
    QVERIFY2(LoadTableFileToMemTable(dir.filePath("out.dbf"), &back, &error), qPrintable(error));
    QStringList names;
    for (const TField *f : back.Fields())
        names << f->FieldName();
    // Nine fields went out and eight come back: the blob is left out. The two long names are cut
    // to ten characters, and the second gets a digit because it would equal the first.
    QCOMPARE(names, (QStringList{"Code", "CustomerNa", "CustomerN1", "Qty", "Price", "Rate", "Done", "Day"}));
    QCOMPARE(back.RecordCount(), 2);
    back.First();
    QCOMPARE(back.FieldByName("Code")->AsString(), QStringLiteral("A1"));
    QCOMPARE(back.FieldByName("CustomerNa")->AsString(), QStringLiteral("机油滤芯"));
    QCOMPARE(back.FieldByName("CustomerN1")->AsString(), QStringLiteral("雨刮片"));
    QCOMPARE(back.FieldByName("Qty")->AsInteger(), 12);
    // The price comes back as a floating-point number, which cannot hold 10.30 exactly, so it is
    // turned into Money before comparing. The rate 0.125 is exact in binary and can be compared
    // directly.
    QCOMPARE(Money::fromDouble(back.FieldByName("Price")->AsFloat()), *Money::parse("10.30"));
    QCOMPARE(back.FieldByName("Rate")->AsFloat(), 0.125);
    QCOMPARE(back.FieldByName("Done")->AsBoolean(), true);
    QCOMPARE(back.FieldByName("Day")->AsDateTime().date(), QDate(2024, 2, 29));
    back.Next();
    // A DBF text field is padded with blanks and has no null of its own, so either null or an
    // empty text is accepted. The number and date fields below must come back as null.
    QVERIFY(back.FieldByName("CustomerNa")->IsNull() || back.FieldByName("CustomerNa")->AsString().isEmpty());
    QVERIFY(back.FieldByName("Qty")->IsNull());
    QVERIFY(back.FieldByName("Price")->IsNull());
    QVERIFY(back.FieldByName("Day")->IsNull());
    QCOMPARE(back.FieldByName("Done")->AsBoolean(), false);
}

void TestDbTrans::dbfFieldNames_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QStringList>("dbf");
    QTest::newRow("short names stay") << QStringList{"Code", "Qty"} << QStringList{"Code", "Qty"};
    // All three are cut to the same ten letters, and names that differ only in case count as
    // equal. The second becomes CustomerN1, the digit taking the tenth place. For the third,
    // customern1 is taken as well, so it becomes customern2.
    QTest::newRow("long and equal") << QStringList{"CustomerName", "CustomerNameB", "customername"}
                                    << QStringList{"CustomerNa", "CustomerN1", "customern2"};
    // Two bytes per Chinese character: five fit, the sixth is not split.
    QTest::newRow("Chinese cut whole") << QStringList{"客户名称电话号码"} << QStringList{"客户名称电"};
    // "A" and four Chinese characters take 1 + 8 = 9 bytes. The fifth would need bytes 10 and 11,
    // so the tenth byte stays unused.
    QTest::newRow("odd byte left") << QStringList{"A客户名称电话"} << QStringList{"A客户名称"};
}

void TestDbTrans::dbfFieldNames()
{
    QFETCH(QStringList, names);
    QFETCH(QStringList, dbf);
    QCOMPARE(DbfFieldNames(names), dbf);
}

void TestDbTrans::unwritableFolderLeavesNoFile()
{
    QTemporaryDir dir;
    auto t = test::memTable({{"Code", TFieldType::ftString, 10}}, {{"A"}});
    // A plain file used as a folder fails for every user, so the test does not rely on access
    // rights.
    QFile blocker(dir.filePath("file"));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A folder that is a file: nothing can be written under it.
    QVERIFY_THROWS_EXCEPTION(TQZDBToTextError,
                             TQZDatasetToText().SaveToFile(t.get(), columns({"Code"}), dir.filePath("file/x.txt")));
    TQZDataSetToDBF dbf;
    dbf.DataSet = t.get();
    QVERIFY_THROWS_EXCEPTION(TQZDBToTextError, dbf.SaveToFile(dir.filePath("file/x.dbf")));
    // Hidden files are listed too, so that a temporary file left behind by either exporter would
    // be seen.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
}

// The text file names the sizes of the pictures in its side file: when the
// text file cannot be put in place, the side file put in place a moment
// before goes back to the one the earlier text file names.
void TestDbTrans::textAndSideFileReplacedTogether()
{
    QTemporaryDir dir;
    const QString text = dir.filePath("out.txt");
    const QString side = dir.filePath("out.mem");
    // The folder inside keeps this one from being empty, so it cannot be cleared away as an empty
    // folder either.
    QVERIFY(QDir().mkpath(text + "/in the way")); // a folder where the text file goes
    {
        // The inner block closes the earlier side file before the export starts, so its content is
        // on disk and no open handle gets in the way.
        QFile earlier(side);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier pictures");
    }
    auto t = test::memTable({{"Code", TFieldType::ftString, 10}, {"Pic", TFieldType::ftBlob, 0}},
                            {{"r1", QByteArray("new picture")}});
    try {
        TQZDatasetToText().SaveToFile(t.get(), columns({"Code", "Pic"}), text);
        QFAIL("the text file was put in place of a folder");
    } catch (const TQZDBToTextError &e) {
        // The message must name both files, since neither was saved, with their paths in the
        // platform's own notation.
        QVERIFY2(e.message().contains(QStringLiteral("未能保存")), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(text)), qPrintable(e.message()));
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(side)), qPrintable(e.message()));
    }
    QCOMPARE(readAll(side), QByteArray("earlier pictures"));
    // Lists everything, hidden entries included: neither a temporary file nor a kept copy of the
    // earlier side file may remain.
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"out.mem", "out.txt"}));
}

// A field whose value cannot be had (a calculated field that fails) stops
// the export: the earlier file stays, the half-written one goes, and the
// message says which file was not saved.
void TestDbTrans::dbfStoppedByAFieldLeavesNoPart()
{
    QTemporaryDir dir;
    const QString file = dir.filePath("out.dbf");
    {
        QFile earlier(file);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier dbf");
    }
    TQzMemTable t;
    // The fields are created by hand because one of them is calculated. Name and kind are set
    // before the field joins the data set, and all of that happens before Open.
    TField *code = TField::create(TFieldType::ftString, &t);
    code->setFieldName(QStringLiteral("Code"));
    code->setDataSet(&t);
    TField *share = TField::create(TFieldType::ftInteger, &t);
    share->setFieldName(QStringLiteral("Share"));
    share->setFieldKind(TFieldKind::fkCalculated);
    share->setDataSet(&t);
    // Stays false while the records are added, as the handler may run then too, and is switched on
    // just before the export. The handler then throws on B, the second record, when part of the
    // file may already have been written.
    bool failing = false;
    t.OnCalcFields = [&failing](TDataSet *d) {
        if (failing && d->FieldByName("Code")->AsString() == QLatin1String("B"))
            throw EDatabaseError(QStringLiteral("除数为零"));
        d->FieldByName("Share")->setAsInteger(1);
    };
    t.Open();
    for (const char *c : {"A", "B", "C"}) {
        t.Append();
        t.FieldByName("Code")->setAsString(QString::fromLatin1(c));
        t.Post();
    }
    failing = true;
    TQZDataSetToDBF dbf;
    dbf.DataSet = &t;
    try {
        dbf.SaveToFile(file);
        QFAIL("a field that failed was exported");
    } catch (const TQZDBToTextError &e) {
        // The reason from the field's own exception is carried over after the file name, so the
        // user sees what went wrong as well as which file is concerned.
        QCOMPARE(e.message(), QStringLiteral("文件“%1”未能保存：除数为零").arg(QDir::toNativeSeparators(file)));
    }
    QCOMPARE(readAll(file), QByteArray("earlier dbf"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"out.dbf"});
}

// Nothing here needs widgets or a screen, so the tests run with a plain QCoreApplication.
QTEST_GUILESS_MAIN(TestDbTrans)
#include "tst_dbtrans.moc"
