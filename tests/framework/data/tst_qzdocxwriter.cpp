/*
 * Builds small documents with TQzDocxWriter and reads them back through the unzip and readBody
 * helpers, so the checks work on the finished package and not on the writer's internal state.
 * Blocks go in one at a time as paragraphs or table rows; the output is then taken from ToBytes or
 * from a file written by SaveToFile. Body content is compared as a flat list of strings, P: for a
 * paragraph and T: for a table row with its cells joined by a bar.
 */
#include "DocxTestReader.h"
#include "framework/data/QzDocxWriter.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

using namespace qz;

using qz::test::readBody;
using qz::test::unzip;

class TestQzDocxWriter : public QObject {
    Q_OBJECT
private slots:
    void packageIsAValidZip();
    void body_data();
    void body();
    void savesThroughATemporaryFile();
};

void TestQzDocxWriter::packageIsAValidZip()
{
    TQzDocxWriter doc;
    doc.AddTableRow({QStringLiteral("编号")});
    // QMap hands out its keys sorted, so the list below is in character order ([ before _ before
    // w) and says nothing about the order of entries inside the archive.
    const QMap<QString, QByteArray> entries = unzip(doc.ToBytes());
    QCOMPARE(entries.keys(), QStringList({"[Content_Types].xml", "_rels/.rels", "word/document.xml"}));
    QVERIFY(entries["[Content_Types].xml"].contains("/word/document.xml"));
    QVERIFY(entries["_rels/.rels"].contains("Target=\"word/document.xml\""));
    QCOMPARE(entries["word/document.xml"], doc.DocumentXml());
}

void TestQzDocxWriter::body_data()
{
    QTest::addColumn<QList<QStringList>>("blocks"); // {"P", text} or {"T", cells...}
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("titles round a table")
        << QList<QStringList>{{"P", "工单列表"}, {"T", "编号", "金额"}, {"T", "WX001", "12.50"}, {"P", ""}, {"P", "第二页"}}
        << QStringList{"P:工单列表", "T:编号|金额", "T:WX001|12.50", "P:", "P:第二页"};
    QTest::newRow("a table at the end gets a paragraph after it")
        << QList<QStringList>{{"T", "a"}} << QStringList{"T:a", "P:"};
    // The first row sets three columns, so the lone x is followed by two empty cells and reads
    // back as x||.
    QTest::newRow("short rows are padded")
        << QList<QStringList>{{"T", "a", "b", "c"}, {"T", "x"}} << QStringList{"T:a|b|c", "T:x||", "P:"};
    // The literal is split after \x01 because a following b would be taken as another hex digit.
    // Reading back, \r\n has become one \n, the tab is kept and the \x01 is dropped, which leaves
    // ab.
    QTest::newRow("markup, breaks and control characters")
        << QList<QStringList>{{"T", "<b>&\"x\"", "一\r\n二\t三", QStringLiteral("a\x01" "b")}}
        << QStringList{"T:<b>&\"x\"|一\n二\t三|ab", "P:"};
    QTest::newRow("a paragraph splits two tables")
        << QList<QStringList>{{"T", "1"}, {"P", "-"}, {"T", "2"}} << QStringList{"T:1", "P:-", "T:2", "P:"};
    QTest::newRow("empty document") << QList<QStringList>{} << QStringList{};
}

void TestQzDocxWriter::body()
{
    QFETCH(QList<QStringList>, blocks);
    QFETCH(QStringList, expected);
    TQzDocxWriter doc;
    // The first string of a block is its tag and must be there, as first() needs a non-empty list.
    // mid(1) passes the remaining strings on as cells.
    for (const QStringList &b : blocks) {
        if (b.first() == "P")
            doc.AddParagraph(b.value(1));
        else
            doc.AddTableRow(b.mid(1));
    }
    QCOMPARE(readBody(unzip(doc.ToBytes()).value("word/document.xml")), expected);
}

void TestQzDocxWriter::savesThroughATemporaryFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("导出.docx"));
    TQzDocxWriter doc;
    doc.AddParagraph(QStringLiteral("x"));
    doc.SaveToFile(path);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(readBody(unzip(f.readAll()).value("word/document.xml")), QStringList({"P:x"}));
    // The listing must hold the target name alone: a temporary file left beside it would show up
    // here as a second entry.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({QStringLiteral("导出.docx")}));

    // A folder that does not exist: a clear error, nothing written.
    QVERIFY_THROWS_EXCEPTION(EDocxError, doc.SaveToFile(dir.filePath(QStringLiteral("no/such.docx"))));
}

// Q_OBJECT is used inside a .cpp file, so the generated moc source has to be included after the
// class, as the next line does.
QTEST_MAIN(TestQzDocxWriter)
#include "tst_qzdocxwriter.moc"
