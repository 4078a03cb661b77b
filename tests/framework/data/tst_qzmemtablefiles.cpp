/*
 * Saves in-memory tables as CSV and binary data, loads them back, and checks the exact output, the
 * restored contents and the state a table is left in when a save or load fails. Typically a test
 * builds a table, passes it through a save helper into a byte array, may damage those bytes, feeds
 * them to a load helper and compares text dumps of both tables. The helpers work on memory
 * buffers; tests that need real files put them in a temporary directory. Tests build their own
 * tables, but the default format settings are shared by the process, so the test that changes them
 * puts them back.
 */
#include "framework/data/QzMemTable.h"
#include "platform/MessageService.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

using namespace qz;

namespace {

// Name (text 10, label 名称, required), Price (float), Day (date), Note (memo).
std::unique_ptr<TQzMemTable> makeTable()
{
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 10, true);
    t->FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftFloat);
    t->FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDate);
    t->FieldDefs().Add(QStringLiteral("Note"), TFieldType::ftMemo);
    // The field objects exist only after this call, so the FieldByName lines have to come after
    // it. The properties set there differ from what a plain field gets (its own name as label, an
    // empty mask, width 10 for Day), so a definition that loses one of them shows up in a
    // comparison.
    t->CreateTable();
    t->FieldByName("Name")->setDisplayLabel(QStringLiteral("名称"));
    t->FieldByName("Name")->setEditMask(QStringLiteral("!>aaa"));
    t->FieldByName("Price")->setReadOnly(true);
    t->FieldByName("Price")->setDisplayWidth(8);
    // The index is defined here but not made current, so records stay in the order they were added
    // until a test calls setIndexName. Being unique, it allows no two records with the same Name.
    t->IndexDefs().Add(QStringLiteral("ByName"), QStringLiteral("Name"),
                       TIndexOptions(TIndexOption::ixDescending) | TIndexOption::ixUnique);
    t->Open();
    return t;
}

// Appends one record and posts it. An invalid QVariant leaves its field null, which Name does not
// allow while it is required. Callers clear the read-only flag of Price before coming here.
void addRow(TQzMemTable &t, const QVariant &name, const QVariant &price, const QVariant &day, const QVariant &note)
{
    t.Append();
    t.FieldByName("Name")->setAsVariant(name);
    t.FieldByName("Price")->setAsVariant(price); // read-only: a load would lift it; set it as a copy does
    t.FieldByName("Day")->setAsVariant(day);
    t.FieldByName("Note")->setAsVariant(note);
    t.Post();
}

// Three records picked for their awkward values: quote, comma, line break and percent sign in the
// first, nulls in the second, non-Latin text, a negative fraction and a NUL character in the
// third. Tests rely on this order and on the dates, so a change here reaches many expected
// results.
std::unique_ptr<TQzMemTable> sampleTable()
{
    auto t = makeTable();
    t->FieldByName("Price")->setReadOnly(false);
    addRow(*t, QStringLiteral("a\"b,c"), 1.5, QDate(2024, 2, 29), QStringLiteral("line1\r\nline2 100%"));
    // QString("") is empty but not null, so it satisfies the required Name while the other three
    // fields stay null. This record is what tells empty text and null apart in the round trips.
    addRow(*t, QString(""), QVariant(), QVariant(), QVariant());
    addRow(*t, QStringLiteral("零件"), -0.25, QDate(1999, 12, 31), QString(QChar(0)) + QStringLiteral("x"));
    t->FieldByName("Price")->setReadOnly(true);
    return t;
}

QByteArray csvOf(TQzMemTable &t, TQzMemTableSaveFlags flags)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToCSVStream(&b, flags);
    // The returned QByteArray shares the buffer's data by reference count, so it stays valid after
    // the local QBuffer is gone.
    return b.data();
}

QByteArray binaryOf(TQzMemTable &t, TQzMemTableSaveFlags flags)
{
    QBuffer b;
    b.open(QIODevice::WriteOnly);
    t.SaveToBinaryStream(&b, flags);
    return b.data();
}

void loadCsv(TQzMemTable &t, const QByteArray &bytes)
{
    QBuffer b;
    // QBuffer ignores setData while it is open, so the bytes have to go in before open.
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    t.LoadFromCSVStream(&b);
}

void loadBinary(TQzMemTable &t, const QByteArray &bytes)
{
    QBuffer b;
    b.setData(bytes);
    b.open(QIODevice::ReadOnly);
    t.LoadFromBinaryStream(&b);
}

// Gives one string per record with the fields joined by a bar; the second sample record becomes
// "|<null>|<null>|<null>", so an empty text and a null look different. The walk follows the
// current index and filter and leaves the cursor at the end, so a test that checks the position
// must do it before calling this.
QStringList dump(TDataSet &t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next()) {
        QStringList row;
        for (TField *f : t.Fields())
            row << (f->IsNull() ? QStringLiteral("<null>") : f->AsString());
        out << row.join(QLatin1Char('|'));
    }
    return out;
}

// Returns the message of an EDatabaseError, or an empty string when nothing was thrown. Exceptions
// of other types pass through and fail the test.
QString errorOf(const std::function<void()> &fn)
{
    try {
        fn();
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

// Tagged-value bytes for the golden binary file.
struct Bytes {
    // The methods append to this array and return the object, so an expected file can be written
    // as one chain.
    QByteArray b;
    // Appending a C string stops at its first zero byte, so zero bytes have to be added with
    // tag(0).
    Bytes &raw(const char *s) { b += s; return *this; }
    Bytes &tag(int t) { b += char(t); return *this; }
    // Writes a 6, a single length byte and the text: str("A") gives 06 01 41. The length has to
    // fit in that one byte, so this form suits short texts only.
    Bytes &str(const QByteArray &s) { b += char(6); b += char(s.size()); b += s; return *this; }
    // Writes a 2 and then the value in one byte, so i8(7) gives 02 07.
    Bytes &i8(int v) { b += char(2); b += char(v); return *this; }
};

} // namespace

// Qt Test runs each private slot as a test, except that a slot ending in _data only fills the rows
// its partner is run with, once per row. There is no init or cleanup slot, so a test can count on
// nothing left by another.
class TestQzMemTableFiles : public QObject {
    Q_OBJECT
private slots:
    void escapes_data();
    void escapes();
    void blobText_data();
    void blobText();
    void csvGoldenData();
    void csvGoldenDefinitions();
    void csvRoundTripWithDefinitions();
    void csvLoadAppends();
    void csvNullAndEmptyText();
    void csvBlobsAndSkipRest();
    void csvFixedFormatWhateverTheSettings();
    void csvUnknownType();
    void fieldSelectionFlags_data();
    void fieldSelectionFlags();
    void saveFilteredAndLocalFormat();
    void binaryGolden();
    void binaryRoundTrip();
    void binaryUnknownType();
    void recordAndFieldHooks();
    void compressionHooks_data();
    void compressionHooks();
    void persistentFile();
    void persistentFileThatCannotBeWritten();
    void failedSaveKeepsOldFile();
    void damagedInputLeavesTableUsable_data();
    void damagedInputLeavesTableUsable();
    void damagedDataLeavesPositionAlone_data();
    void damagedDataLeavesPositionAlone();
    void failedLoadKeepsTheOldTable_data();
    void failedLoadKeepsTheOldTable();
};

void TestQzMemTableFiles::escapes_data()
{
    QTest::addColumn<QString>("plain");
    QTest::addColumn<QString>("escaped");
    QTest::newRow("unchanged") << "abc 零件" << "abc 零件";
    QTest::newRow("percent") << "100%" << "100%%";
    // Carriage return and line feed get separate marks, so a text with a break in it still takes
    // up one line of the file and comes back with the same kind of break.
    QTest::newRow("line break") << "a\r\nb" << "a%c%nb";
    // A string built from QChar(0) holds one character; it is not an empty string.
    QTest::newRow("nul") << QString(QChar(0)) << "%0";
    // Text that already looks like an escape must have its percent sign doubled, or unescaping
    // would turn it into a line feed.
    QTest::newRow("escape-looking text") << "%n" << "%%n";
}

void TestQzMemTableFiles::escapes()
{
    QFETCH(QString, plain);
    QFETCH(QString, escaped);
    QCOMPARE(EscapeCSVText(plain), escaped);
    QCOMPARE(UnescapeCSVText(escaped), plain);
}

void TestQzMemTableFiles::blobText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty") << QByteArray();
    // Lengths 1 to 7 cover every remainder of a division by three, where the encoding has to deal
    // with an incomplete last group. The byte values run 255, 218, 181 and so on down to 33.
    for (int n = 1; n <= 7; ++n) {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b += char(0xFF - i * 37);
        QTest::newRow(qPrintable(QStringLiteral("%1 bytes").arg(n))) << b;
    }
    QByteArray all;
    for (int i = 0; i < 256; ++i)
        all += char(i);
    QTest::newRow("every byte") << all;
}

void TestQzMemTableFiles::blobText()
{
    QFETCH(QByteArray, bytes);
    QString text = EncodeBlobText(bytes);
    // Three bytes become four characters, and a shorter last group is rounded up without padding:
    // 1 byte gives 6 / 3 = 2 characters, 2 bytes give 10 / 3 = 3, 3 bytes give 14 / 3 = 4, and no
    // bytes give none.
    QCOMPARE(text.size(), (bytes.size() * 4 + 2) / 3);
    // The range 32 to 95 has 64 characters, six bits each, and holds no control characters, so
    // encoded blobs never contain a line break.
    for (QChar c : text)
        QVERIFY(c.unicode() >= 32 && c.unicode() <= 95);
    QCOMPARE(DecodeBlobText(text), bytes);
}

void TestQzMemTableFiles::csvGoldenData()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 10);
    t.FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftFloat);
    t.CreateTable();
    t.FieldByName("Name")->setDisplayLabel(QStringLiteral("名称"));
    t.Open();
    t.AppendRecord({QStringLiteral("a\"b"), 1.5});
    t.AppendRecord({QStringLiteral("x"), QVariant()});
    // The header carries display labels, not field names, so Name appears as 名称. A quote inside a
    // value is doubled, and a null is written without any quotes, which is how a load can tell it
    // from an empty text.
    QCOMPARE(csvOf(t, mtfSaveData), QStringLiteral("\"名称\",\"Price\",\r\n"
                                                   "\"a\"\"b\",\"1.5\",\r\n"
                                                   "\"x\",\r\n").toUtf8());
}

void TestQzMemTableFiles::csvGoldenDefinitions()
{
    auto t = makeTable();
    t->FieldByName("Price")->setReadOnly(false);
    addRow(*t, QStringLiteral("A"), 2, QDate(2024, 3, 1), QVariant());
    t->FieldByName("Price")->setReadOnly(true);
    // A definition line is a single quoted CSV value, so the quotes around label and mask inside
    // it are doubled. After the type come size, label, mask, display width and then flags such as
    // REQ or RO. Note appears in neither the definitions nor the header, because blobs are not
    // selected and mtfSkipRest drops what is not selected. The date 1 March is written day first,
    // as 01/03/2024.
    const QByteArray expected = QStringLiteral(
        "\"@@FILE VERSION@@\",\"200\"\r\n"
        "\"@@TABLEDEF START@@\"\r\n"
        "\"Name=String,10,\"\"名称\"\",\"\"!>aaa\"\",10,REQ\"\r\n"
        "\"Price=Float,0,\"\"Price\"\",\"\"\"\",8,RO\"\r\n"
        "\"Day=Date,0,\"\"Day\"\",\"\"\"\",10\"\r\n"
        "\"@@INDEXDEF START@@\"\r\n"
        "\"ByName=\"\"Name\"\",\"\"ByName\"\",DESC,UNIQ\"\r\n"
        "\"@@INDEXDEF END@@\"\r\n"
        "\"@@TABLEDEF END@@\"\r\n"
        "\"名称\",\"Price\",\"Day\",\r\n"
        "\"A\",\"2\",\"01/03/2024\"\r\n").toUtf8();
    QCOMPARE(csvOf(*t, TQzMemTableSaveFlags(mtfSaveData | mtfSaveDef | mtfSaveIndexDef | mtfSkipRest)), expected);
}

void TestQzMemTableFiles::csvRoundTripWithDefinitions()
{
    auto t = sampleTable();
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveBlobs | mtfSaveDef | mtfSaveIndexDef);
    QByteArray bytes = csvOf(*t, flags);
    TQzMemTable back; // closed, no fields
    loadCsv(back, bytes);
    QVERIFY(back.Active());
    // The table had no fields before the load, so its structure can only have come from the
    // definitions in the file. Both dumps run in insertion order, as no index is current yet.
    QCOMPARE(dump(back), dump(*t));
    TField *name = back.FieldByName("Name");
    QCOMPARE(name->DisplayLabel(), QStringLiteral("名称"));
    QCOMPARE(name->EditMask(), QStringLiteral("!>aaa"));
    QVERIFY(name->Required());
    QCOMPARE(name->Size(), 10);
    QVERIFY(back.FieldByName("Price")->ReadOnly());
    QCOMPARE(back.FieldByName("Price")->DisplayWidth(), 8);
    QCOMPARE(back.IndexDefs().Count(), 1);
    QCOMPARE(back.IndexDefs()[0].Name, QStringLiteral("ByName"));
    QCOMPARE(back.IndexDefs()[0].Options, TIndexOptions(TIndexOption::ixDescending) | TIndexOption::ixUnique);
    // Making the loaded index current shows that it works and was not merely listed: in descending
    // order 零件 comes before a"b,c and the empty name, although it was added last.
    back.setIndexName(QStringLiteral("ByName"));
    back.First();
    QCOMPARE(back.FieldByName("Name")->AsString(), QStringLiteral("零件"));
}

void TestQzMemTableFiles::csvLoadAppends()
{
    auto t = sampleTable();
    QByteArray bytes = csvOf(*t, TQzMemTableSaveFlags(mtfSaveData | mtfSaveBlobs));
    auto other = makeTable();
    other->FieldByName("Price")->setReadOnly(false);
    addRow(*other, QStringLiteral("first"), 9, QVariant(), QVariant());
    other->FieldByName("Price")->setReadOnly(true);
    loadCsv(*other, bytes); // the header line is not read as a record
    // Without definitions in the file the table keeps its structure and its own record, and the
    // three loaded records follow it: 1 + 3 = 4. That is why the next check skips the first line
    // of the dump.
    QCOMPARE(other->RecordCount(), 4);
    QCOMPARE(dump(*other).mid(1), dump(*t));
    QCOMPARE(dump(*other).first(), QStringLiteral("first|9|<null>|<null>"));
}

void TestQzMemTableFiles::csvNullAndEmptyText()
{
    auto t = makeTable();
    // A required field refuses the null: the load stops with the error.
    QCOMPARE(errorOf([&] { loadCsv(*t, "\"h\",\r\n,\"1\",\r\n"); }), QStringLiteral("Field '名称' must have a value"));
    // The record that failed is not left behind, not even partly filled.
    QCOMPARE(t->RecordCount(), 0);
    t->FieldByName("Name")->setRequired(false);
    // The header has one label for a table of four fields and the load still works, so the values
    // are matched by position and not by the header. The first record starts with a bare comma,
    // the second with a quoted empty text.
    loadCsv(*t, "\"h\",\r\n,\"1\",\r\n\"\",,\r\n");
    t->First();
    QVERIFY(t->FieldByName("Name")->IsNull()); // a bare comma
    t->Next();
    QVERIFY(!t->FieldByName("Name")->IsNull()); // a quoted empty value
    QCOMPARE(t->FieldByName("Name")->AsString(), QString());
    QVERIFY(t->FieldByName("Price")->IsNull());
}

void TestQzMemTableFiles::csvBlobsAndSkipRest()
{
    auto t = sampleTable();
    const QByteArray without = csvOf(*t, mtfSaveData);
    const QByteArray skipped = csvOf(*t, TQzMemTableSaveFlags(mtfSaveData | mtfSkipRest));
    // A field that is not selected keeps its place in the header but loses its contents; with
    // mtfSkipRest the column disappears altogether.
    QVERIFY(!without.contains("line1"));
    QVERIFY(without.startsWith("\"名称\",\"Price\",\"Day\",\"Note\","));
    QVERIFY(skipped.startsWith("\"名称\",\"Price\",\"Day\",\r\n"));
    // Later fields keep their own columns in both forms.
    for (const QByteArray &bytes : {without, skipped}) {
        auto back = makeTable();
        loadCsv(*back, bytes);
        QCOMPARE(back->RecordCount(), 3);
        // No index is current, so the last record is the last one loaded, the one dated 31
        // December 1999.
        back->Last();
        QCOMPARE(back->FieldByName("Day")->AsDateTime().date(), QDate(1999, 12, 31));
        QVERIFY(back->FieldByName("Note")->IsNull());
    }
}

void TestQzMemTableFiles::csvFixedFormatWhateverTheSettings()
{
    auto t = sampleTable();
    // This is a copy of the settings, taken before the separators are swapped. The new ones clash
    // with the file's own form: the decimal separator becomes the comma that divides CSV values,
    // and the point in 1.5 becomes a thousand separator.
    TFormatSettings saved = defaultFormatSettings();
    defaultFormatSettings().shortDateFormat = QStringLiteral("MM.dd.yy");
    defaultFormatSettings().decimalSeparator = QLatin1Char(',');
    defaultFormatSettings().thousandSeparator = QLatin1Char('.');
    QByteArray bytes = csvOf(*t, mtfSaveData);
    auto back = makeTable();
    loadCsv(*back, bytes);
    // The settings go back before the first check, because a failing QVERIFY or QCOMPARE returns
    // from the function at once and would leave them changed for the tests that follow.
    defaultFormatSettings() = saved;
    QVERIFY(bytes.contains("\"29/02/2024\""));
    QVERIFY(bytes.contains("\"-0.25\""));
    back->First();
    QCOMPARE(back->FieldByName("Day")->AsDateTime().date(), QDate(2024, 2, 29));
    // makeTable leaves Price read-only, so this also shows that a load can fill a read-only field.
    QCOMPARE(back->FieldByName("Price")->AsFloat(), 1.5);
}

void TestQzMemTableFiles::csvUnknownType()
{
    TQzMemTable t;
    const QByteArray bytes = "\"@@TABLEDEF START@@\"\r\n\"A=Cursor,0,\"\"A\"\",\"\"\"\",10\"\r\n\"@@TABLEDEF END@@\"\r\n";
    QCOMPARE(errorOf([&] { loadCsv(t, bytes); }),
             QStringLiteral("Unknown field type (Cursor) in CSV file. (A=Cursor,0,\"A\",\"\",10)"));
    // Type names are matched by case: "String" is known, "string" is not. The replacement works on
    // a copy, and the message quotes the definition line with its doubled quotes already undone.
    QCOMPARE(errorOf([&] { loadCsv(t, QByteArray(bytes).replace("Cursor", "string")); }),
             QStringLiteral("Unknown field type (string) in CSV file. (A=string,0,\"A\",\"\",10)"));
}

void TestQzMemTableFiles::fieldSelectionFlags_data()
{
    // A table of a visible data field, an invisible one, a calculated, a
    // lookup and a memo field; the header and record line each flag set writes.
    QTest::addColumn<int>("flags");
    QTest::addColumn<QByteArray>("expected");
    const int skip = mtfSkipRest;
    // Without mtfSkipRest the four unselected fields stay as empty columns, so the record is "A"
    // followed by four commas. With it, only the Code column is left.
    QTest::newRow("data") << int(mtfSaveData) << QByteArray("\"Code\",\"Hidden\",\"Calc\",\"Look\",\"Note\",\r\n"
                                                            "\"A\",,,,\r\n");
    QTest::newRow("data, skip rest") << int(mtfSaveData | skip) << QByteArray("\"Code\",\r\n\"A\"\r\n");
    QTest::newRow("non-visible") << int(mtfSaveData | mtfSaveNonVisible | skip)
                                 << QByteArray("\"Code\",\"Hidden\",\r\n\"A\",\"h\"\r\n");
    // The flags select independently: asking for calculated fields alone leaves out the data
    // fields, Code included.
    QTest::newRow("calculated") << int(mtfSaveCalculated | skip) << QByteArray("\"Calc\",\r\n\"A!\"\r\n");
    QTest::newRow("lookup") << int(mtfSaveLookup | skip) << QByteArray("\"Look\",\r\n\"Apple\"\r\n");
    QTest::newRow("blobs whatever their kind") << int(mtfSaveBlobs | skip) << QByteArray("\"Note\",\r\n\"n%n\"\r\n");
    QTest::newRow("everything")
        << int(mtfSaveData | mtfSaveNonVisible | mtfSaveCalculated | mtfSaveLookup | mtfSaveBlobs)
        << QByteArray("\"Code\",\"Hidden\",\"Calc\",\"Look\",\"Note\",\r\n\"A\",\"h\",\"A!\",\"Apple\",\"n%n\"\r\n");
}

void TestQzMemTableFiles::fieldSelectionFlags()
{
    QFETCH(int, flags);
    QFETCH(QByteArray, expected);
    // Serves as the lookup source, where code A leads to Apple. It is declared before t and
    // therefore destroyed after it, so the lookup field of t never points to a table that is gone.
    TQzMemTable names;
    names.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 5);
    names.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 10);
    names.CreateTable();
    names.Open();
    names.AppendRecord({QStringLiteral("A"), QStringLiteral("Apple")});
    TQzMemTable t;
    const QList<QPair<QString, TFieldType>> data{{QStringLiteral("Code"), TFieldType::ftString},
                                                 {QStringLiteral("Hidden"), TFieldType::ftString},
                                                 {QStringLiteral("Note"), TFieldType::ftMemo}};
    // The fields are created directly here, not through FieldDefs and CreateTable, so that kind,
    // lookup settings and visibility are in place before Open.
    for (const auto &d : data) {
        TField *f = TField::create(d.second, &t);
        f->setFieldName(d.first);
        f->setDataSet(&t);
    }
    TField *calc = TField::create(TFieldType::ftString, &t);
    calc->setFieldName(QStringLiteral("Calc"));
    calc->setFieldKind(TFieldKind::fkCalculated);
    calc->setDataSet(&t);
    // Calc is attached last and then moved: Code, Hidden, Note, Calc becomes Code, Hidden, Calc,
    // Note. Look then goes to index 3, which gives the column order the expected lines use.
    calc->setIndex(2);
    TField *look = TField::create(TFieldType::ftString, &t);
    look->setFieldName(QStringLiteral("Look"));
    look->setFieldKind(TFieldKind::fkLookup);
    look->setKeyFields(QStringLiteral("Code"));
    look->setLookupDataSet(&names);
    look->setLookupKeyFields(QStringLiteral("Code"));
    look->setLookupResultField(QStringLiteral("Name"));
    look->setDataSet(&t);
    look->setIndex(3);
    t.FieldByName("Hidden")->setVisible(false);
    t.OnCalcFields = [](TDataSet *d) { d->FieldByName("Calc")->setAsString(d->FieldByName("Code")->AsString() + "!"); };
    t.Open();
    t.Append();
    t.FieldByName("Code")->setAsString(QStringLiteral("A"));
    t.FieldByName("Hidden")->setAsString(QStringLiteral("h"));
    // The line feed shows up as %n in the expected output, so memo text passes through the same
    // escaping as other text.
    t.FieldByName("Note")->setAsString(QStringLiteral("n\n"));
    t.Post();
    QCOMPARE(csvOf(t, TQzMemTableSaveFlags(flags)), expected);
}

void TestQzMemTableFiles::saveFilteredAndLocalFormat()
{
    auto t = sampleTable();
    // The second sample record is the only one without a Day, so the filter hides one record of
    // three.
    t->OnFilterRecord = [](TDataSet *d, bool &accept) { accept = !d->FieldByName("Day")->IsNull(); };
    t->setFiltered(true);
    t->Last();
    const QString current = t->FieldByName("Name")->AsString();
    const QByteArray filtered = csvOf(*t, mtfSaveData);
    // Despite its name, mtfSaveFiltered writes the records the filter hides as well: the plain
    // save gives a header and two records, this one a header and three.
    const QByteArray all = csvOf(*t, TQzMemTableSaveFlags(mtfSaveData | mtfSaveFiltered));
    QCOMPARE(filtered.count("\r\n"), 3); // header and two records
    QCOMPARE(all.count("\r\n"), 4);
    // The filter and the position come back after the save.
    QVERIFY(t->Filtered());
    QCOMPARE(t->RecordCount(), 2);
    QCOMPARE(t->FieldByName("Name")->AsString(), current);
    // The local format is the process's own; the file form stays fixed otherwise.
    const QByteArray local = csvOf(*t, TQzMemTableSaveFlags(mtfSaveData | mtfSaveInLocalFormat));
    QVERIFY(local.contains("\"2024-02-29\""));
    QVERIFY(filtered.contains("\"29/02/2024\""));
}

void TestQzMemTableFiles::binaryGolden()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 5);
    t.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    t.CreateTable();
    t.Open();
    t.AppendRecord({QStringLiteral("A"), 7});
    t.AppendRecord({QStringLiteral("B"), QVariant()});
    Bytes e;
    // The expected file is spelled out piece by piece, so a layout change made in both saver and
    // loader, which a round trip would not notice, fails here. The version bytes are split between
    // raw and tag because raw cannot write a zero. The records come last: A with 7, then B with a
    // single 13 where the null Qty stands.
    e.raw("TPF0").tag(3).raw("\xC8").tag(0);
    e.tag(1).str("Code").str("String").i8(5).str("Code").str("").i8(5).tag(8).tag(8);
    e.str("Qty").str("Integer").i8(0).str("Qty").str("").i8(11).tag(8).tag(8).tag(0);
    e.tag(1).tag(0);
    e.tag(1).str("A").i8(7).str("B").tag(13).tag(0);
    QCOMPARE(binaryOf(t, TQzMemTableSaveFlags(mtfSaveData | mtfSaveDef)), e.b);
}

void TestQzMemTableFiles::binaryRoundTrip()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Text"), TFieldType::ftString, 400);
    t.FieldDefs().Add(QStringLiteral("Small"), TFieldType::ftSmallint);
    t.FieldDefs().Add(QStringLiteral("Big"), TFieldType::ftLargeint);
    t.FieldDefs().Add(QStringLiteral("Money"), TFieldType::ftCurrency);
    t.FieldDefs().Add(QStringLiteral("When"), TFieldType::ftDateTime);
    t.FieldDefs().Add(QStringLiteral("Flag"), TFieldType::ftBoolean);
    t.FieldDefs().Add(QStringLiteral("Pic"), TFieldType::ftBlob);
    t.CreateTable();
    t.Open();
    QByteArray pic;
    for (int i = 0; i < 256; ++i)
        pic += char(i);
    // Values at the edges: 300 characters are more than a one-byte length can hold, -32768 is the
    // lowest 16-bit integer, and 9007199254740993 is 2^53 + 1, which a double cannot represent, so
    // a detour through floating point would change it. The amount uses four decimals, and the
    // picture holds every byte value, zero included.
    t.AppendRecord({QString(300, QLatin1Char('x')), -32768, Q_INT64_C(9007199254740993),
                    QVariant::fromValue(*Money::parse("-1234.5678")), naiveDateTime(QDate(2024, 1, 2), QTime(3, 4, 5)),
                    true, pic});
    t.AppendRecord({QStringLiteral("车牌 粤A12345"), 32767, QVariant(), QVariant(), QVariant(), false, QVariant()});
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveBlobs | mtfSaveDef);
    TQzMemTable back;
    loadBinary(back, binaryOf(t, flags));
    QCOMPARE(dump(back), dump(t));
    back.First();
    // The blob and the large integer are compared in their own types too, since dump only sees
    // what AsString makes of them.
    QCOMPARE(back.FieldByName("Pic")->AsBytes(), pic);
    QCOMPARE(back.FieldByName("Big")->AsLargeInt(), Q_INT64_C(9007199254740993));
    back.Next();
    QVERIFY(back.FieldByName("Big")->IsNull()); // nulls stay null
    QVERIFY(back.FieldByName("When")->IsNull());
}

void TestQzMemTableFiles::binaryUnknownType()
{
    Bytes e;
    e.raw("TPF0").i8(100).tag(1).str("A").str("Cursor").i8(0).str("A").str("").i8(1).tag(8).tag(8).tag(0);
    e.tag(1).tag(0).tag(1).tag(0);
    TQzMemTable t;
    // The binary error names only the type, where the CSV error also quotes the definition line.
    QCOMPARE(errorOf([&] { loadBinary(t, e.b); }), QStringLiteral("Unknown field type (Cursor)"));
}

void TestQzMemTableFiles::recordAndFieldHooks()
{
    auto t = sampleTable();
    QStringList seen;
    // Rejects the record with the empty name. OnSaveField is not called for a rejected record, so
    // seen ends up with two names.
    t->OnSaveRecord = [](TDataSet *d, bool &accept) { accept = !d->FieldByName("Name")->AsString().isEmpty(); };
    t->OnSaveField = [&](TDataSet *, int no, TField *f) { if (no == 0) seen << f->AsString(); };
    QByteArray bytes = csvOf(*t, mtfSaveData);
    QCOMPARE(seen, (QStringList{"a\"b,c", "零件"}));
    auto back = makeTable();
    // The hook reads Name, so it can run only once the fields of the record are filled. The
    // rejected record's fields are therefore still counted: four from the first record and three
    // from the second make 7, although just one record is kept.
    back->OnLoadRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName("Name")->AsString() != "零件"; };
    int loadedFields = 0;
    back->OnLoadField = [&](TDataSet *, int, TField *) { ++loadedFields; };
    loadCsv(*back, bytes);
    QCOMPARE(back->RecordCount(), 1);
    QCOMPARE(loadedFields, 7); // the last line's trailing null is not read
}

void TestQzMemTableFiles::compressionHooks_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("csv") << false;
    QTest::newRow("binary") << true;
}

void TestQzMemTableFiles::compressionHooks()
{
    QFETCH(bool, binary);
    auto t = sampleTable();
    t->OnCompressSave = [](QIODevice *plain, QIODevice *packed) { packed->write(qCompress(plain->readAll())); };
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveBlobs | mtfSaveDef);
    const QByteArray packed = binary ? binaryOf(*t, flags) : csvOf(*t, flags);
    // Definitions are saved, so plain output would contain TPF0 in binary form or @@ markers in
    // CSV form. Finding neither shows that the hook's output, and not the plain data, reached the
    // stream.
    QVERIFY(!packed.contains("TPF0") && !packed.contains("@@"));
    TQzMemTable back;
    back.OnDecompressLoad = [](QIODevice *packedIn, QIODevice *plain) { plain->write(qUncompress(packedIn->readAll())); };
    if (binary)
        loadBinary(back, packed);
    else
        loadCsv(back, packed);
    QCOMPARE(dump(back), dump(*t));
}

void TestQzMemTableFiles::persistentFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("labels.dat"));
    for (auto format : {TQzMemTablePersistentSaveFormat::mtsfBinary, TQzMemTablePersistentSaveFormat::mtsfCSV}) {
        // The file of the previous format has to go, or the check that it exists after Close would
        // pass without a new save.
        QFile::remove(file);
        auto t = sampleTable();
        t->setPersistentFile(file);
        t->setPersistentSaveFormat(format);
        // The memo texts are part of the rows compared below, so the blobs have to be saved as
        // well.
        t->setPersistentSaveOptions(t->PersistentSaveOptions() | mtfSaveBlobs);
        t->setPersistent(true);
        // The rows are taken before Close, since a closed table reports no records.
        const QStringList rows = dump(*t);
        t->Close(); // saves
        QVERIFY(QFile::exists(file));
        QCOMPARE(t->RecordCount(), 0);
        t->Open(); // loads
        QCOMPARE(t->RecNo(), 1);
        QCOMPARE(dump(*t), rows);
        QVERIFY(t->EnableIndexes());
        QVERIFY(t->Persistent());
    }
}

void TestQzMemTableFiles::persistentFileThatCannotBeWritten()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("no/such/dir/labels.dat"));
    // Records the message requests made while it exists, so the test can count and read them. It
    // is declared before the table and so is still there when the table is destroyed.
    ScriptedMessages msgs;
    auto t = sampleTable();
    t->setPersistentFile(file);
    t->setPersistent(true);
    const QStringList rows = dump(*t);
    // Closing: the caller hears it and the table keeps its records.
    QVERIFY(!errorOf([&] { t->Close(); }).isEmpty());
    QVERIFY(t->Active());
    QCOMPARE(dump(*t), rows);
    QVERIFY(msgs.requests().isEmpty());
    // Going away: nobody is left to hear an error, so the user is told.
    t.reset();
    QCOMPARE(msgs.requests().size(), 1);
    QCOMPARE(msgs.last().kind, MsgKind::Error);
    QVERIFY2(msgs.last().text.contains(file), qPrintable(msgs.last().text));
}

void TestQzMemTableFiles::failedSaveKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.csv"));
    auto t = sampleTable();
    t->SaveToFile(file, mtfSaveData);
    // The lambda is called on the spot, so its QFile is closed before the second save starts.
    const QByteArray before = [&] { QFile f(file); f.open(QIODevice::ReadOnly); return f.readAll(); }();
    // The hook throws as soon as the first field is to be written. The old file must come through
    // byte for byte, so a save may not overwrite it before the new contents are complete.
    t->OnSaveField = [](TDataSet *, int, TField *) { throw EDatabaseError(QStringLiteral("disk full")); };
    QCOMPARE(errorOf([&] { t->SaveToFile(file, mtfSaveData); }), QStringLiteral("disk full"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    QVERIFY(!errorOf([&] { t->SaveToFile(dir.filePath(QStringLiteral("no/such/dir/t.csv"))); }).isEmpty());
    QVERIFY(!errorOf([&] { t->LoadFromFile(dir.filePath(QStringLiteral("missing.csv"))); }).isEmpty());
}

void TestQzMemTableFiles::damagedInputLeavesTableUsable_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("csv") << false;
    QTest::newRow("binary") << true;
}

void TestQzMemTableFiles::damagedInputLeavesTableUsable()
{
    QFETCH(bool, binary);
    auto t = sampleTable();
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveBlobs | mtfSaveDef | mtfSaveIndexDef);
    const QByteArray good = binary ? binaryOf(*t, flags) : csvOf(*t, flags);
    // The fixed seed makes each run damage the same bytes, so a failing round can be repeated.
    QRandomGenerator rng(20240229);
    int failures = 0;
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = good;
        if (round % 2 == 0) {
            // bounded() excludes its limit, so what is left is between 0 bytes and one byte less
            // than the full file.
            bytes.truncate(rng.bounded(bytes.size()));
        } else {
            // Only odd rounds come here, so round % 4 is 1 or 3 and the loop flips 2 or 4 bits,
            // each at a random place.
            for (int k = 0; k < 1 + round % 4; ++k)
                bytes[rng.bounded(bytes.size())] ^= char(1 << rng.bounded(8));
        }
        TQzMemTable target;
        try {
            if (binary)
                loadBinary(target, bytes);
            else
                loadCsv(target, bytes);
        } catch (const EDatabaseError &) {
            ++failures;
        }
        // Nothing is left half-switched: indexes on, not loading, controls on.
        QVERIFY(target.EnableIndexes());
        QVERIFY(!target.IsLoading());
        QVERIFY(!target.ControlsDisabled());
        // If the load left the table open, walking all its records shows that they can still be
        // read.
        if (target.Active()) {
            QCOMPARE(target.State(), TDataSetState::dsBrowse);
            dump(target);
        }
    }
    // Guards the test itself: if no round had failed, the error path would not have been tried at
    // all.
    QVERIFY(failures > 0);
}

void TestQzMemTableFiles::damagedDataLeavesPositionAlone_data()
{
    QTest::addColumn<bool>("binary");
    QTest::newRow("csv") << false;
    QTest::newRow("binary") << true;
}

void TestQzMemTableFiles::damagedDataLeavesPositionAlone()
{
    // Records without a definition block are appended to a table that has a
    // current record and an index: whatever a damaged copy does, the table
    // ends on the same record with its index in order, and a failed load
    // leaves no record of its own behind.
    QFETCH(bool, binary);
    auto source = sampleTable();
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveBlobs);
    const QByteArray good = binary ? binaryOf(*source, flags) : csvOf(*source, flags);
    QRandomGenerator rng(1103);
    for (int round = 0; round < 300; ++round) {
        QByteArray bytes = good;
        if (round % 3 == 0)
            bytes.truncate(rng.bounded(bytes.size()));
        else
            bytes[rng.bounded(bytes.size())] ^= char(1 << rng.bounded(8));
        auto target = makeTable();
        // A damaged copy may yield a null name, which is allowed here so that such a load can go
        // on. Price is made writable for addRow.
        target->FieldByName("Name")->setRequired(false);
        target->FieldByName("Price")->setReadOnly(false);
        for (const char *n : {"k1", "k2", "k3"})
            addRow(*target, QString::fromLatin1(n), 1, QVariant(), QVariant());
        // The descending order is k3, k2, k1, so First and Next land on k2, which has a neighbour
        // on either side. A cursor moved by the load would show another name.
        target->setIndexName(QStringLiteral("ByName"));
        target->First();
        target->Next();
        QCOMPARE(target->FieldByName("Name")->AsString(), QStringLiteral("k2"));
        bool failed = false;
        try {
            if (binary)
                loadBinary(*target, bytes);
            else
                loadCsv(*target, bytes);
        } catch (const EDatabaseError &) {
            failed = true;
        }
        // Checked before the walk below, which moves the cursor.
        QCOMPARE(target->FieldByName("Name")->AsString(), QStringLiteral("k2"));
        QVERIFY(target->EnableIndexes());
        QVERIFY(!target->IsLoading());
        QVERIFY(!target->ControlsDisabled());
        QCOMPARE(target->State(), TDataSetState::dsBrowse);
        QVERIFY(target->RecordCount() >= 3);
        // The descending index holds every record read, in order.
        QStringList names;
        for (target->First(); !target->Eof(); target->Next())
            names << target->FieldByName("Name")->AsString();
        QCOMPARE(names.size(), target->RecordCount());
        QVERIFY(std::is_sorted(names.begin(), names.end(), std::greater<QString>()));
        // A load that fails loads nothing.
        if (failed)
            QCOMPARE(names, (QStringList{"k3", "k2", "k1"}));
    }
}

void TestQzMemTableFiles::failedLoadKeepsTheOldTable_data()
{
    QTest::addColumn<bool>("binary");
    QTest::addColumn<QString>("damage");
    QTest::newRow("csv, bad value after the definitions") << false << "value";
    QTest::newRow("csv, duplicate keys") << false << "duplicate";
    QTest::newRow("csv, unknown index field") << false << "index";
    QTest::newRow("binary, bad value after the definitions") << true << "value";
    QTest::newRow("binary, duplicate keys") << true << "duplicate";
    QTest::newRow("binary, unknown index field") << true << "index";
    QTest::newRow("binary, cut short") << true << "cut";
}

void TestQzMemTableFiles::failedLoadKeepsTheOldTable()
{
    // A file with its own definitions replaces the table's structure; when it
    // fails half-way the table is as it was: fields, records, indexes, position.
    QFETCH(bool, binary);
    QFETCH(QString, damage);
    TQzMemTable other;
    other.FieldDefs().Add(QStringLiteral("Key"), TFieldType::ftString, 5);
    other.FieldDefs().Add(QStringLiteral("Day"), TFieldType::ftDate);
    other.CreateTable();
    other.Open();
    other.AppendRecord({QStringLiteral("x"), QDate(2024, 1, 1)});
    other.AppendRecord({QStringLiteral("y"), QDate(2024, 1, 2)});
    // The second x is harmless in this table, because its index is defined but never used. It
    // collides only when the loading table builds the unique index.
    if (damage == QLatin1String("duplicate"))
        other.AppendRecord({QStringLiteral("x"), QDate(2024, 1, 3)});
    // Written with the file, never built here.
    other.IndexDefs().Add(QStringLiteral("ByKey"), damage == QLatin1String("index") ? QStringLiteral("Nope")
                                                                                  : QStringLiteral("Key"),
                          TIndexOption::ixUnique);
    const TQzMemTableSaveFlags flags(mtfSaveData | mtfSaveDef | mtfSaveIndexDef);
    QByteArray bytes = binary ? binaryOf(other, flags) : csvOf(other, flags);
    // Both forms break a value after the definitions have been read. In the CSV it is the date of
    // the second record, changed to 31 February, so one record has already been read when the
    // error comes.
    if (damage == QLatin1String("value")) {
        if (binary)
            bytes.replace(QByteArray("\x01x\x05", 3), QByteArray("\x01x\x06", 3)); // a text where a date belongs
        else
            bytes.replace("\"02/01/2024\"", "\"31/02/2024\"");
    }
    if (damage == QLatin1String("cut"))
        bytes.chop(3);

    auto t = sampleTable();
    t->setIndexName(QStringLiteral("ByName"));
    // Puts the cursor on the record with the empty name, which comes last in descending order. The
    // dump that follows also ends on the last record, so this is still the current one when the
    // load starts.
    t->Locate(QStringLiteral("Name"), QString(""));
    const QStringList before = dump(*t);
    QString error = errorOf([&] {
        if (binary)
            loadBinary(*t, bytes);
        else
            loadCsv(*t, bytes);
    });
    QVERIFY(!error.isEmpty());
    if (damage == QLatin1String("duplicate"))
        QCOMPARE(error, QStringLiteral("Duplicate index value. Operation aborted."));
    QVERIFY(t->Active());
    QCOMPARE(t->FieldCount(), 4);
    QCOMPARE(t->FieldByName("Name")->DisplayLabel(), QStringLiteral("名称"));
    QVERIFY(t->FieldByName("Price")->ReadOnly());
    QCOMPARE(t->IndexName(), QStringLiteral("ByName"));
    QCOMPARE(t->IndexDefs().Count(), 1);
    // Read before the second dump, since the walk would move the cursor and hide a lost position.
    QCOMPARE(t->FieldByName("Name")->AsString(), QString()); // the same record
    QVERIFY(!t->FieldByName("Name")->IsNull());
    QCOMPARE(dump(*t), before);
    // And it works on: a good file with definitions replaces it.
    other.IndexDefs()[0].Fields = QStringLiteral("Key");
    if (damage == QLatin1String("duplicate")) {
        // No index is current in this table, so the last record is the second x that was added for
        // the collision.
        other.Last();
        other.Delete();
    }
    const int expectedRecords = other.RecordCount();
    if (binary)
        loadBinary(*t, binaryOf(other, flags));
    else
        loadCsv(*t, csvOf(other, flags));
    QCOMPARE(t->FieldCount(), 2);
    QCOMPARE(t->RecordCount(), expectedRecords);
    QCOMPARE(t->IndexDefs().Count(), 1);
    QCOMPARE(t->IndexName(), QString()); // the old current index is not among the new ones
    // The index from the file is usable once it is made current. It ascends, so x comes before y.
    t->setIndexName(QStringLiteral("ByKey"));
    t->First();
    QCOMPARE(t->FieldByName("Key")->AsString(), QStringLiteral("x"));
}

// These tests need no window system, so a main function without a GUI application is enough. The
// moc output is included after it because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(TestQzMemTableFiles)
#include "tst_qzmemtablefiles.moc"
