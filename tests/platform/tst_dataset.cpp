/*
 * Drives the data set classes through an in-memory set and checks what comes out: the order of
 * events, the state after a call, the text and values of fields, the notices sent to linked
 * controls and the rows finally stored. VectorDataSet overrides the storage hooks of the base, so
 * a call such as Next() or Post() on the base ends in a change of its cursor or its rows.
 * RecordingLink stands where a control would and logs its notices as short strings. The tests
 * build their objects locally, most of them from the three rows of makeSet(), so no state passes
 * from one test to another. Expected row numbers, sums and texts in the tests follow from those
 * three rows.
 */
#include "platform/DataSet.h"
#include "platform/DataSetModel.h"
#include "platform/DataSource.h"

#include <QSignalSpy>
#include <QtTest>

using namespace qz;

namespace {

// The smallest concrete data set: rows in a vector, the cursor an index.
// It shows how a data set supplies records to the base.
class VectorDataSet : public TDataSet {
public:
    using TDataSet::TDataSet;
    // Values lie in the order of the field definitions, data fields only. Tests read this directly
    // to see what was really stored, past the record buffer.
    QList<QVector<QVariant>> rows;
    // Runs from -1 (before the first row) to rows.size() (after the last). Only the values between
    // those two name a row.
    int pos = -1;
    // CanModify() reads this at call time, so a test may switch it on while the set is open.
    bool readOnly = false;

    bool CanModify() const override { return !readOnly; }
    using TDataSet::SetKey;
    // Kept apart from the record buffers, so values written in dsSetKey leave the current row
    // alone.
    TRecordBuffer key;

protected:
    TRecordBuffer *KeyBuffer() override { return &key; }
    // Starting before the first row lets a gmNext fetch deliver row 0.
    void InternalOpen() override { pos = -1; }
    void InternalClose() override {}
    // First and last park the cursor outside the rows, not on one. From -1 a gmNext fetch gives
    // row 0; from rows.size() a gmPrior fetch gives the last row. Parking on the row itself would
    // make that fetch skip it.
    void InternalFirst() override { pos = -1; }
    void InternalLast() override { pos = int(rows.size()); }
    // Moves by mode, then reports the end, the beginning or a filled buffer. The cursor stays
    // where the fetch ended, so the next call goes on from there. The third argument is not used.
    TGetResult GetRecord(TRecordBuffer &b, TGetMode mode, bool) override
    {
        // A row the filter refuses sends gmNext and gmPrior round again for another step. With a
        // filter that refuses Qty 2 and pos at 0, gmNext tries row 1, is refused, and returns row
        // 2. The loop ends because the clamped cursor must reach one of the two ends.
        for (;;) {
            // The clamps hold the cursor one step outside the rows at most. With three rows,
            // repeated gmNext calls stay at 3, so a single gmPrior is enough to get back to row 2.
            if (mode == TGetMode::gmNext)
                pos = qMin(pos + 1, int(rows.size()));
            else if (mode == TGetMode::gmPrior)
                pos = qMax(pos - 1, -1);
            // On an empty set gmNext goes from -1 to 0, which is already rows.size(), and reports
            // the end; gmPrior stays at -1 and reports the beginning. Neither reads a row.
            if (pos >= rows.size())
                return TGetResult::grEOF;
            // Needed before fill(), which indexes rows without a check of its own.
            if (pos < 0)
                return TGetResult::grBOF;
            // The buffer is filled before the filter is asked, since FilterAccepts() judges the
            // record in b.
            fill(pos, b);
            if (FilterAccepts(b))
                return TGetResult::grOK;
            // gmCurrent does not move, so another round would test the same refused row forever.
            if (mode == TGetMode::gmCurrent)
                return TGetResult::grError;
        }
    }
    // recNo counts from 1 and the cursor from 0. This relies on the recNo that fill() put into the
    // buffer.
    void InternalSetToRecord(const TRecordBuffer &b) override { pos = b.recNo - 1; }
    // Edit overwrites the row under the cursor; any other state inserts a new one. In both cases
    // pos ends on the stored row.
    void InternalPost() override
    {
        // The buffer can have more slots than the stored row, as fill() widens it to
        // BufferSlotCount(). Only the leading data slots go back into rows.
        QVector<QVariant> v = ActiveBuffer().values.mid(0, DataSlotCount());
        if (State() == TDataSetState::dsEdit) {
            rows[pos] = v;
        } else {
            // An append goes behind the last row whatever the cursor says. A plain insert keeps
            // pos, so the row now there moves down by one.
            if (Appending())
                pos = int(rows.size());
            // The cursor may be parked outside the rows, while insert() needs an index from 0 to
            // rows.size(). On an empty set, for example, -1 becomes 0.
            pos = qBound(0, pos, int(rows.size()));
            rows.insert(pos, v);
        }
    }
    // Afterwards pos names the row that followed, or equals rows.size() if the last row went. pos
    // must name a row on entry.
    void InternalDelete() override { rows.removeAt(pos); }
    // Counts the stored rows, including those a filter hides.
    int GetRecordCount() const override { return int(rows.size()); }
    // The bookmark is the record number as decimal text, for example "3" for row 2. It marks a
    // position and not a record: after an insert or delete further up it leads to another row.
    TBookmark BookmarkOf(const TRecordBuffer &b) const override { return QByteArray::number(b.recNo); }
    // Undoes BookmarkOf(): "3" gives pos 2. Text that is no number converts to 0 and so parks the
    // cursor at -1.
    void InternalGotoBookmark(const TBookmark &bm) override { pos = bm.toInt() - 1; }
    // Reads a row by its index without moving the cursor and without asking the filter. An index
    // outside the rows returns false and leaves b untouched.
    bool GetRowRecord(int row, TRecordBuffer &b) const override
    {
        if (row < 0 || row >= rows.size())
            return false;
        fill(row, b);
        return true;
    }
    int CurrentRow() const override { return pos; }
    // Takes the row unchecked; GetRecord() reports an end if it lies outside the rows.
    void SetCurrentRow(int row) override { pos = row; }

private:
    // Turns a stored row into a record buffer. The row index must be valid.
    void fill(int row, TRecordBuffer &b) const
    {
        b.values = rows[row];
        // The added slots hold invalid variants, which read as null until something writes them.
        b.values.resize(BufferSlotCount());
        // Row 1 becomes recNo 2 with id 1. InternalSetToRecord() and BookmarkOf() both depend on
        // recNo being one above the row.
        b.recNo = row + 1;
        b.id = row;
    }
};

// Records the notices a data-aware control gets.
class RecordingLink : public TDataLink {
public:
    // Notices in order of arrival. Tests clear it before a step, so that the comparison covers
    // that step alone.
    QStringList log;

protected:
    // Active() is read while the notice runs, so the entry shows the state the link has at that
    // moment, as 1 or 0.
    void ActiveChanged() override { log << QStringLiteral("active:%1").arg(Active()); }
    void DataSetChanged() override { log << QStringLiteral("dataset"); }
    void DataSetScrolled(int d) override { log << QStringLiteral("scroll:%1").arg(d); }
    void EditingChanged() override { log << QStringLiteral("editing:%1").arg(Editing()); }
    void LayoutChanged() override { log << QStringLiteral("layout"); }
    // A null field is logged as "record:" with no name behind it, which is what
    // linkNotifications() expects after Edit().
    void RecordChanged(TField *f) override { log << QStringLiteral("record:%1").arg(f ? f->FieldName() : QString()); }
    // Logs the request but writes nothing back; fieldDataLink() covers a link that does.
    void UpdateData() override { log << QStringLiteral("update"); }
};

// Returns a closed set with its field definitions and rows in place. Many tests rely on these
// values: Qty counts 1, 2, 3, the cursor opens on A, and C has no price. A change here shifts
// expected results all over the file.
std::unique_ptr<VectorDataSet> makeSet()
{
    auto ds = std::make_unique<VectorDataSet>();
    // The last two arguments are the size and the required flag. Posting without a Code therefore
    // fails, and longer text is cut to 10 characters.
    ds->FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10, true);
    ds->FieldDefs().Add(QStringLiteral("Qty"), TFieldType::ftInteger);
    ds->FieldDefs().Add(QStringLiteral("Price"), TFieldType::ftCurrency);
    // Prices are wrapped as Money inside a QVariant. The missing price of C is there for the
    // search with a null key in filterAndLocate().
    ds->rows = {{QStringLiteral("A"), 1, QVariant::fromValue(Money::fromUnits(10))},
                {QStringLiteral("B"), 2, QVariant::fromValue(*Money::parse("2.5"))},
                {QStringLiteral("C"), 3, QVariant()}};
    return ds;
}

// Hooks every event of a data set into one log.
void hookEvents(TDataSet &ds, QStringList &log)
{
    // Builds one handler per name. The name is held as a bare pointer, which works because the
    // calls below pass string literals; the log is held by reference, so all handlers append to
    // the same list.
    auto add = [&log](const char *name) { return [&log, name](TDataSet *) { log << QString::fromLatin1(name); }; };
    ds.BeforeOpen = add("BeforeOpen");
    ds.AfterOpen = add("AfterOpen");
    ds.BeforeClose = add("BeforeClose");
    ds.AfterClose = add("AfterClose");
    ds.BeforeInsert = add("BeforeInsert");
    ds.AfterInsert = add("AfterInsert");
    ds.BeforeEdit = add("BeforeEdit");
    ds.AfterEdit = add("AfterEdit");
    ds.BeforePost = add("BeforePost");
    ds.AfterPost = add("AfterPost");
    ds.BeforeCancel = add("BeforeCancel");
    ds.AfterCancel = add("AfterCancel");
    ds.BeforeDelete = add("BeforeDelete");
    ds.AfterDelete = add("AfterDelete");
    ds.BeforeScroll = add("BeforeScroll");
    ds.AfterScroll = add("AfterScroll");
    ds.OnNewRecord = add("OnNewRecord");
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot ending in _data with the slot of the
// same name, calling the test once per table row. A renamed test therefore needs its _data slot
// renamed too.
class TestDataSet : public QObject {
    Q_OBJECT
private slots:
    void eventOrder_data();
    void eventOrder();
    void states_data();
    void states();
    void statesSeenByHandlers();
    void cursorMoves();
    void editCancelRestoresOldValues();
    void requiredFieldsAndErrors();
    void postErrorHandler();
    void fieldConversions_data();
    void fieldConversions();
    void fieldAccessors_data();
    void fieldAccessors();
    void fieldNamesMatch_data();
    void fieldNamesMatch();
    void fieldProperties();
    void displayTextAndHooks();
    void calculatedAndLookupFields();
    void filterAndLocate();
    void linkNotifications();
    void disableControls();
    void fieldDataLink();
    void modelShowsRowsAndInsert();
    void circularSourceRefused();
};

// The action is a keyword that eventOrder() turns into calls. A new row needs a branch there,
// otherwise nothing runs and the log stays empty.
void TestDataSet::eventOrder_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("expected");
    // Opening makes a record current, so AfterScroll comes, but with no BeforeScroll, as there was
    // no record to leave.
    QTest::newRow("open") << "open" << QStringList{"BeforeOpen", "AfterOpen", "AfterScroll"};
    QTest::newRow("close") << "close" << QStringList{"BeforeClose", "AfterClose"};
    // Moving to the new record is part of the insert, so the scroll pair lies between BeforeInsert
    // and the end of the list, with OnNewRecord inside it.
    QTest::newRow("append") << "append"
                            << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"};
    // Edit and post stay on the same record, hence no scroll events.
    QTest::newRow("edit post") << "editpost" << QStringList{"BeforeEdit", "AfterEdit", "BeforePost", "AfterPost"};
    QTest::newRow("edit cancel") << "editcancel"
                                 << QStringList{"BeforeEdit", "AfterEdit", "BeforeCancel", "AfterCancel"};
    QTest::newRow("delete") << "delete"
                            << QStringList{"BeforeDelete", "BeforeScroll", "AfterDelete", "AfterScroll"};
    QTest::newRow("next") << "next" << QStringList{"BeforeScroll", "AfterScroll"};
    // At the end there is no record to move to, so not even BeforeScroll may fire.
    QTest::newRow("next at end") << "nextatend" << QStringList{};
    // Cancelling an insert goes back to a real record and therefore scrolls, unlike cancelling an
    // edit.
    QTest::newRow("insert cancel")
        << "insertcancel"
        << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                       "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll"};
    // Next() first cancels the untouched insert, with its own scroll pair, and then moves. That is
    // why two scroll pairs close the list.
    QTest::newRow("unmodified insert cancelled by move")
        << "insertmove"
        << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                       "BeforeCancel", "BeforeScroll", "AfterCancel", "AfterScroll", "BeforeScroll", "AfterScroll"};
    // A written field makes Next() post the insert instead of cancelling it. The post brings no
    // scroll events, so the one pair at the end belongs to the move.
    QTest::newRow("modified insert posted by move")
        << "insertpostmove"
        << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll",
                       "BeforePost", "AfterPost", "BeforeScroll", "AfterScroll"};
    // With no record to edit, Edit() goes the way of an insert, and BeforeEdit does not appear.
    QTest::newRow("edit of an empty set appends")
        << "editempty" << QStringList{"BeforeInsert", "BeforeScroll", "OnNewRecord", "AfterInsert", "AfterScroll"};
    // One pair, although the match is two rows away: the search itself is silent.
    QTest::newRow("locate") << "locate" << QStringList{"BeforeScroll", "AfterScroll"};
}

void TestDataSet::eventOrder()
{
    QFETCH(QString, action);
    QFETCH(QStringList, expected);
    auto ds = makeSet();
    QStringList log;
    // Hooks go in after Open() for all actions but "open" itself, so the log holds the events of
    // the action and not those of the preparation.
    if (action != QLatin1String("open")) {
        ds->Open();
        // Reaching the end happens before the hooks are set, which keeps the events of Last() out
        // of the log.
        if (action == QLatin1String("nextatend"))
            ds->Last();
        hookEvents(*ds, log);
    } else {
        hookEvents(*ds, log);
    }
    if (action == QLatin1String("open")) {
        ds->Open();
    } else if (action == QLatin1String("close")) {
        ds->Close();
    } else if (action == QLatin1String("append")) {
        ds->Append();
    } else if (action == QLatin1String("editpost")) {
        ds->Edit();
        ds->FieldByName("Qty")->setAsInteger(5);
        ds->Post();
    } else if (action == QLatin1String("editcancel")) {
        ds->Edit();
        ds->Cancel();
    } else if (action == QLatin1String("delete")) {
        ds->Delete();
    } else if (action == QLatin1String("next") || action == QLatin1String("nextatend")) {
        // From A the first call reaches B, the second C, and the third runs into the end. For
        // "nextatend" all three must stay silent.
        ds->Next();
        ds->Next();
        ds->Next();
        // The first move logs one pair and later ones add more; the expectation is about a single
        // move.
        if (action == QLatin1String("next"))
            log = log.mid(0, 2);
    } else if (action == QLatin1String("insertmove")) {
        ds->Insert();
        ds->Next();
    } else if (action == QLatin1String("insertcancel")) {
        ds->Insert();
        ds->Cancel();
    } else if (action == QLatin1String("insertpostmove")) {
        ds->Insert();
        // Marks the insert as modified and also fills the required field, without which the post
        // made by Next() would fail.
        ds->FieldByName("Code")->setAsString(QStringLiteral("N"));
        ds->Next();
    } else if (action == QLatin1String("editempty")) {
        // The rows vanish behind the back of the open set, so it is closed and opened again to
        // notice that it is empty. The events of doing so are then cleared from the log.
        ds->rows.clear();
        ds->Close();
        ds->Open();
        log.clear();
        ds->Edit();
    } else if (action == QLatin1String("locate")) {
        QVERIFY(ds->Locate(QStringLiteral("Code"), QStringLiteral("C")));
    }
    QCOMPARE(log, expected);
}

// The steps are keywords for states(). The code column is what the set shows and the stored column
// what rows holds, so a row can tell a value in a buffer from one that was saved.
void TestDataSet::states_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("states"); // the state after each step
    QTest::addColumn<QString>("code");       // what the Code field reads at the end
    QTest::addColumn<QString>("stored");     // the first stored record's Code at the end
    // These texts must match the ones the name lambda in states() returns.
    const QString in = QStringLiteral("inactive"), br = QStringLiteral("browse"), ed = QStringLiteral("edit"),
                  ins = QStringLiteral("insert"), key = QStringLiteral("setkey");
    // A closed set has no Code to read, so the code column is not compared here.
    QTest::newRow("open, close") << QStringList{"open", "close"} << QStringList{br, in} << QString() << "A";
    QTest::newRow("edit, post") << QStringList{"open", "edit", "write", "post"} << QStringList{br, ed, ed, br} << "W" << "W";
    QTest::newRow("edit, cancel") << QStringList{"open", "edit", "write", "cancel"} << QStringList{br, ed, ed, br}
                                  << "A" << "A";
    QTest::newRow("append, cancel") << QStringList{"open", "append", "cancel"} << QStringList{br, ins, br} << "A" << "A";
    // The cursor is on A, and an insert goes before it, so W becomes the first stored row.
    QTest::newRow("insert, write, post") << QStringList{"open", "insert", "write", "post"}
                                         << QStringList{br, ins, ins, br} << "W" << "W";
    // Insert() saves W into the first row and then shows a blank record, hence an empty code
    // beside a stored W.
    QTest::newRow("edit, then insert posts the edit")
        << QStringList{"open", "edit", "write", "insert"} << QStringList{br, ed, ed, ins} << QString() << "W";
    // The write lands in the key buffer: Code reads W while the stored row still has A.
    QTest::newRow("set key reads the key buffer") << QStringList{"open", "setkey", "write"}
                                                  << QStringList{br, key, key} << "W" << "A";
    // Post ends the key state without touching the row, so Code reads A again.
    QTest::newRow("set key kept by post") << QStringList{"open", "setkey", "write", "post"}
                                          << QStringList{br, key, key, br} << "A" << "A";
    QTest::newRow("set key, cancel") << QStringList{"open", "setkey", "cancel"} << QStringList{br, key, br} << "A" << "A";
    QTest::newRow("close while editing") << QStringList{"open", "edit", "close"} << QStringList{br, ed, in} << QString() << "A";
}

void TestDataSet::states()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, states);
    QFETCH(QString, code);
    QFETCH(QString, stored);
    auto ds = makeSet();
    // States outside these five come out as "other", which no table row expects, so a stray state
    // fails the comparison.
    auto name = [](TDataSetState s) {
        switch (s) {
        case TDataSetState::dsInactive: return QStringLiteral("inactive");
        case TDataSetState::dsBrowse: return QStringLiteral("browse");
        case TDataSetState::dsEdit: return QStringLiteral("edit");
        case TDataSetState::dsInsert: return QStringLiteral("insert");
        case TDataSetState::dsSetKey: return QStringLiteral("setkey");
        default: return QStringLiteral("other");
        }
    };
    QStringList seen;
    // as_const keeps the loop from detaching the shared list.
    for (const QString &step : std::as_const(steps)) {
        // An unknown step does nothing, yet its state is still recorded below.
        if (step == QLatin1String("open")) ds->Open();
        else if (step == QLatin1String("close")) ds->Close();
        else if (step == QLatin1String("edit")) ds->Edit();
        else if (step == QLatin1String("append")) ds->Append();
        else if (step == QLatin1String("insert")) ds->Insert();
        else if (step == QLatin1String("post")) ds->Post();
        else if (step == QLatin1String("cancel")) ds->Cancel();
        else if (step == QLatin1String("setkey")) ds->SetKey();
        else if (step == QLatin1String("write")) ds->FieldByName("Code")->setAsString(QStringLiteral("W"));
        // One entry per step, so the list lines up with the steps and a mismatch shows which step
        // went wrong.
        seen << name(ds->State());
    }
    QCOMPARE(seen, states);
    // Default fields are gone after a close, so FieldByName() would throw on an inactive set.
    if (ds->Active())
        QCOMPARE(ds->FieldByName("Code")->AsString(), code);
    QCOMPARE(ds->rows[0][0].toString(), stored);
}

// Handlers run while the set is in a special state. The test notes the state each handler sees and
// checks that the set is back in its normal state afterwards.
void TestDataSet::statesSeenByHandlers()
{
    auto ds = makeSet();
    // The fields are created by hand because a calculated field has no field definition. With
    // fields of its own the set does not create default ones, so the three data fields have to be
    // made here as well.
    TField *total = TField::create(TFieldType::ftInteger, ds.get());
    for (const char *n : {"Code", "Qty", "Price"}) {
        TField *f = TField::create(ds->FieldDefs().Find(QString::fromLatin1(n)).DataType, ds.get());
        f->setFieldName(QString::fromLatin1(n));
        f->setDataSet(ds.get());
    }
    total->setFieldName(QStringLiteral("Twice"));
    total->setFieldKind(TFieldKind::fkCalculated);
    total->setDataSet(ds.get());
    QList<TDataSetState> calcStates, filterStates, validateStates;
    ds->OnCalcFields = [&](TDataSet *d) {
        calcStates << d->State();
        d->FieldByName("Twice")->setAsInteger(d->FieldByName("Qty")->AsInteger() * 2);
    };
    // Refuses B, whose Qty is 2.
    ds->OnFilterRecord = [&](TDataSet *d, bool &accept) {
        filterStates << d->State();
        accept = d->FieldByName("Qty")->AsInteger() != 2;
    };
    // Can be set before Open() because the fields exist already; default fields would not be there
    // yet.
    ds->FieldByName("Qty")->OnValidate = [&](TField *f) { validateStates << f->DataSet()->State(); };
    ds->Open();
    // all_of is true for an empty list, so the test first makes sure that the handler ran at all.
    QVERIFY(!calcStates.isEmpty());
    QVERIFY(std::all_of(calcStates.begin(), calcStates.end(),
                        [](TDataSetState s) { return s == TDataSetState::dsCalcFields; }));
    // Switching the filter on while the set is open is enough to make it run; no move is needed.
    ds->setFiltered(true);
    QVERIFY(!filterStates.isEmpty());
    QVERIFY(std::all_of(filterStates.begin(), filterStates.end(),
                        [](TDataSetState s) { return s == TDataSetState::dsFilter; }));
    QCOMPARE(ds->State(), TDataSetState::dsBrowse);
    ds->Edit();
    ds->FieldByName("Qty")->setAsInteger(5);
    // Exactly one entry: the write was validated once, in the edit state, and neither opening nor
    // filtering validated anything.
    QCOMPARE(validateStates, QList<TDataSetState>{TDataSetState::dsEdit});
    // Writing Qty recalculates at once, 5 * 2 = 10, without waiting for a post.
    QCOMPARE(total->AsInteger(), 10);
    // Old values: the record as it was when editing began, also in calculated fields' source.
    QCOMPARE(ds->FieldByName("Qty")->OldValue().toInt(), 1);
    QCOMPARE(ds->FieldByName("Qty")->NewValue().toInt(), 5);
    QCOMPARE(ds->State(), TDataSetState::dsEdit);
    ds->Cancel();
    // Cancel restores Qty to 1 and the calculated value follows, 1 * 2 = 2.
    QCOMPARE(total->AsInteger(), 2);
}

void TestDataSet::cursorMoves()
{
    auto ds = makeSet();
    ds->Open();
    QVERIFY(ds->Bof());
    QVERIFY(!ds->Eof());
    QCOMPARE(ds->RecNo(), 1);
    QCOMPARE(ds->RecordCount(), 3);
    // MoveBy() returns the distance really moved. From record 1 of 3 only two of the five steps
    // are possible.
    QCOMPARE(ds->MoveBy(5), 2);
    // Eof() is true while C is still the current record, so the end flag does not mean that there
    // is nothing to read.
    QVERIFY(ds->Eof());
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("C"));
    // Taken on C, which is record 3, and used after First() has moved the cursor away.
    TBookmark bm = ds->GetBookmark();
    ds->First();
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("A"));
    ds->GotoBookmark(bm);
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("C"));
    ds->setRecNo(2);
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("B"));
    ds->setRecNo(0); // out of range: nothing happens
    QCOMPARE(ds->RecNo(), 2);
    // Delete the last record: the one before becomes current.
    ds->Last();
    // The cursor had index 2 and only two rows remain, so there is no following record to take
    // over.
    ds->Delete();
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("B"));
    QCOMPARE(ds->RecordCount(), 2);
    // Insert goes before the current record.
    ds->Insert();
    // B is current at index 1. The new row takes that index and B moves to 2, so the record number
    // stays 2.
    ds->FieldByName("Code")->setAsString(QStringLiteral("X"));
    ds->Post();
    QCOMPARE(ds->RecNo(), 2);
    QCOMPARE(ds->rows[1][0].toString(), QStringLiteral("X"));
    ds->Close();
    // The count is 0 because the set is closed; the rows themselves are still in the vector.
    QCOMPARE(ds->RecordCount(), 0);
    QVERIFY(ds->FindField("Code") == nullptr); // default fields go with the close
}

void TestDataSet::editCancelRestoresOldValues()
{
    auto ds = makeSet();
    ds->Open();
    // The pointer is kept across edit and cancel, which holds as long as the set stays open.
    TField *qty = ds->FieldByName("Qty");
    ds->Edit();
    qty->setAsInteger(42);
    QCOMPARE(qty->AsInteger(), 42);
    // The edit works on a copy: the field reads 42 while the old value remains at 1.
    QCOMPARE(qty->OldValue().toInt(), 1);
    QVERIFY(ds->Modified());
    ds->Cancel();
    QCOMPARE(ds->State(), TDataSetState::dsBrowse);
    QCOMPARE(qty->AsInteger(), 1);
    // The stored row was not touched at any time during the edit.
    QCOMPARE(ds->rows[0][1].toInt(), 1);
    // A failed write leaves nothing in the buffer.
    ds->Edit();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, qty->setAsString(QStringLiteral("abc")));
    QCOMPARE(qty->AsInteger(), 1);
    // Back to browse, so that the write below meets a set that is not being edited.
    ds->Cancel();
    // Writing outside an edit state is refused.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, qty->setAsInteger(3));
}

void TestDataSet::requiredFieldsAndErrors()
{
    auto ds = makeSet();
    ds->Open();
    // Code is left empty on purpose; writing Qty alone does not satisfy the required check.
    ds->Append();
    ds->FieldByName("Qty")->setAsInteger(9);
    // Written out as try and catch because the text of the message matters here, not just its
    // type.
    try {
        ds->Post();
        QFAIL("post without a required value");
    } catch (const EDatabaseError &e) {
        QCOMPARE(e.message(), QStringLiteral("Field 'Code' must have a value"));
    }
    // A failed post keeps the insert open and stores nothing, so the same record can be completed
    // and posted again below.
    QCOMPARE(ds->State(), TDataSetState::dsInsert);
    QCOMPARE(ds->rows.size(), 3);
    // Fourteen letters for a field of size 10: the text is shortened without an error, unlike a
    // number that does not fit.
    ds->FieldByName("Code")->setAsString(QStringLiteral("ABCDEFGHIJKLMN"));
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("ABCDEFGHIJ")); // cut to Size
    ds->Post();
    QCOMPARE(ds->rows.size(), 4);
    QCOMPARE(ds->RecNo(), 4);
    // Makes CanModify() false, which Edit() answers with an exception.
    ds->readOnly = true;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Edit());
    // FieldByName() throws for an unknown name, whereas FindField() returns null.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Nope"));
}

void TestDataSet::postErrorHandler()
{
    auto ds = makeSet();
    ds->Open();
    int calls = 0;
    // The hook already reads the new value through the field. If it throws, the value is dropped
    // and the old one returns.
    ds->FieldByName("Qty")->OnValidate = [&](TField *f) {
        if (f->AsInteger() < 0)
            throw EDatabaseError(QStringLiteral("negative"));
    };
    ds->Edit();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->FieldByName("Qty")->setAsInteger(-1));
    QCOMPARE(ds->FieldByName("Qty")->AsInteger(), 1); // refused by the validation hook
    ds->Cancel();
    // Throws on the first call only, so the second Post() below goes through with the same edit.
    ds->BeforePost = [&](TDataSet *) {
        if (++calls == 1)
            throw EDatabaseError(QStringLiteral("once"));
    };
    ds->OnPostError = [](TDataSet *, const EDatabaseError &, TDataAction &a) { a = TDataAction::daAbort; };
    ds->Edit();
    ds->FieldByName("Qty")->setAsInteger(7);
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Post()); // BeforePost is not guarded by the handler
    // The edit with its 7 survived the exception, which is why Post() can simply be repeated.
    QCOMPARE(ds->State(), TDataSetState::dsEdit);
    ds->Post();
    QCOMPARE(ds->rows[0][1].toInt(), 7);
    // A missing required value reaches the handler, which may retry after filling it in.
    QStringList heard;
    // The handler repairs the cause in the insert buffer before asking for a retry. The single
    // entry in heard shows that the second attempt passed.
    ds->OnPostError = [&](TDataSet *d, const EDatabaseError &e, TDataAction &a) {
        heard << e.message();
        d->FieldByName("Code")->setAsString(QStringLiteral("R"));
        a = TDataAction::daRetry;
    };
    ds->Append();
    ds->Post();
    QCOMPARE(heard, QStringList{"Field 'Code' must have a value"});
    // One row was added, not two, despite the two attempts.
    QCOMPARE(ds->rows.size(), 4);
    QCOMPARE(ds->rows[3][0].toString(), QStringLiteral("R"));
    // Abort leaves the insert in place and raises the quiet abort.
    ds->OnPostError = [](TDataSet *, const EDatabaseError &, TDataAction &a) { a = TDataAction::daAbort; };
    ds->Append();
    // With daAbort the caller gets EAbort in place of the database error.
    QVERIFY_THROWS_EXCEPTION(EAbort, ds->Post());
    QCOMPARE(ds->State(), TDataSetState::dsInsert);
    // Drops the blank insert, so the four stored rows are unchanged for the part below.
    ds->Cancel();
    // The edit and delete handlers guard their operations the same way.
    int editHeard = 0, deleteHeard = 0;
    // Both handlers only count here. The operations succeed, so neither may be called.
    ds->OnDeleteError = [&](TDataSet *, const EDatabaseError &, TDataAction &a) { ++deleteHeard; a = TDataAction::daFail; };
    ds->OnEditError = [&](TDataSet *, const EDatabaseError &, TDataAction &) { ++editHeard; };
    ds->First();
    ds->Delete();
    QCOMPARE(deleteHeard, 0); // nothing failed
    QCOMPARE(ds->rows.size(), 3);
    ds->Edit();
    QCOMPARE(editHeard, 0);
    ds->Cancel();
}

// One row per text to be written. For ok rows the columns give the value as stored text and as
// shown to the user; for the others the write must throw and the two texts are not used.
void TestDataSet::fieldConversions_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<QString>("display");
    QTest::addColumn<bool>("ok");
    // Field types travel through the table as int and are cast back in the test.
    auto t = [](TFieldType f) { return int(f); };
    QTest::newRow("integer") << t(TFieldType::ftInteger) << "42" << "42" << "42" << true;
    QTest::newRow("integer letters") << t(TFieldType::ftInteger) << "4x" << "" << "" << false;
    // The largest 16-bit signed value is 32767.
    QTest::newRow("smallint range") << t(TFieldType::ftSmallint) << "40000" << "" << "" << false;
    QTest::newRow("word negative") << t(TFieldType::ftWord) << "-1" << "" << "" << false;
    // Beyond 32 bits, so the value must not pass through a plain int on the way.
    QTest::newRow("largeint") << t(TFieldType::ftLargeint) << "9000000000" << "9000000000" << "9000000000" << true;
    QTest::newRow("float") << t(TFieldType::ftFloat) << "12.5" << "12.5" << "12.5" << true;
    // The display pads to two decimals while the stored text keeps its own form.
    QTest::newRow("currency") << t(TFieldType::ftCurrency) << "12.5" << "12.5" << "12.50" << true;
    // The third decimal disappears from the display only; AsString() still gives 0.125.
    QTest::newRow("bcd") << t(TFieldType::ftBCD) << "0.125" << "0.125" << "0.12" << true;
    QTest::newRow("boolean") << t(TFieldType::ftBoolean) << "true" << "True" << "True" << true;
    QTest::newRow("date") << t(TFieldType::ftDate) << "2024-02-29" << "2024-02-29" << "2024-02-29" << true;
    // 2024 is a leap year, so the 29th above is valid and the 30th is refused rather than carried
    // into March.
    QTest::newRow("bad date") << t(TFieldType::ftDate) << "2024-02-30" << "" << "" << false;
    QTest::newRow("time") << t(TFieldType::ftTime) << "08:30" << "08:30:00" << "08:30:00" << true;
    QTest::newRow("datetime") << t(TFieldType::ftDateTime) << "2024-03-01 08:30:15" << "2024-03-01 08:30:15"
                              << "2024-03-01 08:30:15" << true;
    // A memo shows a placeholder in the display and its content through AsString().
    QTest::newRow("memo") << t(TFieldType::ftMemo) << "备注" << "备注" << "(MEMO)" << true;
    // Empty text clears the field instead of failing as a malformed number.
    QTest::newRow("empty number is null") << t(TFieldType::ftFloat) << "" << "" << "" << true;
}

void TestDataSet::fieldConversions()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QFETCH(QString, asString);
    QFETCH(QString, display);
    QFETCH(bool, ok);
    VectorDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("F"), TFieldType(type), 20);
    ds.Open();
    ds.Append();
    TField *f = ds.FieldByName("F");
    // The record comes fresh from Append(), so a refused write must leave the field null.
    if (!ok) {
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, f->setAsString(text));
        QVERIFY(f->IsNull());
        return;
    }
    f->setAsString(text);
    ds.Post();
    QCOMPARE(f->AsString(), asString);
    QCOMPARE(f->DisplayText(), display);
    // Null exactly when the text was empty, which also keeps a converted value from being taken
    // for null.
    QCOMPARE(f->IsNull(), text.isEmpty());
}

void TestDataSet::fieldNamesMatch_data()
{
    // FieldByName and the writers find a column by its name, letter case
    // apart: ASCII names by their letters only, others by Unicode's cases.
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("same");
    QTest::newRow("same") << "BillNo" << "BillNo" << true;
    QTest::newRow("case apart") << "BillNo" << "billno" << true;
    QTest::newRow("all upper") << "ITEMCODE" << "ItemCode" << true;
    QTest::newRow("other letter") << "BillNo" << "BillNa" << false;
    QTest::newRow("shorter") << "BillNo" << "BillN" << false;
    QTest::newRow("digits and underscore") << "Qty_2" << "QTY_2" << true;
    // Pairs one bit apart that are no letters.
    QTest::newRow("@ and `") << "a@" << "a`" << false;
    // [ is 0x5B and { is 0x7B. They differ in the same bit, 0x20, that separates A from a, so a
    // comparison that merely ignored this bit would call them equal.
    QTest::newRow("[ and {") << "x[" << "x{" << false;
    QTest::newRow("^ and ~") << "^" << "~" << false;
    QTest::newRow("1 and ctrl") << "1" << QString(QChar(0x11)) << false;
    QTest::newRow("chinese") << "金额" << "金额" << true;
    QTest::newRow("chinese differs") << "金额" << "余额" << false;
    QTest::newRow("greek case") << "Σum" << "σUM" << true;
    QTest::newRow("latin-1 case") << "ÄnderungNo" << "äNDERUNGno" << true;
    // The ASCII part matches apart from case; the difference comes in the first character beyond
    // ASCII.
    QTest::newRow("ascii then other") << "Ab金" << "aB余" << false;
}

void TestDataSet::fieldNamesMatch()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, same);
    // Compared in both directions, since the answer may not depend on which name comes first.
    QCOMPARE(sameFieldName(a, b), same);
    QCOMPARE(sameFieldName(b, a), same);
}

void TestDataSet::fieldAccessors_data()
{
    // One value per field type; what each accessor reads back. An empty
    // expectation means the accessor raises for that value.
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("asString");
    QTest::addColumn<QString>("asInteger");
    QTest::addColumn<QString>("asFloat");
    QTest::addColumn<QString>("asCurrency");
    QTest::addColumn<QString>("asBoolean");
    QTest::addColumn<QString>("asDateTime");
    auto t = [](TFieldType f) { return int(f); };
    // Carries a date and a time, so the date row can show that the time is dropped and the time
    // row that the date is.
    const QDateTime when = naiveDateTime(QDate(2024, 3, 1), QTime(8, 30));
    QTest::newRow("string") << t(TFieldType::ftString) << QVariant("12") << "12" << "12" << "12" << "12.0000"
                            << "" << "";
    // A word is accepted as a boolean, but the numeric accessors raise for it.
    QTest::newRow("string yes") << t(TFieldType::ftString) << QVariant("yes") << "yes" << "" << "" << "" << "true"
                                << "";
    QTest::newRow("smallint") << t(TFieldType::ftSmallint) << QVariant(-7) << "-7" << "-7" << "-7" << "-7.0000"
                              << "true" << "";
    QTest::newRow("integer") << t(TFieldType::ftInteger) << QVariant(2147483647) << "2147483647" << "2147483647"
                             << "2147483647" << "2147483647.0000" << "true" << "";
    QTest::newRow("word") << t(TFieldType::ftWord) << QVariant(65535) << "65535" << "65535" << "65535"
                          << "65535.0000" << "true" << "";
    QTest::newRow("autoinc") << t(TFieldType::ftAutoInc) << QVariant(3) << "3" << "3" << "3" << "3.0000" << "true"
                             << "";
    // This is 2^53 + 1, the first whole number a double cannot hold. The exact text shows that
    // AsString() does not go through a float, and AsInteger() raises because the value exceeds 32
    // bits.
    QTest::newRow("largeint") << t(TFieldType::ftLargeint) << QVariant(qlonglong(9007199254740993LL))
                              << "9007199254740993" << "" << "9.00719925474099e+15" << "" << "true" << "";
    QTest::newRow("boolean") << t(TFieldType::ftBoolean) << QVariant(true) << "True" << "1" << "1" << "1.0000"
                             << "true" << "";
    // Read as a date, the number counts days from 1899-12-30: two days give 1900-01-01 and the
    // half gives noon.
    QTest::newRow("float") << t(TFieldType::ftFloat) << QVariant(2.5) << "2.5" << "2" << "2.5" << "2.5000" << "true"
                           << "1900-01-01 12:00"; // a date number
    // 1234.5678 becomes 1235 as an integer, so the value is rounded and not cut off.
    QTest::newRow("currency") << t(TFieldType::ftCurrency) << QVariant("1234.5678") << "1234.5678" << "1235"
                              << "1234.5678" << "1234.5678" << "true" << "";
    QTest::newRow("bcd") << t(TFieldType::ftBCD) << QVariant(0.125) << "0.125" << "0" << "0.125" << "0.1250"
                         << "true" << "";
    // As a float the date is its day number, 45352 days after 1899-12-30.
    QTest::newRow("date") << t(TFieldType::ftDate) << QVariant(when) << "2024-03-01" << "" << "45352" << ""
                          << "" << "2024-03-01 00:00";
    // 08:30 is 8.5 / 24 of a day. Read as a date and time it falls on day zero, 1899-12-30.
    QTest::newRow("time") << t(TFieldType::ftTime) << QVariant(when) << "08:30:00" << "" << "0.354166666666667"
                          << "" << "" << "1899-12-30 08:30";
    QTest::newRow("datetime") << t(TFieldType::ftDateTime) << QVariant(when) << "2024-03-01 08:30:00" << ""
                              << "45352.3541666667" << "" << "" << "2024-03-01 08:30";
    // The empty columns of the memo and blob rows are not checked, as the test skips these
    // accessors for blob types.
    QTest::newRow("memo") << t(TFieldType::ftMemo) << QVariant("备注") << "备注" << "" << "" << "" << "" << "";
    QTest::newRow("blob") << t(TFieldType::ftBlob) << QVariant(QByteArray("\x01\x02")) << "\x01\x02" << ""
                          << "" << "" << "" << "";
}

void TestDataSet::fieldAccessors()
{
    QFETCH(int, type);
    QFETCH(QVariant, value);
    QFETCH(QString, asString);
    QFETCH(QString, asInteger);
    QFETCH(QString, asFloat);
    QFETCH(QString, asCurrency);
    QFETCH(QString, asBoolean);
    QFETCH(QString, asDateTime);
    VectorDataSet ds;
    ds.FieldDefs().Add(QStringLiteral("F"), TFieldType(type), 20);
    ds.Open();
    ds.Append();
    TField *f = ds.FieldByName("F");
    QVERIFY(f->IsNull());
    f->setAsVariant(value);
    ds.Post();
    QVERIFY(!f->IsNull());
    QCOMPARE(f->AsString(), asString);
    // Reads through a callback, so that the exception arises inside the macro that expects it. A
    // failed check leaves the lambda only, and the test goes on to the other accessors.
    auto check = [&](const QString &expected, const std::function<QString()> &read) {
        if (expected.isEmpty()) {
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, read());
        } else {
            QCOMPARE(read(), expected);
        }
    };
    if (!isBlobType(TFieldType(type))) {
        check(asInteger, [&] { return QString::number(f->AsInteger()); });
        // Fifteen significant digits, which the expected texts in the table are written for.
        check(asFloat, [&] { return QString::number(f->AsFloat(), 'g', 15); });
        check(asCurrency, [&] { return f->AsCurrency().toString(); });
        check(asBoolean, [&] { return f->AsBoolean() ? QStringLiteral("true") : QStringLiteral("false"); });
        check(asDateTime, [&] { return f->AsDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); });
    }
    // The value survives a round trip through AsVariant, and Clear makes it null.
    const QVariant stored = f->AsVariant();
    ds.Edit();
    // Clearing gives a null and an empty text, not a zero or other default value.
    f->Clear();
    QVERIFY(f->IsNull());
    QCOMPARE(f->AsString(), QString());
    f->setAsVariant(stored);
    QCOMPARE(f->AsVariant(), stored);
    ds.Post();
}

void TestDataSet::fieldProperties()
{
    auto ds = makeSet();
    ds->Open();
    TField *code = ds->FieldByName("Code");
    TField *qty = ds->FieldByName("Qty");
    TField *price = ds->FieldByName("Price");
    QCOMPARE(code->Size(), 10);
    QVERIFY(code->Required());
    // The width of a string field follows its size.
    QCOMPARE(code->DisplayWidth(), 10);
    QCOMPARE(qty->DisplayWidth(), 11);
    QCOMPARE(code->Alignment(), TAlignment::taLeftJustify);
    QCOMPARE(qty->Alignment(), TAlignment::taRightJustify);
    QCOMPARE(price->Alignment(), TAlignment::taRightJustify);
    QCOMPARE(code->FieldKind(), TFieldKind::fkData);
    QCOMPARE(code->DisplayLabel(), QStringLiteral("Code"));
    code->setDisplayLabel(QStringLiteral("编号"));
    QCOMPARE(code->DisplayName(), QStringLiteral("编号"));
    code->setEditMask(QStringLiteral(">aaa"));
    QCOMPARE(code->EditMask(), QStringLiteral(">aaa"));
    // The format shapes DisplayText(); Text(), the form meant for editing, stays without
    // separators.
    qty->setDisplayFormat(QStringLiteral("#,##0"));
    ds->Edit();
    qty->setAsInteger(12345);
    QCOMPARE(qty->DisplayText(), QStringLiteral("12,345"));
    QCOMPARE(qty->Text(), QStringLiteral("12345"));
    ds->Cancel();
    QVERIFY(!qty->IsValidChar(QLatin1Char('a')));
    QVERIFY(qty->IsValidChar(QLatin1Char('-')));
    // True although the set is only browsing: the answer is about the field, not about the state
    // of the set.
    QVERIFY(code->CanModify());
    code->setReadOnly(true);
    QVERIFY(!code->CanModify());
    // One read-only field does not stop the edit of the record. Only the write to that field is
    // refused.
    ds->Edit();
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, code->setAsString(QStringLiteral("X")));
    ds->Cancel();
    code->setReadOnly(false);
    code->setVisible(false);
    QVERIFY(!code->Visible());
}

void TestDataSet::displayTextAndHooks()
{
    auto ds = makeSet();
    ds->Open();
    TField *price = ds->FieldByName("Price");
    QCOMPARE(price->AsCurrency(), Money::fromUnits(10));
    QCOMPARE(price->DisplayText(), QStringLiteral("10.00"));
    price->setDisplayFormat(QStringLiteral("#,##0.00"));
    ds->Edit();
    // The format hides the third decimal, but the value keeps it, as AsFloat() shows.
    price->setAsCurrency(*Money::parse("1234567.891"));
    QCOMPARE(price->DisplayText(), QStringLiteral("1,234,567.89"));
    QCOMPARE(price->AsFloat(), 1234567.891);
    ds->Cancel();
    TField *code = ds->FieldByName("Code");
    // The flag tells the two callers apart: true from DisplayText(), false from Text(). The
    // handler replaces the text altogether.
    code->OnGetText = [](TField *f, QString &text, bool display) {
        text = (display ? QStringLiteral("<%1>") : QStringLiteral("%1")).arg(f->AsString());
    };
    QStringList changed;
    // With this hook setText() leaves the storing to the handler, which must write the value
    // itself.
    code->OnSetText = [](TField *f, const QString &text) { f->setAsString(text.toUpper()); };
    // Runs after the write, so it reads the new value. One entry means one notice per change.
    code->OnChange = [&](TField *f) { changed << f->AsString(); };
    QCOMPARE(code->DisplayText(), QStringLiteral("<A>"));
    QCOMPARE(code->Text(), QStringLiteral("A"));
    ds->Edit();
    code->setText(QStringLiteral("zz"));
    QCOMPARE(code->AsString(), QStringLiteral("ZZ"));
    QCOMPARE(changed, QStringList{QStringLiteral("ZZ")});
    ds->Post();
}

void TestDataSet::calculatedAndLookupFields()
{
    // Declared before ds, so it is still alive when ds and the lookup field pointing to it are
    // destroyed.
    VectorDataSet names;
    names.FieldDefs().Add(QStringLiteral("Code"), TFieldType::ftString, 10);
    names.FieldDefs().Add(QStringLiteral("Name"), TFieldType::ftString, 20);
    names.rows = {{QStringLiteral("A"), QStringLiteral("Apple")}, {QStringLiteral("B"), QStringLiteral("Banana")}};
    names.Open();

    auto ds = makeSet();
    // Persistent fields: the data fields plus one calculated and one lookup field.
    for (const char *n : {"Code", "Qty", "Price"}) {
        TField *f = TField::create(ds->FieldDefs().Find(QString::fromLatin1(n)).DataType, ds.get());
        f->setFieldName(QString::fromLatin1(n));
        f->setDataSet(ds.get());
    }
    TField *total = TField::create(TFieldType::ftCurrency, ds.get());
    total->setFieldName(QStringLiteral("Total"));
    total->setFieldKind(TFieldKind::fkCalculated);
    total->setDataSet(ds.get());
    TField *name = TField::create(TFieldType::ftString, ds.get());
    name->setFieldName(QStringLiteral("Name"));
    name->setFieldKind(TFieldKind::fkLookup);
    // The lookup takes Code of the current record, searches the Code column of names for it and
    // delivers Name from the row found.
    name->setKeyFields(QStringLiteral("Code"));
    name->setLookupDataSet(&names);
    name->setLookupKeyFields(QStringLiteral("Code"));
    name->setLookupResultField(QStringLiteral("Name"));
    name->setDataSet(ds.get());
    ds->OnCalcFields = [](TDataSet *d) {
        // Price times Qty, computed for whichever record is in hand.
        d->FieldByName("Total")->setAsCurrency(d->FieldByName("Price")->AsCurrency() * d->FieldByName("Qty")->AsInteger());
    };
    ds->Open();
    QVERIFY(!ds->DefaultFields());
    ds->Next();
    // B costs 2.5 and has Qty 2, so the total is 5.
    QCOMPARE(total->AsCurrency(), Money::fromUnits(5));
    QCOMPARE(name->AsString(), QStringLiteral("Banana"));
    ds->Edit();
    ds->FieldByName("Qty")->setAsInteger(4);
    // 2.5 * 4 = 10.
    QCOMPARE(total->AsCurrency(), Money::fromUnits(10)); // recomputed on change
    QVERIFY(!total->CanModify());
    ds->Cancel();
    // Reads row 0 while the cursor stands on B, so calculated and lookup values are available for
    // rows that are not current.
    QCOMPARE(ds->viewDisplayText(0, name), QStringLiteral("Apple"));
    // C has no entry in names, and a lookup without a match gives null.
    QVERIFY(ds->viewValue(2, name).isNull());
    ds->Close();
    // Default fields, by contrast, are gone after a close, as cursorMoves() checks.
    QVERIFY(ds->FindField("Total") != nullptr); // persistent fields stay
}

void TestDataSet::filterAndLocate()
{
    auto ds = makeSet();
    // Leaves A and C. It has no effect until setFiltered(true).
    ds->OnFilterRecord = [](TDataSet *d, bool &accept) { accept = d->FieldByName("Qty")->AsInteger() != 2; };
    ds->Open();
    ds->setFiltered(true);
    QStringList seen;
    for (ds->First(); !ds->Eof(); ds->Next())
        seen << ds->FieldByName("Code")->AsString();
    QCOMPARE(seen, (QStringList{"A", "C"}));
    ds->setFiltered(false);
    QVERIFY(ds->Locate(QStringLiteral("Code"), QStringLiteral("b"), TLocateOption::loCaseInsensitive));
    QCOMPARE(ds->RecNo(), 2);
    // The same key without the option: letter case counts again and nothing matches.
    QVERIFY(!ds->Locate(QStringLiteral("Code"), QStringLiteral("b"), {}));
    QVERIFY(ds->Locate(QStringLiteral("Price"), QVariant(), {})); // a null key finds a null value
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("C"));
    // Several key fields are joined with a semicolon, and the list holds their values in the same
    // order.
    QCOMPARE(ds->Lookup(QStringLiteral("Code;Qty"), QVariantList{QStringLiteral("B"), 2}, QStringLiteral("Price"))
                 .value<Money>(), *Money::parse("2.5"));
    // No match gives a null variant and no exception.
    QVERIFY(ds->Lookup(QStringLiteral("Code"), QStringLiteral("Z"), QStringLiteral("Qty")).isNull());
    QCOMPARE(ds->FieldByName("Code")->AsString(), QStringLiteral("C")); // Lookup does not move
    // Two key fields with a single value do not fit together, which is an error and not merely a
    // failed search.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, ds->Locate(QStringLiteral("Code;Qty"), QStringLiteral("A"), {}));
}

void TestDataSet::linkNotifications()
{
    auto ds = makeSet();
    TDataSource src;
    RecordingLink link;
    link.setDataSource(&src);
    src.setDataSet(ds.get());
    ds->Open();
    // Only the first notice is checked, as others may follow on opening. value() gives an empty
    // string if the log is empty, so the test fails cleanly instead of reading past the end.
    QCOMPARE(link.log.value(0), QStringLiteral("active:1"));
    link.log.clear();
    ds->Next();
    QCOMPARE(link.log, QStringList{"scroll:1"});
    link.log.clear();
    ds->Edit();
    // Entering the edit state also announces the record as a whole, hence the entry without a
    // field name.
    QCOMPARE(link.log, (QStringList{"editing:1", "record:"}));
    link.log.clear();
    ds->FieldByName("Qty")->setAsInteger(8);
    QCOMPARE(link.log, QStringList{"record:Qty"});
    link.log.clear();
    ds->Post();
    // The update request comes first, while the record is still being edited, so that a control
    // can hand in its text before the row is stored.
    QCOMPARE(link.log, (QStringList{"update", "editing:0", "dataset"}));
    link.log.clear();
    ds->FieldByName("Qty")->setDisplayLabel(QStringLiteral("数量"));
    // A new label changes how columns look and not their data, so only the layout is announced.
    QCOMPARE(link.log, QStringList{"layout"});
    link.log.clear();
    ds->Close();
    QCOMPARE(link.log, QStringList{"active:0"});
}

void TestDataSet::disableControls()
{
    auto ds = makeSet();
    TDataSource src;
    RecordingLink link;
    link.setDataSource(&src);
    src.setDataSet(ds.get());
    ds->Open();
    link.log.clear();
    ds->DisableControls();
    // Moves, edits and field writes in this loop would each send notices if the controls were not
    // disabled.
    for (ds->First(); !ds->Eof(); ds->Next()) {
        ds->Edit();
        ds->FieldByName("Qty")->setAsInteger(0);
        ds->Post();
    }
    QVERIFY(ds->ControlsDisabled());
    // One request per Post() for three rows. These go out even now, since text typed into a
    // control would otherwise miss the post.
    QCOMPARE(link.log, (QStringList{"update", "update", "update"})); // only requests for pending edits
    link.log.clear();
    ds->EnableControls();
    // A single notice replaces everything that was held back.
    QCOMPARE(link.log, QStringList{"dataset"});
}

void TestDataSet::fieldDataLink()
{
    auto ds = makeSet();
    TDataSource src;
    src.setDataSet(ds.get());
    TFieldDataLink link;
    QString shown;
    QString typed;
    int editingChanges = 0;
    // Field() can be null, for instance while the set is closed, so the callback has to check.
    link.OnDataChange = [&] { shown = link.Field() ? link.Field()->DisplayText() : QString(); };
    // The way back: hands the typed text to the field when the link is asked for its data.
    link.OnUpdateData = [&] { link.Field()->setText(typed); };
    link.OnEditingChange = [&] { ++editingChanges; };
    link.setDataSource(&src);
    // The name is given while the set is closed; the field behind it is found once the set opens.
    link.setFieldName(QStringLiteral("Code"));
    ds->Open();
    QCOMPARE(shown, QStringLiteral("A"));
    ds->Next();
    QCOMPARE(shown, QStringLiteral("B"));
    // The control typed something: Edit() starts editing, the post writes it back.
    QVERIFY(link.Edit());
    typed = QStringLiteral("NEW");
    link.markModified();
    // Post() asks the link for its data, OnUpdateData writes "NEW" into the field, and only then
    // is the row stored.
    ds->Post();
    QCOMPARE(ds->rows[1][0].toString(), QStringLiteral("NEW"));
    QCOMPARE(shown, QStringLiteral("NEW"));
    // One change on entering the edit and one on leaving it; more are tolerated.
    QVERIFY(editingChanges >= 2);
    src.setAutoEdit(false);
    // With automatic editing off the source does not start an edit for a control, and Edit()
    // reports false instead of throwing.
    QVERIFY(!link.Edit());
}

void TestDataSet::modelShowsRowsAndInsert()
{
    auto ds = makeSet();
    TDataSource src;
    src.setDataSet(ds.get());
    TDataSetModel model(&src);
    QCOMPARE(model.rowCount(), 0);
    ds->Open();
    // Hidden fields take no column, so Price moves up to column 1.
    ds->FieldByName("Qty")->setVisible(false);
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 2);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Price"));
    QCOMPARE(model.data(model.index(1, 1)).toString(), QStringLiteral("2.50"));
    QCOMPARE(model.data(model.index(1, 1), Qt::TextAlignmentRole).toInt(), int(Qt::AlignRight | Qt::AlignVCenter));
    QSignalSpy moved(&model, &TDataSetModel::currentRowChanged);
    ds->Next();
    QCOMPARE(moved.size(), 1);
    // The signal carries the row counted from 0, so record 2 arrives as 1.
    QCOMPARE(moved.first().first().toInt(), 1);
    // An insert shows as an extra row at the insert position.
    ds->Insert();
    QCOMPARE(model.rowCount(), 4);
    // The insert opened before B, so row 1 is the blank record and B is pushed down to row 2.
    // Nothing has been stored yet.
    QVERIFY(model.data(model.index(1, 0)).toString().isEmpty());
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("B"));
    ds->Cancel();
    QCOMPARE(model.rowCount(), 3);
    // Editing through the model writes the field and keeps the record in edit mode.
    QVERIFY(model.setData(model.index(2, 0), QStringLiteral("Q")));
    // The cursor was on row 1, so setData() also had to move to row 2 before it could edit there.
    QCOMPARE(ds->State(), TDataSetState::dsEdit);
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("Q"));
    // Column 1 is Price. The model turns the conversion error into false and keeps its text in
    // lastError(), as a view expects no exception.
    QVERIFY(!model.setData(model.index(2, 1), QStringLiteral("abc")));
    QVERIFY(!model.lastError().isEmpty());
    ds->Post();
    // The refused price did not spoil the edit: the earlier change to Code is still stored.
    QCOMPARE(ds->rows[2][0].toString(), QStringLiteral("Q"));
}

void TestDataSet::circularSourceRefused()
{
    // A data set whose master is reached through the source itself.
    class Detail : public VectorDataSet {
    public:
        // Borrowed, not owned; the test points it at a source on its own stack.
        TDataSource *master = nullptr;
        TDataSource *MasterDataSource() const override { return master; }
    };
    Detail a;
    TDataSource src;
    // The set now names src as its master. Giving src this same set would close the circle, so the
    // assignment itself has to throw.
    a.master = &src;
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, src.setDataSet(&a));
}

// Runs the tests with a core application and no GUI. The moc output is included below because the
// test class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDataSet)
#include "tst_dataset.moc"
