/*
 * Exercises the in-memory table through its dataset interface: structure, posting, blobs,
 * bookmarks, indexes, searching, master/detail links, and several tables attached to one record
 * store. Most tests get a filled table from makeTable, act on it, then compare the rows that
 * column lists or the message that errorOf catches. Records live in a store with reusable
 * identifiers, while each table keeps its own cursor and its own index orders over them; many
 * cases check that these stay in step after failed posts, deletes, emptying or closing. The
 * default locale is the one process-wide setting changed here, and it is put back at once.
 */
#include "framework/data/QzMemTable.h"
#include "framework/data/QzIndex.h"
#include "framework/data/QzMemTablePrivate.h"

#include <QtTest>
#include <algorithm>

using namespace qz;

namespace qz {
// Looks at the record store the tables share.
struct TQzMemTableInspector {
    // Hands out the live store by reference, so a test can read its counters and also change them,
    // as failedPostLeavesNothing does to use up the identifiers.
    static TQZRecordStore &store(TQZCustomMemTable &t) { return *t.m_store; }
};
} // namespace qz

namespace {

// A table of Code (text 10), Name (text 20), Qty (integer), opened.
std::unique_ptr<TQzMemTable> makeTable(const QStringList &codes = {}, const TIndexDefs &indexes = {})
{
    // An empty code is stored as null, Name gets the code in lower case, and Qty counts from 1.
    // For example {"B", ""} gives B, b, 1 and then null, an empty name, 2. Many expected values
    // below rest on these rules.
    auto t = std::make_unique<TQzMemTable>();
    t->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    t->FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    t->FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    t->setIndexDefs(indexes);
    t->CreateTable();
    t->Open();
    int n = 0;
    for (const QString &c : codes)
        t->AppendRecord({c.isEmpty() ? QVariant() : QVariant(c), c.toLower(), ++n});
    // Appending leaves the cursor on the last row, so tests that call Next or Insert straight away
    // count on this return to the first.
    t->First();
    return t;
}

QStringList column(TDataSet &t, const char *field = "Code")
{
    // Walks the table in its current order and sees just the rows that its filter, master link or
    // chosen index let through. Null is written as <null> to tell it from an empty text. The
    // cursor moves during the walk and is put back by bookmark; on an empty table there is nothing
    // to return to.
    QStringList out;
    TBookmark bm = t.GetBookmark();
    for (t.First(); !t.Eof(); t.Next())
        out << (t.FieldByName(QString::fromLatin1(field))->IsNull() ? QStringLiteral("<null>")
                                                                     : t.FieldByName(QString::fromLatin1(field))->AsString());
    if (!bm.isEmpty() && t.BookmarkValid(bm))
        t.GotoBookmark(bm);
    return out;
}

QString errorOf(const std::function<void()> &fn)
{
    // An empty result means that no EDatabaseError was thrown. Exceptions of other types are not
    // caught and end the test.
    try {
        fn();
    } catch (const EDatabaseError &e) {
        return e.message();
    }
    return QString();
}

} // namespace

// QtTest runs the private slots in the order declared and calls a slot ending in _data first to
// fill the rows for its namesake. The tests build their own tables, so a new one can go in at any
// place.
class TestQzMemTable : public QObject {
    Q_OBJECT
private slots:
    void copyStructure();
    void createTableConvertsTypes();
    void createTableOnOpenTableFails();
    void unsupportedTypeRefusedAtOpen();
    void damagedRecordIsReported();
    void failedPostLeavesNothing_data();
    void failedPostLeavesNothing();
    void emptyTableDuringInsert();
    void identifiersAreReused();
    void recNoCountsHiddenRecords();
    void readOnlyRefusals();
    void editCancelKeepsOldBlob();
    void emptyBlobReadsNull();
    void blobHooksAndErrors();
    void bookmarks();
    void insertPositionsWithoutIndex();
    void indexOrders_data();
    void indexOrders();
    void indexSelection();
    void locate_data();
    void locate();
    void lookupDoesNotMove();
    void uniqueIndexRefusesDuplicates();
    void indexesFollowEdits();
    void disabledIndexesRebuildOnce();
    void nonMaintainedIndexGoesStale();
    void textOrderFollowsTheLocale_data();
    void textOrderFollowsTheLocale();
    void masterDetail();
    void masterDetailErrors();
    void attachedTablesShareRecords();
    void attachmentErrors();
    void emptyingOwnerClearsAttached();
    void closingOrEmptyingSharedRecords_data();
    void closingOrEmptyingSharedRecords();
    void editOfRecordGoneMeanwhile_data();
    void editOfRecordGoneMeanwhile();
    void autoIncAndCopyRecords();
};

void TestQzMemTable::createTableConvertsTypes()
{
    TQzMemTable t;
    // A persistent calculated field made before CreateTable does not outlive it;
    // autoIncAndCopyRecords therefore adds its lookup field after that call.
    TField *calc = TField::create(TFieldType::ftString, &t);
    calc->setFieldName(QStringLiteral("Calc"));
    calc->setFieldKind(TFieldKind::fkCalculated);
    calc->setDataSet(&t);
    t.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftWideString, 30);
    t.FieldDefs().Add(QStringLiteral("Amount"), TFieldType::ftBCD);
    t.CreateTable();
    QVERIFY(t.FindField("Calc") == nullptr); // persistent calculated fields are gone
    // The conversion changes the definitions themselves, ahead of any Open: wide text becomes
    // plain text and BCD becomes currency. The currency type then shows 12.5 with two decimals, as
    // 12.50.
    QCOMPARE(t.FieldDefs()[0].DataType, TFieldType::ftString);
    QCOMPARE(t.FieldDefs()[1].DataType, TFieldType::ftCurrency);
    t.Open();
    QCOMPARE(t.FieldByName("Name")->DataType(), TFieldType::ftString);
    QVERIFY(qobject_cast<TCurrencyField *>(t.FieldByName("Amount")));
    t.Append();
    t.FieldByName("Amount")->setAsString(QStringLiteral("12.5"));
    t.Post();
    QCOMPARE(t.FieldByName("Amount")->DisplayText(), QStringLiteral("12.50"));
}

void TestQzMemTable::createTableOnOpenTableFails()
{
    auto t = makeTable({"A", "B"});
    // The refusal has to come before any record or field is dropped, hence the checks that both
    // rows are still there and the table is still open.
    QVERIFY(!errorOf([&] { t->CreateTable(); }).isEmpty());
    QCOMPARE(t->RecordCount(), 2);
    QVERIFY(t->Active());
}

void TestQzMemTable::unsupportedTypeRefusedAtOpen()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    t.FieldDefs().Add(QStringLiteral("Rows"), TFieldType::ftCursor);
    QCOMPARE(errorOf([&] { t.Open(); }), QStringLiteral("Fielddef Rows (Rows) Datatype 22 not supported.)"));
    QVERIFY(!t.Active());
    // The refused definition is taken out so that the next Open stops at the next bad type. The
    // last Open, with Code alone, shows that a failed attempt leaves the table usable.
    t.FieldDefs().Delete(1);
    t.FieldDefs().Add(QStringLiteral("Ref"), TFieldType::ftReference);
    QCOMPARE(errorOf([&] { t.Open(); }), QStringLiteral("Fielddef Ref (Ref) Datatype 28 not supported.)"));
    t.FieldDefs().Delete(1);
    t.Open();
    QCOMPARE(t.FieldCount(), 1);
}

void TestQzMemTable::damagedRecordIsReported()
{
    TQZRecord record;
    // A freshly made record passes the check; clearing its marker is enough to make it fail. The
    // second argument serves as the number named in the message, here 17.
    TQZCustomMemTable::checkRecord(&record, 1);
    record.marker = 0;
    try {
        TQZCustomMemTable::checkRecord(&record, 17);
        QFAIL("no error");
    } catch (const EMemTableError &e) {
        QCOMPARE(e.message(), QStringLiteral("Invalid record 17"));
    }
}

void TestQzMemTable::failedPostLeavesNothing_data()
{
    QTest::addColumn<bool>("counterExhausted");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("error");
    QTest::newRow("duplicate key, insert") << false << false << "Duplicate index value. Operation aborted.";
    QTest::newRow("duplicate key, edit") << false << true << "Duplicate index value. Operation aborted.";
    QTest::newRow("counter out of range")
        << true << false << "Bookmark counter is out of range. Please close and reopen table.";
}

void TestQzMemTable::failedPostLeavesNothing()
{
    QFETCH(bool, counterExhausted);
    QFETCH(bool, edit);
    QFETCH(QString, error);
    TIndexDefs defs;
    defs.Add(QStringLiteral("Key"), QStringLiteral("Code"), TIndexOption::ixUnique);
    defs.Add(QStringLiteral("ByQty"), QStringLiteral("Qty"), TIndexOption::ixDescending);
    auto t = makeTable({"A", "B", "C"}, defs);
    t->setIndexName(QStringLiteral("ByQty"));
    // The reference stays valid for the whole test because the table is never closed. The counter
    // is noted now, while the three records hold identifiers 0 to 2, and must not have moved the
    // store's size after the failed post.
    TQZRecordStore &store = TQzMemTableInspector::store(*t);
    const qint64 counter = store.counter;
    // No record has been deleted, so there is no freed identifier to reuse and the new record must
    // draw on the counter, which is now beyond what Post accepts.
    if (counterExhausted)
        store.counter = 0x7FFFFFCF + 1;
    if (edit) {
        // The edit case turns B into A, which another record already holds. The insert case below
        // adds a second C, while the counter case uses the unused key N, so that a duplicate
        // cannot hide the counter error.
        t->Locate(QStringLiteral("Code"), QStringLiteral("B"));
        t->Edit();
        t->FieldByName("Code")->setAsString(QStringLiteral("A"));
    } else {
        t->Append();
        t->FieldByName("Code")->setAsString(counterExhausted ? QStringLiteral("N") : QStringLiteral("C"));
    }
    t->FieldByName("Qty")->setAsInteger(99);
    QCOMPARE(errorOf([&] { t->Post(); }), error);
    // A failed Post keeps the table in the state it was in, so the user's input is not lost and
    // can be corrected or cancelled.
    QCOMPARE(t->State(), edit ? TDataSetState::dsEdit : TDataSetState::dsInsert);
    // Nothing reached the store or any index.
    QCOMPARE(store.live, 3);
    QCOMPARE(qint64(store.records.size()), counter);
    // The loop also covers the table's own entry order, which sits at position 0 ahead of the
    // defined indexes. A post that entered the record in one index before another refused it would
    // show a count of 4 here.
    for (int i = 0; i < t->indexCount(); ++i)
        QCOMPARE(t->indexAt(i)->count(), 3);
    t->Cancel();
    // ByQty is descending, so the untouched quantities 3, 2, 1 list the codes as C, B, A.
    QCOMPARE(column(*t), (QStringList{"C", "B", "A"}));
    QCOMPARE(column(*t, "Qty"), (QStringList{"3", "2", "1"}));
    // The counter goes back to its noted value first, or the append below would be refused in the
    // exhausted case.
    store.counter = counter;
    t->AppendRecord({QStringLiteral("D"), QStringLiteral("d"), 0});
    QCOMPARE(t->RecordCount(), 4);
}

void TestQzMemTable::emptyTableDuringInsert()
{
    auto t = makeTable({"A", "B", "C"});
    t->Last();
    t->Delete(); // frees identifier 2
    t->Insert();
    t->FieldByName("Code")->setAsString(QStringLiteral("X"));
    // Emptying in the middle of an insert drops the unposted X and returns the table to browsing.
    t->EmptyTable();
    QCOMPARE(t->State(), TDataSetState::dsBrowse);
    QCOMPARE(t->RecordCount(), 0);
    QVERIFY(t->Eof());
    t->AppendRecord({QStringLiteral("N")});
    // Emptying also forgets the freed identifiers and restarts the numbering. Had the list of
    // freed ones survived, the new record would have got 2.
    QCOMPARE(t->currentRecordId(), 0);
}

void TestQzMemTable::identifiersAreReused()
{
    auto t = makeTable({"A", "B", "C", "D"});
    t->setRecNo(2);
    t->Delete(); // id 1
    // With B gone the rows are A, C, D, so row 3 is D, whose identifier is 3.
    t->setRecNo(3);
    t->Delete(); // id 3: the most recently freed
    // Freed identifiers come back last in, first out: E takes 3, F takes 1, and only then does G
    // draw the new number 4. The reuse does not affect the row order, since the appended records
    // still come last.
    t->AppendRecord({QStringLiteral("E")});
    QCOMPARE(t->currentRecordId(), 3);
    t->AppendRecord({QStringLiteral("F")});
    QCOMPARE(t->currentRecordId(), 1);
    t->AppendRecord({QStringLiteral("G")});
    QCOMPARE(t->currentRecordId(), 4);
    QCOMPARE(column(*t), (QStringList{"A", "C", "E", "F", "G"}));
}

void TestQzMemTable::recNoCountsHiddenRecords()
{
    auto t = makeTable({"A", "B", "C"});
    t->OnFilterRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName("Code")->AsString() != "B"; };
    t->setFiltered(true);
    QCOMPARE(t->RecordCount(), 2);
    t->Next();
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("C"));
    // The filter hides B, yet C keeps row number 3 while RecordCount says 2. Code must not treat
    // RecordCount as the highest row number.
    QCOMPARE(t->RecNo(), 3);
    // Row numbers run from 1 to 3 here. A number outside that range, such as 0 or 4, is ignored
    // without an error and the cursor stays on C.
    t->setRecNo(0);
    QCOMPARE(t->RecNo(), 3);
    t->setRecNo(4);
    QCOMPARE(t->RecNo(), 3);
    t->setRecNo(1);
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("A"));
    QVERIFY(!t->IsSequenced());
}

void TestQzMemTable::readOnlyRefusals()
{
    auto t = makeTable({"A"});
    t->FieldByName("Qty")->setDisplayLabel(QStringLiteral("数量"));
    // The edit state is checked first and has a message of its own. The read-only message further
    // down names the field by its display label, not by its field name.
    QCOMPARE(errorOf([&] { t->FieldByName("Qty")->setAsInteger(1); }), QStringLiteral("Dataset is not in edit mode."));
    t->Edit();
    t->FieldByName("Qty")->setReadOnly(true);
    QCOMPARE(errorOf([&] { t->FieldByName("Qty")->setAsInteger(1); }), QStringLiteral("Field 数量 is read only"));
    t->FieldByName("Qty")->setReadOnly(false);
    t->Cancel();
    t->setReadOnly(true);
    QVERIFY(!errorOf([&] { t->Edit(); }).isEmpty());
    // While a file loads, read-only fields take values.
    t->setReadOnly(false);
    t->FieldByName("Qty")->setReadOnly(true);
    QBuffer csv;
    // The heading gives Qty under its display label. Last then reaches the loaded row Z whether
    // loading replaces the present row or adds to it.
    csv.setData("\"Code\",\"Name\",\"数量\",\r\n\"Z\",\"z\",\"7\"\r\n");
    csv.open(QIODevice::ReadOnly);
    t->LoadFromCSVStream(&csv);
    t->Last();
    QCOMPARE(t->FieldByName("Qty")->AsInteger(), 7);
}

void TestQzMemTable::editCancelKeepsOldBlob()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Pic"), TFieldType::ftBlob);
    t.CreateTable();
    t.Open();
    t.Append();
    t.FieldByName("Pic")->setAsBytes(QByteArray("old"));
    t.Post();
    t.Edit();
    {
        auto s = t.CreateBlobStream(t.FieldByName("Pic"), TBlobStreamMode::bmWrite);
        // commit puts the bytes into the edited copy of the record, so the field reads the new
        // value at once, while the posted record keeps the old one until Post.
        s->write("new bytes");
        s->commit();
    }
    QCOMPARE(t.FieldByName("Pic")->AsBytes(), QByteArray("new bytes"));
    t.Cancel();
    QCOMPARE(t.FieldByName("Pic")->AsBytes(), QByteArray("old"));
    // Reading through a stream has to agree with reading the field: after Cancel both give the old
    // bytes.
    auto r = t.CreateBlobStream(t.FieldByName("Pic"), TBlobStreamMode::bmRead);
    QCOMPARE(r->readAll(), QByteArray("old"));
}

void TestQzMemTable::emptyBlobReadsNull()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Pic"), TFieldType::ftBlob);
    t.CreateTable();
    t.Open();
    t.Append();
    // The field first gets a value, so the null at the end proves that the untouched write stream
    // replaced it and did not merely leave an empty field alone.
    t.FieldByName("Pic")->setAsBytes(QByteArray("x"));
    {
        auto s = t.CreateBlobStream(t.FieldByName("Pic"), TBlobStreamMode::bmWrite);
    } // written nothing: stored as empty on destruction
    t.Post();
    QVERIFY(t.FieldByName("Pic")->IsNull());
}

void TestQzMemTable::blobHooksAndErrors()
{
    TQzMemTable t;
    t.FieldDefs().Add(QStringLiteral("Memo"), TFieldType::ftMemo);
    t.CreateTable();
    // Upper case on the way in and lower case on the way out make it visible which hook has run.
    // Hello is stored as HELLO; the field returns that stored form, and only the read stream
    // passes it through the second hook to give hello.
    t.OnCompressBlobStream = [](QIODevice *in, QIODevice *out) { out->write(in->readAll().toUpper()); };
    t.OnDecompressBlobStream = [](QIODevice *in, QIODevice *out) { out->write(in->readAll().toLower()); };
    t.Open();
    // Opening a blob for writing outside an edit state is refused.
    QCOMPARE(errorOf([&] { t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmWrite); }),
             QStringLiteral("Dataset is not in edit mode."));
    t.Append();
    {
        auto s = t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmWrite);
        s->write("Hello");
        s->commit();
    }
    QCOMPARE(t.FieldByName("Memo")->AsString(), QStringLiteral("HELLO"));
    auto r = t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmRead);
    QCOMPARE(r->readAll(), QByteArray("hello"));
    // A failing hook reaches the writer.
    t.OnCompressBlobStream = [](QIODevice *, QIODevice *) { throw EDatabaseError(QStringLiteral("no room")); };
    auto s = t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmWrite);
    s->write("x");
    QCOMPARE(errorOf([&] { s->commit(); }), QStringLiteral("no room"));
    // When the hook throws, the field keeps its previous content, because the new bytes are not
    // stored until the hook has finished.
    QCOMPARE(t.FieldByName("Memo")->AsString(), QStringLiteral("HELLO"));
    // Closing the stream stores it too, and a refusal reaches the one who closes.
    t.OnCompressBlobStream = nullptr;
    auto c = t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmWrite);
    c->write("closed");
    c->close();
    QCOMPARE(t.FieldByName("Memo")->AsString(), QStringLiteral("closed"));
    // Storing a blob also runs the field's validation, so a refusal there comes out of close() and
    // the earlier value stays in place.
    t.FieldByName("Memo")->OnValidate = [](TField *) { throw EDatabaseError(QStringLiteral("refused")); };
    auto r2 = t.CreateBlobStream(t.FieldByName("Memo"), TBlobStreamMode::bmWrite);
    r2->write("y");
    QCOMPARE(errorOf([&] { r2->close(); }), QStringLiteral("refused"));
    QCOMPARE(t.FieldByName("Memo")->AsString(), QStringLiteral("closed"));
}

void TestQzMemTable::bookmarks()
{
    auto t = makeTable({"A", "B", "C"});
    t->Next();
    TBookmark b = t->GetBookmark();
    t->First();
    t->Insert(); // a record before B shifts its position
    t->FieldByName("Code")->setAsString(QStringLiteral("N"));
    t->Post();
    // The rows are now N, A, B, C. The bookmark still finds B, although B has moved from row 2 to
    // row 3, so it follows the record and not the position.
    t->GotoBookmark(b);
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("B"));
    t->Last();
    // Bookmarks compare by row position: B in row 3 comes before C in row 4. An empty bookmark
    // sorts after a real one, and two empty ones are equal.
    QCOMPARE(t->CompareBookmarks(b, t->GetBookmark()), -1);
    QCOMPARE(t->CompareBookmarks(TBookmark(), b), 1);
    QCOMPARE(t->CompareBookmarks(b, TBookmark()), -1);
    QCOMPARE(t->CompareBookmarks(TBookmark(), TBookmark()), 0);
    t->GotoBookmark(b);
    t->Delete();
    QVERIFY(!t->BookmarkValid(b));
    QCOMPARE(errorOf([&] { t->GotoBookmark(b); }), QStringLiteral("Bookmark 2 not found."));
    // An empty bookmark is refused like one whose record is gone, with -200 standing in the
    // message where the number would be.
    QCOMPARE(errorOf([&] { t->GotoBookmark(TBookmark()); }), QStringLiteral("Bookmark -200 not found."));
}

void TestQzMemTable::insertPositionsWithoutIndex()
{
    auto t = makeTable({"A", "B", "C"});
    t->Next();
    // Without an index, Insert puts the record in front of the current one, so X takes row 2 from
    // B. Append goes to the end wherever the cursor is, which makes Z row 5.
    t->Insert();
    t->FieldByName("Code")->setAsString(QStringLiteral("X"));
    t->Post();
    QCOMPARE(t->RecNo(), 2);
    t->Append();
    t->FieldByName("Code")->setAsString(QStringLiteral("Z"));
    t->Post();
    QCOMPARE(column(*t), (QStringList{"A", "X", "B", "C", "Z"}));
    QCOMPARE(t->RecNo(), 5);
}

void TestQzMemTable::indexOrders_data()
{
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("expected");
    // Expected orders for the entries b, A, null, a, C. Plain ascending order puts the capitals
    // before the small letters, and descending is its exact reverse, null included. Ignoring case
    // makes A and a equal, so they keep their entry order, A second and a fourth.
    QTest::newRow("ascending, null first") << 0 << QStringList{"<null>", "A", "C", "a", "b"};
    QTest::newRow("descending") << int(TIndexOption::ixDescending) << QStringList{"b", "a", "C", "A", "<null>"};
    QTest::newRow("case-insensitive keeps entry order for equals")
        << int(TIndexOption::ixCaseInsensitive) << QStringList{"<null>", "A", "a", "b", "C"};
}

void TestQzMemTable::indexOrders()
{
    QFETCH(int, options);
    QFETCH(QStringList, expected);
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOptions(options));
    auto t = makeTable({"b", "A", "", "a", "C"}, defs);
    // The name is given in lower case on purpose: index names are found without regard to case.
    t->setIndexName(QStringLiteral("bycode"));
    QCOMPARE(t->IndexFieldNames(), QStringLiteral("Code"));
    QCOMPARE(column(*t), expected);
    // Kept in order while records come and go.
    t->AppendRecord({QStringLiteral("B")});
    QVERIFY(column(*t).contains("B"));
    QStringList after = column(*t);
    t->setIndexName(QString());
    t->setIndexName(QStringLiteral("ByCode")); // rebuilt order must agree with the maintained one
    QCOMPARE(column(*t), after);
}

void TestQzMemTable::indexSelection()
{
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByName"), QStringLiteral("Name"));
    auto t = makeTable({"B", "A"}, defs);
    // An unknown field list is passed over in silence and keeps the entry order, whereas an
    // unknown index name, tried below, is an error.
    t->setIndexFieldNames(QStringLiteral("Qty")); // no such index: nothing changes
    QCOMPARE(column(*t), (QStringList{"B", "A"}));
    QCOMPARE(t->IndexFieldNames(), QString());
    t->setIndexFieldNames(QStringLiteral("Name"));
    QCOMPARE(column(*t), (QStringList{"A", "B"}));
    QCOMPARE(t->IndexName(), QStringLiteral("ByName"));
    QCOMPARE(errorOf([&] { t->setIndexName(QStringLiteral("Nope")); }), QStringLiteral("Index Nope does not exist"));
    // The current index survives close and open.
    t->Close();
    t->Open();
    t->AppendRecord({QStringLiteral("D"), QStringLiteral("d")});
    t->AppendRecord({QStringLiteral("C"), QStringLiteral("c")});
    QCOMPARE(column(*t), (QStringList{"C", "D"}));
    TIndexDefs bad;
    bad.Add(QStringLiteral("X"), QStringLiteral("Qty;Pic"));
    TQzMemTable m;
    m.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    m.FieldDefs().Add(QStringLiteral("Pic"), TFieldType::ftBlob);
    m.setIndexDefs(bad);
    m.CreateTable();
    // Defining an index over a blob field goes through, and CreateTable accepts it as well; the
    // refusal comes at Open and names the field at fault, not the whole index.
    QCOMPARE(errorOf([&] { m.Open(); }), QStringLiteral("Can't index on field Pic"));
}

void TestQzMemTable::locate_data()
{
    QTest::addColumn<bool>("indexed");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("options");
    QTest::addColumn<QString>("found");
    const int ci = int(TLocateOption::loCaseInsensitive), pk = int(TLocateOption::loPartialKey);
    // The same five searches run once by scanning and once through the index, and both ways must
    // give the same answers. AB finds abcd only when partial keys and any case are both allowed.
    // An empty found means that no match is expected.
    for (bool indexed : {false, true}) {
        const char *w = indexed ? "indexed " : "scan ";
        QTest::newRow(QByteArray(w).append("partial, any case").constData()) << indexed << "AB" << (ci | pk) << "abcd";
        QTest::newRow(QByteArray(w).append("exact, any case").constData()) << indexed << "AB" << ci << "";
        QTest::newRow(QByteArray(w).append("partial, case").constData()) << indexed << "AB" << pk << "";
        QTest::newRow(QByteArray(w).append("exact").constData()) << indexed << "xyz" << 0 << "xyz";
        QTest::newRow(QByteArray(w).append("null").constData()) << indexed << "" << 0 << "<null>";
    }
}

void TestQzMemTable::locate()
{
    QFETCH(bool, indexed);
    QFETCH(QString, key);
    QFETCH(int, options);
    QFETCH(QString, found);
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByCode"), QStringLiteral("Code"));
    QStringList codes;
    for (int i = 0; i < 30; ++i) // enough entries for the halving search
        codes << QStringLiteral("k%1").arg(i, 2, 10, QLatin1Char('0'));
    // The null row is entered last, so the scan has to pass 32 others to reach it, while in the
    // ascending index it stands first.
    codes << "abcd" << "xyz" << "";
    auto t = makeTable(codes, defs);
    if (indexed)
        t->setIndexFieldNames(QStringLiteral("Code"));
    // An empty key is searched for as null, not as an empty text.
    bool ok = t->Locate(QStringLiteral("Code"), key.isEmpty() ? QVariant() : QVariant(key), TLocateOptions(options));
    QCOMPARE(ok, !found.isEmpty());
    if (ok)
        QCOMPARE(t->FieldByName("Code")->IsNull() ? QStringLiteral("<null>") : t->FieldByName("Code")->AsString(), found);
}

void TestQzMemTable::lookupDoesNotMove()
{
    auto t = makeTable({"A", "B", "C"});
    t->Next();
    // Several result fields come back as one list in the order asked for, here the name c and the
    // quantity 3. A search without a match gives a null value.
    QCOMPARE(t->Lookup(QStringLiteral("Code"), QStringLiteral("C"), QStringLiteral("Name;Qty")),
             QVariant(QVariantList{QStringLiteral("c"), 3}));
    QVERIFY(t->Lookup(QStringLiteral("Code"), QStringLiteral("c"), QStringLiteral("Qty")).isNull()); // exact case
    // The cursor was on B before the lookups and is still there, although one of them matched C.
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("B"));
    QCOMPARE(errorOf([&] { t->Locate(QStringLiteral("Code;Qty"), QStringLiteral("A")); }),
             QStringLiteral("More fields than values"));
    QCOMPARE(errorOf([&] { t->Locate(QString(), QStringLiteral("A")); }), QStringLiteral("There must be at least one field"));
    // The outer list holds one value for the one field, so the count is right; what is refused is
    // that the value is itself a list.
    QCOMPARE(errorOf([&] { t->Locate(QStringLiteral("Code"), QVariantList{QVariant(QVariantList{1})}); }),
             QStringLiteral("Values variant array has invalid dimension count"));
}

void TestQzMemTable::uniqueIndexRefusesDuplicates()
{
    TIndexDefs defs;
    defs.Add(QStringLiteral("Key"), QStringLiteral("Code"), TIndexOption::ixUnique);
    auto t = makeTable({"A", "B"}, defs);
    t->Append();
    t->FieldByName("Code")->setAsString(QStringLiteral("A"));
    QCOMPARE(errorOf([&] { t->Post(); }), QStringLiteral("Duplicate index value. Operation aborted."));
    QCOMPARE(t->State(), TDataSetState::dsInsert);
    t->Cancel();
    QCOMPARE(t->RecordCount(), 2);
    // Editing a record to another's key is refused; to its own key it passes.
    t->First();
    // The refused change to B leaves the record in edit, so the key can be set back to A and
    // posted. That passes because a record is not counted as a duplicate of itself.
    t->Edit();
    t->FieldByName("Code")->setAsString(QStringLiteral("B"));
    QCOMPARE(errorOf([&] { t->Post(); }), QStringLiteral("Duplicate index value. Operation aborted."));
    t->FieldByName("Code")->setAsString(QStringLiteral("A"));
    t->Post();
    QCOMPARE(column(*t), (QStringList{"A", "B"}));
    // Building the index over duplicates fails too.
    TIndexDefs more = defs;
    more.Add(QStringLiteral("ByName"), QStringLiteral("Name"), TIndexOption::ixUnique);
    auto u = makeTable({"X", "x"}); // names "x" and "x"
    // The definitions are replaced while the table is open, and UpdateIndexes then builds them.
    // The codes X and x differ, so Key can be built and it is ByName that fails.
    u->IndexDefs() = more;
    QCOMPARE(errorOf([&] { u->UpdateIndexes(); }), QStringLiteral("Duplicate index value. Operation aborted."));
}

void TestQzMemTable::indexesFollowEdits()
{
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByQty"), QStringLiteral("Qty"));
    defs.Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOption::ixDescending);
    auto t = makeTable({"A", "B", "C", "D"}, defs); // Qty 1..4
    t->setIndexName(QStringLiteral("ByQty"));
    t->Locate(QStringLiteral("Code"), QStringLiteral("A"));
    t->Edit();
    // Raising the quantity of A from 1 to 10 moves it behind D, from row 1 to row 4. The cursor
    // must go with the record and not stay at row 1.
    t->FieldByName("Qty")->setAsInteger(10);
    t->Post();
    QCOMPARE(column(*t), (QStringList{"B", "C", "D", "A"}));
    QCOMPARE(t->FieldByName("Code")->AsString(), QStringLiteral("A")); // stays on the moved record
    QCOMPARE(t->RecNo(), 4);
    t->Locate(QStringLiteral("Code"), QStringLiteral("C"));
    // ByQty is the chosen index at this point. The two listings that follow check that C has also
    // left the index not in use and the entry order.
    t->Delete();
    t->setIndexName(QStringLiteral("ByCode"));
    QCOMPARE(column(*t), (QStringList{"D", "B", "A"}));
    t->setIndexName(QString());
    QCOMPARE(column(*t), (QStringList{"A", "B", "D"}));
}

void TestQzMemTable::disabledIndexesRebuildOnce()
{
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByCode"), QStringLiteral("Code"));
    auto t = makeTable({"M"}, defs);
    t->setIndexName(QStringLiteral("ByCode"));
    // While the indexes are off, appended records are stored but not entered in any order, so
    // column lists M alone.
    t->setEnableIndexes(false);
    t->AppendRecord({QStringLiteral("Z")});
    t->AppendRecord({QStringLiteral("A")});
    QCOMPARE(column(*t), QStringList{"M"}); // records added meanwhile are not browsed
    // Switching the indexes back on is followed by UpdateIndexes, which brings Z and A into the
    // orders. ByCode then gives A, M, Z, and the entry order gives M, Z, A.
    t->setEnableIndexes(true);
    t->UpdateIndexes();
    QCOMPARE(column(*t), (QStringList{"A", "M", "Z"}));
    t->setIndexName(QString());
    QCOMPARE(column(*t), (QStringList{"M", "Z", "A"}));
}

void TestQzMemTable::nonMaintainedIndexGoesStale()
{
    TIndexDefs defs;
    defs.Add(QStringLiteral("Lazy"), QStringLiteral("Code"), TIndexOption::ixNonMaintained);
    auto t = makeTable({"M", "B"}, defs);
    t->setIndexName(QStringLiteral("Lazy")); // made over records: built when chosen
    QCOMPARE(column(*t), (QStringList{"B", "M"}));
    // The lazy index is put aside before the changes: A is appended and M, the first row, becomes
    // Z. Neither change is carried into it, which is why it reports itself unsorted.
    t->setIndexName(QString());
    t->AppendRecord({QStringLiteral("A")});
    t->First();
    t->Edit();
    t->FieldByName("Code")->setAsString(QStringLiteral("Z"));
    t->Post();
    // Changes leave the index stale; the next update rebuilds it.
    TQzIndex *lazy = t->indexAt(1);
    QVERIFY(!lazy->isSorted());
    t->UpdateIndexes();
    QVERIFY(lazy->isSorted());
    t->setIndexName(QStringLiteral("Lazy"));
    QCOMPARE(column(*t), (QStringList{"A", "B", "Z"}));
}

void TestQzMemTable::textOrderFollowsTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("options");
    QTest::addColumn<QStringList>("codes");
    QTest::addColumn<QStringList>("expected");
    const QStringList latin{"b", "C", "a", "B", "A"};
    QTest::newRow("C locale: code units") << "C" << 0 << latin << QStringList{"A", "B", "C", "a", "b"};
    // Keys alike in their first eight units, and units from the top half.
    const QStringList units{"K0000001x", "\uFFFF", "K0000001", "k", QString::fromUtf16(u"\U00010000"), "K0000001a",
                            "\u4E00", "K000000"};
    const QStringList unitOrder{"K000000", "K0000001", "K0000001a", "K0000001x", "k", "\u4E00",
                                QString::fromUtf16(u"\U00010000"), "\uFFFF"};
    QTest::newRow("C locale: past eight units, high units") << "C" << 0 << units << unitOrder;
    QStringList reversed = unitOrder;
    std::reverse(reversed.begin(), reversed.end());
    QTest::newRow("C locale: past eight units, descending")
        << "C" << int(TIndexOption::ixDescending) << units << reversed;
    // With these collations a small letter comes just before its capital. In the next row a and A
    // are equal and stand in this order only because a was entered first.
    QTest::newRow("English: letters together") << "en_US" << 0 << latin << QStringList{"a", "A", "b", "B", "C"};
    QTest::newRow("English, case-insensitive, entry order for equals")
        << "en_US" << int(TIndexOption::ixCaseInsensitive) << latin << QStringList{"a", "A", "b", "B", "C"};
    QTest::newRow("Chinese: by pinyin") << "zh_CN" << 0 << QStringList{"张三", "李四", "王五", "阿强"}
                                        << QStringList{"阿强", "李四", "王五", "张三"};
}

void TestQzMemTable::textOrderFollowsTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(int, options);
    QFETCH(QStringList, codes);
    QFETCH(QStringList, expected);
    if (locale != QLatin1String("C")) {
        // By code units a (97) comes after B (66), while a working collation puts it before. If
        // the probe does not see a before B, the machine has no usable rules for this locale and
        // the row is skipped.
        QCollator probe{QLocale(locale)};
        if (probe.compare(QStringLiteral("a"), QStringLiteral("B")) >= 0)
            QSKIP("no collation for this locale on this machine");
    }
    // A default-constructed QLocale takes the current default, which is kept here to be put back.
    const QLocale saved;
    QLocale::setDefault(QLocale(locale));
    TIndexDefs defs;
    defs.Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOptions(options));
    auto t = makeTable(codes, defs); // opened under the locale
    // The default goes back before the index is chosen and before any check can leave the
    // function. So later tests are not affected, and the table must go on sorting by the locale it
    // was opened under.
    QLocale::setDefault(saved);
    t->setIndexName(QStringLiteral("ByCode"));
    QCOMPARE(column(*t), expected);
    // Posts put records where the rebuilt order puts them, and Locate finds them.
    for (const QString &c : expected) {
        QVERIFY(t->Locate(QStringLiteral("Code"), c));
        QCOMPARE(t->FieldByName("Code")->AsString(), c);
    }
    // Deleting the last row and adding the same key again must bring it back to the last place,
    // this time through a single insertion and not a full sort.
    t->Last();
    t->Delete();
    t->AppendRecord({expected.last()});
    QCOMPARE(column(*t), expected);
}

void TestQzMemTable::masterDetail()
{
    auto master = makeTable({"A", "B"});
    master->FieldByName("Name")->setReadOnly(false);
    TDataSource src;
    src.setDataSet(master.get());

    TQzMemTable detail;
    detail.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    detail.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    detail.FieldDefs().Add(QStringLiteral("Line"), TFieldType::ftInteger);
    // The master fields Code and Name are matched with the leading two fields of this index; the
    // third, Line, orders the rows inside each group.
    detail.IndexDefs().Add(QStringLiteral("ByKey"), QStringLiteral("Code;Name;Line"));
    detail.CreateTable();
    detail.Open();
    const QList<QVariantList> rows = {{"A", "a", 1}, {"B", "b", 1}, {"A", "x", 2}, {"A", "a", 3}, {"B", "b", 2}};
    for (const QVariantList &r : rows)
        detail.AppendRecord(r);
    detail.setIndexName(QStringLiteral("ByKey"));
    QStringList newRecordCodes;
    detail.OnNewRecord = [&](TDataSet *d) { newRecordCodes << d->FieldByName("Code")->AsString(); };
    detail.setMasterSource(&src);
    detail.setMasterFields(QStringLiteral("Code;Name"));
    QCOMPARE(detail.RecordCount(), 2);
    QCOMPARE(column(detail, "Line"), (QStringList{"1", "3"}));
    master->Next();
    QCOMPARE(column(detail, "Line"), (QStringList{"1", "2"}));
    QCOMPARE(detail.RecordCount(), 2);
    // A new detail gets the master's values before OnNewRecord runs.
    detail.Append();
    QCOMPARE(newRecordCodes, QStringList{"B"});
    QCOMPARE(detail.FieldByName("Name")->AsString(), QStringLiteral("b"));
    detail.FieldByName("Line")->setAsInteger(9);
    detail.Post();
    QCOMPARE(column(detail, "Line"), (QStringList{"1", "2", "9"}));
    master->First();
    QCOMPARE(detail.RecordCount(), 2);
    // Without an index the link filters by the whole records; a case-insensitive
    // index still compares the master values exactly.
    detail.setMasterSource(nullptr);
    QCOMPARE(detail.RecordCount(), 6);
}

void TestQzMemTable::masterDetailErrors()
{
    auto master = makeTable({"A"});
    TDataSource src;
    src.setDataSet(master.get());
    auto detail = makeTable({"A"});
    // This detail has no index chosen, so there are no index fields to pair with the one master
    // field. An index has to be set before the master fields.
    detail->setMasterSource(&src);
    QCOMPARE(errorOf([&] { detail->setMasterFields(QStringLiteral("Code")); }),
             QStringLiteral("Number of masterfields doesn't correspond to number of indexfields."));
    // A source that leads back to the detail itself would make the table its own master, and it is
    // refused when it is assigned.
    TDataSource own;
    own.setDataSet(detail.get());
    QCOMPARE(errorOf([&] { detail->setMasterSource(&own); }),
             QStringLiteral("Selfreferencing master/detail relations not allowed."));
}

void TestQzMemTable::attachedTablesShareRecords()
{
    auto owner = makeTable({"B", "A"});
    TQzMemTable a1, a2;
    // Attached tables define no fields of their own here; they get them from the owner. Indexes
    // are their own affair, so a1 can sort by code while a2 shows the entry order of the same
    // records.
    a1.setAttachedTo(owner.get());
    a2.setAttachedTo(owner.get());
    a1.IndexDefs().Add(QStringLiteral("ByCode"), QStringLiteral("Code"));
    a1.Open();
    a2.Open();
    a1.setIndexName(QStringLiteral("ByCode"));
    QCOMPARE(column(a1), (QStringList{"A", "B"}));
    QCOMPARE(column(a2), (QStringList{"B", "A"}));
    // A record added through one table is entered in the orders of the others too: 0 comes first
    // in a1, which sorts by code, and third in a2, behind B and A.
    a1.AppendRecord({QStringLiteral("0")});
    a2.AppendRecord({QStringLiteral("Z")});
    QCOMPARE(column(a1), (QStringList{"0", "A", "B", "Z"}));
    QCOMPARE(column(a2), (QStringList{"B", "A", "0", "Z"}));
    QCOMPARE(owner->RecordCount(), 4);
    // A delete through one table leaves no entry behind in the others.
    a1.First();
    a1.Delete();
    QCOMPARE(column(a2), (QStringList{"B", "A", "Z"}));
    QCOMPARE(column(*owner), (QStringList{"B", "A", "Z"}));
    // Closing an attached table keeps the records.
    a2.Close();
    QCOMPARE(owner->RecordCount(), 3);
}

void TestQzMemTable::attachmentErrors()
{
    auto owner = makeTable({"A"});
    TQzMemTable a, b;
    QCOMPARE(errorOf([&] { owner->setAttachedTo(owner.get()); }), QStringLiteral("Cant attach memorytable to it self."));
    a.setAttachedTo(owner.get());
    // Attachments go one level deep: a is already attached to the owner, so it cannot own records
    // for b.
    QCOMPARE(errorOf([&] { b.setAttachedTo(&a); }),
             QStringLiteral("Cant attach to another table which itself is an attachment."));
    a.setAttachedTo(owner.get()); // the same again: nothing
    QCOMPARE(a.AttachedTo(), owner.get());
}

void TestQzMemTable::emptyingOwnerClearsAttached()
{
    auto owner = makeTable({"A", "B"});
    auto attached = std::make_unique<TQzMemTable>();
    attached->setAttachedTo(owner.get());
    attached->Open();
    // The attached cursor is on B when the owner empties the store, so that its current record is
    // one of those that disappear.
    attached->Last();
    owner->EmptyTable();
    QCOMPARE(attached->RecordCount(), 0);
    QVERIFY(attached->Eof());
    QVERIFY(attached->FieldByName("Code")->IsNull()); // no freed record is read
    owner->AppendRecord({QStringLiteral("C")});
    owner.reset(); // the owner goes: the attached table keeps nothing freed
    QCOMPARE(attached->RecordCount(), 0);
    attached->Close();
}

void TestQzMemTable::closingOrEmptyingSharedRecords_data()
{
    QTest::addColumn<QString>("who");  // the table that acts: owner or attached
    QTest::addColumn<QString>("what"); // close, empty or destroy
    QTest::newRow("owner closes") << "owner" << "close";
    QTest::newRow("owner empties") << "owner" << "empty";
    QTest::newRow("owner goes") << "owner" << "destroy";
    QTest::newRow("attached empties") << "attached" << "empty";
    QTest::newRow("attached closes") << "attached" << "close";
    QTest::newRow("attached goes") << "attached" << "destroy";
}

void TestQzMemTable::closingOrEmptyingSharedRecords()
{
    // Under the address sanitizer a read of a freed record fails this test.
    QFETCH(QString, who);
    QFETCH(QString, what);
    auto owner = makeTable({"A", "B", "C"});
    auto a1 = std::make_unique<TQzMemTable>();
    auto a2 = std::make_unique<TQzMemTable>();
    a1->setAttachedTo(owner.get());
    a2->setAttachedTo(owner.get());
    // The three cursors are set on different records: in descending order the last row of a1 is A,
    // a2 moves on to B, and the owner goes to C. Whatever is freed, some table has it as its
    // current record.
    a1->IndexDefs().Add(QStringLiteral("ByCode"), QStringLiteral("Code"), TIndexOption::ixDescending);
    a1->Open();
    a2->Open();
    a1->setIndexName(QStringLiteral("ByCode"));
    a1->Last();
    a2->Next();
    owner->Last();
    // This is a reference to the pointer itself, so reset() leaves owner or a1 null and the loops
    // below can skip it. a2 never acts and is there to watch.
    std::unique_ptr<TQzMemTable> &actor = who == QLatin1String("owner") ? owner : a1;
    const bool ownerActs = who == QLatin1String("owner");
    if (what == QLatin1String("close"))
        actor->Close();
    else if (what == QLatin1String("empty"))
        actor->EmptyTable();
    else
        actor.reset();
    // The records go when any table empties the store, and also when the owner closes or is
    // destroyed. An attached table that closes or is destroyed leaves all three in place.
    const bool recordsGone = what == QLatin1String("empty") || ownerActs;
    for (TQzMemTable *t : {owner.get(), a1.get(), a2.get()}) {
        if (!t || !t->Active())
            continue;
        QCOMPARE(t->RecordCount(), recordsGone ? 0 : 3);
        QCOMPARE(column(*t).size(), recordsGone ? 0 : 3);
        if (recordsGone)
            QVERIFY(t->FieldByName("Code")->IsNull());
    }
    // The tables left carry on with the store they share; without their
    // owner the attached tables stand alone.
    TQzMemTable *writer = a2.get();
    writer->AppendRecord({QStringLiteral("N")});
    // Only the destruction of the owner breaks the link. a1 and a2 then have separate records, so
    // N is seen by its writer a2 and not by a1.
    const bool linked = !(ownerActs && what == QLatin1String("destroy"));
    QVERIFY(linked || !a2->AttachedTo());
    for (TQzMemTable *t : {owner.get(), a1.get(), a2.get()})
        if (t && t->Active())
            QCOMPARE(column(*t).contains(QStringLiteral("N")), linked || t == writer);
    // An owner that was closed joins the same store again on opening and finds the N that a2 added
    // while it was closed.
    if (owner && !owner->Active()) {
        owner->Open();
        QVERIFY(column(*owner).contains(QStringLiteral("N")));
    }
}

void TestQzMemTable::editOfRecordGoneMeanwhile_data()
{
    // While an attached table edits B, the owner takes B away and may add
    // records that get B's freed identifier.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<QStringList>("after");
    QTest::newRow("deleted") << "delete" << QStringList{"A"};
    QTest::newRow("deleted, slot reused") << "delete append" << QStringList{"A", "Z"};
    QTest::newRow("emptied and refilled") << "empty append" << QStringList{"X", "Y"};
}

void TestQzMemTable::editOfRecordGoneMeanwhile()
{
    QFETCH(QString, meanwhile);
    QFETCH(QStringList, after);
    auto owner = makeTable({"A", "B"});
    TQzMemTable attached;
    attached.setAttachedTo(owner.get());
    attached.Open();
    attached.Last();
    attached.Edit();
    attached.FieldByName("Code")->setAsString(QStringLiteral("EDITED"));
    if (meanwhile.startsWith(QLatin1String("delete"))) {
        owner->Last();
        owner->Delete();
    } else {
        // Emptying restarts the identifiers at 0, so X gets 0 and the Y added below gets 1, the
        // identifier B had. Comparing identifiers alone would take Y for the record being edited.
        owner->EmptyTable();
        owner->AppendRecord({QStringLiteral("X")});
    }
    if (meanwhile.endsWith(QLatin1String("append")))
        owner->AppendRecord({meanwhile.startsWith(QLatin1String("delete")) ? QStringLiteral("Z") : QStringLiteral("Y")});
    // The edit has nothing to land on: it fails and overwrites no other record.
    QCOMPARE(errorOf([&] { attached.Post(); }),
             QStringLiteral("Could'nt perform operation since key fields changed."));
    QCOMPARE(attached.State(), TDataSetState::dsEdit);
    // The failed edit is still open, so it is cancelled before the rows are listed.
    attached.Cancel();
    QCOMPARE(column(*owner), after);
    QCOMPARE(column(attached), after);
}

void TestQzMemTable::autoIncAndCopyRecords()
{
    auto source = makeTable({"A", "B", "C"});
    TField *calc = nullptr;
    TQzMemTable dest;
    dest.FieldDefs().Add(QStringLiteral("ID"), TFieldType::ftAutoInc);
    dest.FieldDefs().Add(QStringLiteral("code"), TFieldType::ftString, 10);
    dest.FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    dest.CreateTable();
    // The lookup field is added after CreateTable, which would have removed it, and before Open.
    // Name also exists in the source, but a lookup field takes no copied value and stays null.
    calc = TField::create(TFieldType::ftString, &dest);
    calc->setFieldName(QStringLiteral("Name"));
    calc->setFieldKind(TFieldKind::fkLookup);
    calc->setDataSet(&dest);
    dest.Open();
    dest.FieldByName("Qty")->setReadOnly(true); // copying lifts the refusal
    QStringList events;
    dest.OnNewRecord = [&](TDataSet *d) { events << "new:" + d->FieldByName("code")->AsString(); };
    dest.AfterPost = [&](TDataSet *) { events << "post"; };
    dest.BeforeScroll = [&](TDataSet *) { events << "scroll"; };
    // The fields are paired by name without regard to case, Code with code. ID has no counterpart
    // in the source and is numbered by the table itself.
    QCOMPARE(LoadDataSetToMemTable(&dest, source.get(), &dest, source->RecordCount()), 0);
    // The code is still empty when the handler runs, which gives new: without a value. No post or
    // scroll entry appears, because those handlers are taken off during the copy.
    QCOMPARE(events, (QStringList{"new:", "new:", "new:"})); // values come after the new-record handler
    QVERIFY(dest.AfterPost); // handlers are back
    QCOMPARE(column(dest, "code"), (QStringList{"A", "B", "C"}));
    QCOMPARE(column(dest, "ID"), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(dest, "Qty"), (QStringList{"1", "2", "3"}));
    QCOMPARE(column(dest, "Name"), (QStringList{"<null>", "<null>", "<null>"}));
    // The last argument limits the copy to two records and the result is the number copied, so the
    // table grows from 3 to 5.
    QCOMPARE(dest.CopyRecords(source.get(), &dest, 2), 2);
    QCOMPARE(dest.RecordCount(), 5);
}

void TestQzMemTable::copyStructure()
{
    TQzMemTable source;
    source.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 8);
    source.FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftCurrency);
    source.FieldDefs().Add(QStringLiteral("Cursor"), TFieldType::ftCursor);
    source.FieldDefs().Add(QStringLiteral("Ref"), TFieldType::ftReference);
    TQzMemTable target;
    target.FieldDefs().Add(QStringLiteral("Old"), TFieldType::ftInteger);
    target.CreateTable();
    target.Open();
    // An open table refuses a new structure, and it has to be closed first. A null source, tried
    // next, is no error and leaves the single definition as it was.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, target.CopyStructure(&source));
    target.Close();
    target.CopyStructure(nullptr);
    QCOMPARE(target.FieldDefs().Count(), 1);
    // Called this way, the copy leaves out the cursor and reference fields, the same two types
    // that Open refuses in unsupportedTypeRefusedAtOpen. The old definition is replaced, not added
    // to.
    target.CopyStructure(&source, 1);
    QVERIFY(!target.Active());
    QStringList names;
    for (const TFieldDef &d : target.FieldDefs())
        names << d.Name;
    QCOMPARE(names, (QStringList{"Code", "Price"}));
    // The field objects from the earlier Open must be gone as well, since they belong to the old
    // definition. The steps below show that the copied structure can be created, opened and
    // filled.
    QVERIFY(target.Fields().isEmpty());
    target.CreateTable();
    target.Open();
    target.AppendRecord({QStringLiteral("A1"), QVariant()});
    QCOMPARE(target.FieldByName(QStringLiteral("Code"))->AsString(), QStringLiteral("A1"));
}

// This main sets up a QCoreApplication only, so the tests run without a window system.
QTEST_GUILESS_MAIN(TestQzMemTable)
#include "tst_qzmemtable.moc"
