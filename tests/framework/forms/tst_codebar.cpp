/*
 * Tests CodeBarList, a list of bar code labels, and the form TFrmCodeBar that fills, saves and
 * reads it. On the list itself, addFixed repeats one code and addSerial counts upward from a
 * start; both answer false and give a reason when they refuse. The form tests send the same data
 * from the edits into the table, out to a file and back, while ScriptedMessages collects what the
 * user would be told. The rule throughout is all or nothing: refused input or a damaged file
 * leaves the rows of the list as they were.
 */
#include "framework/controls/widgets/QzEdits.h"
#include "framework/data/QzMemTable.h"
#include "framework/forms/QzCodeBar.h"
#include "framework/forms/QzCodeBarList.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/Money.h"

#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

QStringList column(TQzMemTable &t, const char *field)
{
    QStringList values;
    // Rewinds first and stops behind the last record, so a caller that wants a field of the first
    // row must call First again.
    t.First();
    while (!t.Eof()) {
        values << t.FieldByName(QString::fromLatin1(field))->AsString();
        t.Next();
    }
    return values;
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // QVERIFY leaves the function with a plain return, so this helper has to stay void.
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The file is closed when f goes out of scope, so the bytes are written out before the caller
    // reads them.
    f.write(bytes);
}

} // namespace

class TestCodeBar : public QObject {
    Q_OBJECT
private slots:
    void fixedCodes_data();
    void fixedCodes();
    void serialCodes_data();
    void serialCodes();
    void formRefusesBadStart();
    void saveThenReadReplacesList();
    void damagedFileKeepsList_data();
    void damagedFileKeepsList();
    void formLayout();
};

void TestCodeBar::fixedCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("price");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("three copies") << "6901234" << 3 << "10.30" << 3 << true;
    // Nothing to add is not a refusal: a count of 0 or an empty code gives true, no reason and no
    // rows.
    QTest::newRow("count 0 adds nothing") << "6901234" << 0 << "10.30" << 0 << true;
    QTest::newRow("empty code adds nothing") << "" << 3 << "10.30" << 0 << true;
    QTest::newRow("no price") << "6901234" << 1 << "" << 1 << true;
    QTest::newRow("price not a number appends nothing") << "6901234" << 2 << "12a" << 0 << false;
}

void TestCodeBar::fixedCodes()
{
    QFETCH(QString, code);
    QFETCH(int, count);
    QFETCH(QString, price);
    QFETCH(int, rows);
    QFETCH(bool, accepted);
    CodeBarList list;
    QString why;
    QCOMPARE(list.addFixed(code, count, QStringLiteral("机油滤清器"), price, &why), accepted);
    QCOMPARE(list.table().RecordCount(), rows);
    // A reason is given exactly when the call is refused.
    QCOMPARE(why.isEmpty(), accepted);
    if (rows > 0 && !price.isEmpty()) {
        list.table().First();
        // Money is compared without tolerance: 5.10 + 5.20 must equal the stored 10.30 exactly.
        QCOMPARE(list.table().FieldByName("saleprice")->AsCurrency(), Money::parse("5.10").value() + Money::parse("5.20").value());
        QCOMPARE(list.table().FieldByName("itemname")->AsString(), QStringLiteral("机油滤清器"));
    }
}

void TestCodeBar::serialCodes_data()
{
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("codes");
    // The start is read as a number and not as text, so zeros that carry no value are lost: 0099
    // begins at 99, and 1.50 further down at 1.5.
    QTest::newRow("leading zeros dropped") << "0099" << 3 << QStringList{"99", "100", "101"};
    // Values of 18 digits are more than a double can hold exactly, so arithmetic in floating point
    // would spoil the last digits here.
    QTest::newRow("18 digits exactly") << "123456789012345678" << 2
                                       << QStringList{"123456789012345678", "123456789012345679"};
    // A zero and seventeen nines: adding 1 carries through all the digits and yields a code of 18.
    QTest::newRow("18 digits carry") << "099999999999999999" << 2
                                     << QStringList{"99999999999999999", "100000000000000000"};
    QTest::newRow("fraction") << "1.50" << 2 << QStringList{"1.5", "2.5"};
    QTest::newRow("through zero") << "-1" << 3 << QStringList{"-1", "0", "1"};
    QTest::newRow("not a number") << "12a" << 3 << QStringList{};
    QTest::newRow("exponent") << "1e3" << 1 << QStringList{};
    // The first code would still fit, but the second has 19 digits. The whole run is refused, so
    // not even the first is added.
    QTest::newRow("past the field") << "999999999999999999" << 2 << QStringList{};
}

void TestCodeBar::serialCodes()
{
    QFETCH(QString, start);
    QFETCH(int, count);
    QFETCH(QStringList, codes);
    CodeBarList list;
    // A row already present shows both outcomes: new codes go behind it, and a refusal leaves it
    // alone.
    list.addFixed(QStringLiteral("KEEP"), 1, QString(), QString());
    QString why;
    // An empty list of codes in the data stands for a refusal.
    QCOMPARE(list.addSerial(start, count, &why), !codes.isEmpty());
    QCOMPARE(why.isEmpty(), !codes.isEmpty());
    QCOMPARE(column(list.table(), "itemcode"), QStringList{"KEEP"} + codes);
}

void TestCodeBar::formRefusesBadStart()
{
    ScriptedMessages messages;
    TFrmCodeBar form;
    form.EdtStart()->setText(QStringLiteral("12a"));
    form.SpnSerialCount()->setValue(3);
    form.GenerateSerial();
    QCOMPARE(form.list().table().RecordCount(), 0);
    QCOMPARE(messages.requests().size(), 1);
    // The message must quote the text that was refused.
    QVERIFY(messages.last().text.contains(QStringLiteral("12a")));

    form.EdtCode()->setText(QStringLiteral("690"));
    form.EdtPrice()->setText(QStringLiteral("abc"));
    form.GenerateFixed();
    QCOMPARE(form.list().table().RecordCount(), 0);
    // The count includes the message of the first half, so the bad price adds exactly one.
    QCOMPARE(messages.requests().size(), 2);
}

void TestCodeBar::saveThenReadReplacesList()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.Bar"));
    ScriptedMessages messages;
    TFrmCodeBar form;
    form.EdtCode()->setText(QStringLiteral("6901234567890"));
    form.SpnCount()->setValue(2);
    // Comma and quotation mark are both syntax in the saved file, so this name comes back whole
    // only if they are escaped.
    form.EdtName()->setText(QStringLiteral("机油滤清器,\"原厂\""));
    form.EdtPrice()->setText(QStringLiteral("10.30"));
    form.GenerateFixed();
    form.EdtStart()->setText(QStringLiteral("0099"));
    form.SpnSerialCount()->setValue(2);
    form.GenerateSerial();
    form.SaveList(file);
    QVERIFY(messages.requests().isEmpty());

    form.list().clear();
    // Other rows are put in before reading, so that a reader which appended to the list would be
    // caught.
    form.list().addFixed(QStringLiteral("OTHER"), 3, QString(), QString());
    form.ReadList(file);
    QVERIFY2(messages.requests().isEmpty(), qPrintable(messages.texts().join('\n')));
    TQzMemTable &t = form.list().table();
    QCOMPARE(column(t, "itemcode"), (QStringList{"6901234567890", "6901234567890", "99", "100"}));
    QCOMPARE(column(t, "itemname"), (QStringList{"机油滤清器,\"原厂\"", "机油滤清器,\"原厂\"", "", ""}));
    t.First();
    QCOMPARE(t.FieldByName("saleprice")->AsCurrency(), Money::parse("5.10").value() + Money::parse("5.20").value());
    // The remark was never set, and it must come back as null rather than as an empty string.
    QVERIFY(t.FieldByName("remark")->IsNull());
}

void TestCodeBar::damagedFileKeepsList_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray header = "\"itemcode\",\"itemname\",\"saleprice\",\"remark\",\r\n";
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("foreign csv") << QByteArray("\"Code\",\"Name\",\r\n\"1\",\"a\"\r\n");
    // The first record is good and the second is not, so a reader that filled the list while
    // parsing would already have changed it.
    QTest::newRow("price not a number") << header + "\"1\",\"a\",\"1.50\",\r\n\"2\",\"b\",\"abc\",\"\"\r\n";
    // The length is given because the data begins with a zero byte, where a plain C string would
    // end: four bytes, a space and seven letters make 12.
    QTest::newRow("binary") << QByteArray("\x00\x01\xff\xfe garbage", 12);
    // This file brings a table definition of its own with a single field X. Reading it must not
    // change the structure of the list, hence the check for four fields in damagedFileKeepsList.
    QTest::newRow("foreign definition") << QByteArray("\"@@FILE VERSION@@\",\"200\"\r\n\"@@TABLEDEF START@@\"\r\n"
                                                      "\"X=Integer,0,\"\"X\"\",\"\"\"\",10\"\r\n\"@@TABLEDEF END@@\"\r\n"
                                                      "\"X\",\r\n\"5\"\r\n");
}

void TestCodeBar::damagedFileKeepsList()
{
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bad.Bar"));
    writeFile(file, bytes);
    ScriptedMessages messages;
    TFrmCodeBar form;
    form.list().addFixed(QStringLiteral("KEEP"), 2, QStringLiteral("名"), QStringLiteral("1.25"));
    form.ReadList(file);
    QCOMPARE(messages.requests().size(), 1);
    QCOMPARE(column(form.list().table(), "itemcode"), (QStringList{"KEEP", "KEEP"}));
    QCOMPARE(form.list().table().FieldCount(), 4);
}

void TestCodeBar::formLayout()
{
    TFrmCodeBar form;
    QCOMPARE(form.windowTitle(), QStringLiteral("条形码设置器"));
    QCOMPARE(form.size(), QSize(806, 529));
    QCOMPARE(form.SpnCount()->value(), 1);
    QCOMPARE(form.EdtStart()->maxLength(), 18);
    QStringList captions;
    for (const char *name : {"BtnClear", "BtnSave", "BtnRead", "BtnPrint", "BtnExit"})
        captions << form.findChild<QWidget *>(QString::fromLatin1(name))->property("text").toString();
    QCOMPARE(captions, (QStringList{"清空", "保存", "读出", "打印", "退出"}));
}

QTEST_MAIN(TestCodeBar)
#include "tst_codebar.moc"
