/*
 * Checks how TQZStream carries components to and from bytes, files and blob fields, using a small
 * rule component and a memory table as cargo. A typical test registers components with a writer,
 * writes them to a byte array, a file or a field, and reads the result into a second owner, where
 * the objects arrive as new children. The events of the stream are the main witness: handlers note
 * names in order and the tests compare the lists. Other tests damage the bytes, make a write fail
 * half way or delete objects the stream still refers to. The classes have to be registered before
 * the first read, which initTestCase does for the whole run.
 */
#include "framework/data/QZstream.h"
#include "framework/data/QzMemTable.h"
#include "platform/Collection.h"
#include "platform/ValueStream.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QRandomGenerator>
#include <QtTest>

using namespace qz;

// One entry of the rule's collection. Its members are Qt properties, and that is how the values
// reach the stream without any code here.
class TRuleSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(bool Visible MEMBER Visible)
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    // True by default, while makeRule sets it to false, so a value lost on the way shows up as
    // true after reading.
    bool Visible = true;
};

// A small rule-like component: a text, a collection, a Tag, and a parent
// component for the Tag rule.
class TQZTestRule : public QObject, public Streamable {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(QString AnalyzerSQL MEMBER AnalyzerSQL)
    Q_PROPERTY(qz::TCollection *FieldSections READ FieldSections)
    Q_CLASSINFO("qz.default.Tag", "0")
public:
    // The owner is the plain QObject parent and decides the lifetime. It is separate from the
    // parent component below, which starts as null.
    explicit TQZTestRule(QObject *owner = nullptr) : QObject(owner) {}
    TCollection *FieldSections() const { return m_sections; }
    // Both overrides only keep a pointer. The QObject parent does not change with it, so a rule
    // can belong to a form and still name a panel as its parent component, as
    // tagTakesParentPosition does.
    QObject *parentComponent() const override { return m_parent; }
    void setParentComponent(QObject *parent) override { m_parent = parent; }

    int Tag = 0;
    QString AnalyzerSQL;

private:
    // Member initializers run after the QObject base is built, so the rule can already be passed
    // as an object here. The item class is fixed to TRuleSection, which the casts in makeRule and
    // in the read checks rely on.
    TCollection *m_sections = TCollection::create<TRuleSection>(this);
    // A plain pointer that is neither owned nor cleared when the object goes away, so the parent
    // component must outlive its use.
    QObject *m_parent = nullptr;
};

namespace {

// Builds a rule with one section in its collection. The owner frees it, so the tests do not delete
// it themselves unless the deletion is what they test.
TQZTestRule *makeRule(QObject *owner, const QString &name, const QString &sql)
{
    auto *rule = new TQZTestRule(owner);
    rule->setObjectName(name);
    rule->AnalyzerSQL = sql;
    // Add returns the base item type. The cast holds because the collection was created for
    // TRuleSection.
    auto *s = static_cast<TRuleSection *>(rule->FieldSections()->Add());
    s->FieldName = QStringLiteral("CCode");
    s->Visible = false;
    return rule;
}

// Writes the stream into a fresh array, so two calls on one stream give two complete results. A
// StreamError passes through to the caller, as no handler stands in between.
QByteArray writeAll(TQZStream &stream)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    stream.WriteToStream(&buffer);
    return bytes;
}

// Reads from a buffer of its own, from the first byte. Tests with damaged bytes expect the
// StreamError to come out of this call.
void readAll(TQZStream &stream, const QByteArray &bytes)
{
    QBuffer buffer;
    // The data has to be set before the buffer is opened, because QBuffer ignores setData while it
    // is open.
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    stream.ReadFromStream(&buffer);
}

// Records which events fired, in order.
struct EventLog {
    QStringList events;
    // Puts a handler on seven events of the stream. They hold a pointer to this log, so it must
    // not be moved or destroyed while the stream can still fire. A test that later assigns one of
    // these events replaces the log's handler for it.
    void attach(TQZStream &s)
    {
        // The outer lambda takes the name and returns the handler proper. Only the pointer to the
        // name is kept, which is enough for string literals.
        auto notify = [this](const char *name) { return [this, name](QObject *) { events << QLatin1String(name); }; };
        auto component = [this](const char *name) {
            // Joins the event and the component's name at the moment of firing, so an added RuleA
            // gives "Add:RuleA". A later renaming does not change the entry.
            return [this, name](QObject *, QObject *c) { events << QLatin1String(name) + ':' + c->objectName(); };
        };
        s.OnRegister = notify("Register");
        s.OnReadFromStream = notify("ReadFromStream");
        s.OnWriteToStream = notify("WriteToStream");
        s.OnAddComponent = component("Add");
        s.OnRemoveComponent = component("Remove");
        s.OnReadComponent = component("Read");
        s.OnWriteComponent = component("Write");
    }
};

} // namespace

// Qt Test runs the private slots in the order of declaration and makes one object for all of them,
// so state shared between tests would have to live in members. There are none; every test builds
// its own owners and streams.
class TestQZStream : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void emptyStream();
    void writeAndReadEvents();
    void writingComponentMaySkip();
    void secondReadIntoOneOwnerRenames();
    void registrationList();
    void tagTakesParentPosition();
    void damagedStreamKeepsCompleteComponents();
    void fileRoundTripAndReplace();
    void missingFileReadsNothing();
    void damagedFileLoadsNothing();
    void failedFileWriteKeepsOldFile();
    void fuzzTruncatedAndFlipped();
    void memTableWithPersistentFields();
    void blobFieldReadAndWrite();
    void blobHooksOfTheTableApply();
};

// Qt Test calls this once before the other slots. The bytes hold class names such as
// "TQZTestRule", and the global registry has to know these names before a reader can create the
// objects.
void TestQZStream::initTestCase()
{
    ClassRegistry::global().add<TQZTestRule>();
    ClassRegistry::global().add<TQzMemTable>();
}

void TestQZStream::emptyStream()
{
    QObject owner;
    TQZStream stream(&owner);
    EventLog log;
    log.attach(stream);
    const QByteArray bytes = writeAll(stream);
    // With no component the output is the closing zero byte alone, without a "TPF0" signature.
    QCOMPARE(bytes, QByteArray(1, '\0'));
    log.events.clear();
    // Counted after the stream exists, so that the comparison at the end sees only what the read
    // itself adds to the owner.
    const int before = int(owner.children().size());
    readAll(stream, bytes);
    // Even an empty stream fires the events that frame a read; only the ones for single components
    // are absent.
    QCOMPARE(log.events, QStringList({"Register", "ReadFromStream"}));
    QCOMPARE(int(owner.children().size()), before);
}

void TestQZStream::writeAndReadEvents()
{
    QObject source;
    TQZStream writer(&source);
    EventLog log;
    log.attach(writer);
    // 400 characters do not fit a length of one byte, which ends at 255, so this text needs the
    // longer string form. The second rule has a text outside Latin-1.
    writer.AddComponent(makeRule(&source, QStringLiteral("RuleA"), QString(400, 'S')));
    writer.AddComponent(makeRule(&source, QStringLiteral("RuleB"), QStringLiteral("select 客户")));
    const QByteArray bytes = writeAll(writer);
    // Components are written in the order they were added, and the event for the whole stream
    // comes last.
    QCOMPARE(log.events, QStringList({"Add:RuleA", "Add:RuleB", "Write:RuleA", "Write:RuleB", "WriteToStream"}));
    // Names are stored with a length byte in front: 0x0b is 11 for "TQZTestRule" and 0x05 is 5 for
    // "RuleA".
    QVERIFY(bytes.startsWith("TPF0\x0bTQZTestRule\x05RuleA"));
    // Each component carries its own signature, so counting "TPF0" counts the components. Other
    // tests use the same trick.
    QCOMPARE(bytes.count("TPF0"), 2);
    // The first two zeros close the property list and the child list of the last component, the
    // third closes the whole stream. The length is given because a plain literal would end at the
    // first zero.
    QVERIFY(bytes.endsWith(QByteArray("\x00\x00\x00", 3)));

    QObject target;
    TQZStream reader(&target);
    EventLog readLog;
    readLog.attach(reader);
    QList<TQZTestRule *> read;
    // This assignment takes the place of the log's handler, so it has to add the "Read:" entry
    // itself besides collecting the object.
    reader.OnReadComponent = [&](QObject *, QObject *c) {
        readLog.events << QStringLiteral("Read:") + c->objectName();
        read << qobject_cast<TQZTestRule *>(c);
    };
    readAll(reader, bytes);
    QCOMPARE(readLog.events, QStringList({"Register", "Read:RuleA", "Read:RuleB", "ReadFromStream"}));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0]->parent(), &target);
    QCOMPARE(read[0]->parentComponent(), &target); // StreamWindow is the owner
    QCOMPARE(read[0]->AnalyzerSQL, QString(400, 'S'));
    QCOMPARE(read[1]->AnalyzerSQL, QStringLiteral("select 客户"));
    QCOMPARE(read[1]->FieldSections()->Count(), 1);
    QCOMPARE(read[1]->FieldSections()->ItemAs<TRuleSection>(0)->Visible, false);
    QCOMPARE(reader.ComponentCount(), 0); // read components are not registered
}

void TestQZStream::writingComponentMaySkip()
{
    QObject source;
    TQZStream writer(&source);
    EventLog log;
    log.attach(writer);
    writer.AddComponent(makeRule(&source, QStringLiteral("Keep"), QString()));
    writer.AddComponent(makeRule(&source, QStringLiteral("Skip"), QString()));
    // The handler decides for each component: setting allow to false leaves it out of the bytes,
    // while the write goes on with the next one.
    writer.OnWritingComponent = [](QObject *, QObject *c, bool &allow) { allow = c->objectName() != "Skip"; };
    log.events.clear();
    const QByteArray bytes = writeAll(writer);
    // The write event is fired for the refused component as well, so it cannot be used to count
    // what was written. The bytes below tell that.
    QCOMPARE(log.events, QStringList({"Write:Keep", "Write:Skip", "WriteToStream"}));
    QCOMPARE(bytes.count("TPF0"), 1);
    QVERIFY(!bytes.contains("Skip"));
}

void TestQZStream::secondReadIntoOneOwnerRenames()
{
    QObject source;
    TQZStream writer(&source);
    // The name equals the class name without its leading T. The expected names below are this text
    // with a number added when it is taken.
    writer.AddComponent(makeRule(&source, QStringLiteral("QZTestRule"), QStringLiteral("x")));
    const QByteArray bytes = writeAll(writer);

    QObject target;
    TQZStream reader(&target);
    QStringList names;
    reader.OnReadComponent = [&](QObject *, QObject *c) { names << c->objectName(); };
    // The objects of each read stay children of target, so the next read finds their names in use:
    // the first keeps QZTestRule, the second gets 1 and the third gets 2.
    readAll(reader, bytes);
    readAll(reader, bytes);
    readAll(reader, bytes);
    QCOMPARE(names, QStringList({"QZTestRule", "QZTestRule1", "QZTestRule2"}));

    // A name that clashes with something else of the owner takes the same rule.
    QObject other;
    auto *taken = new QObject(&other);
    // Lower case on purpose: the comparison of names ignores letter case, so this plain object
    // blocks QZTestRule and the component read becomes QZTestRule1.
    taken->setObjectName(QStringLiteral("qztestrule"));
    TQZStream second(&other);
    names.clear();
    second.OnReadComponent = [&](QObject *, QObject *c) { names << c->objectName(); };
    readAll(second, bytes);
    QCOMPARE(names, QStringList({"QZTestRule1"}));
}

void TestQZStream::registrationList()
{
    QObject owner;
    TQZStream stream(&owner);
    EventLog log;
    log.attach(stream);
    // A null component is ignored: the count below is 2 and the log has no entry for it.
    stream.AddComponent(nullptr);
    auto *a = makeRule(&owner, QStringLiteral("A"), QString());
    auto *b = makeRule(&owner, QStringLiteral("B"), QString());
    stream.AddComponent(a);
    stream.AddComponent(b);
    QCOMPARE(stream.ComponentCount(), 2);
    QCOMPARE(stream.Components(1), b);
    stream.ClearComponents();
    // Clearing reports each removal, in the order the components were added.
    QCOMPARE(log.events, QStringList({"Add:A", "Add:B", "Remove:A", "Remove:B"}));
    QCOMPARE(stream.ComponentCount(), 0);
    QCOMPARE(a->parent(), &owner); // not freed

    // A registered component that was deleted is passed over when writing.
    stream.AddComponent(a);
    stream.AddComponent(b);
    // The stream is not told about this. It has to notice the loss itself, and the write then
    // holds b alone, hence one signature.
    delete a;
    QCOMPARE(writeAll(stream).count("TPF0"), 1);

    // StreamWindow is cleared when its component goes.
    auto *window = new QObject(&owner);
    stream.setStreamWindow(window);
    // Deleting the window takes it out of the owner's children too, so the owner does not free it
    // a second time.
    delete window;
    QCOMPARE(stream.StreamWindow(), nullptr);
}

void TestQZStream::tagTakesParentPosition()
{
    // The children of the form are, in order, a plain object at 0, the panel at 1 and the rule at
    // 2. The expected Tag of 1 can therefore only be the position of the panel, not that of the
    // rule itself.
    QObject form;
    new QObject(&form);
    auto *panel = new QObject(&form);
    auto *rule = makeRule(&form, QStringLiteral("R"), QString());
    rule->setParentComponent(panel);
    TQZStream stream(&form);
    stream.AddComponent(rule);
    // With the option off a write leaves Tag as it is. The option is set both times, so the test
    // does not depend on its default.
    stream.setIsUseTag(false);
    writeAll(stream);
    QCOMPARE(rule->Tag, 0);
    stream.setIsUseTag(true);
    const QByteArray bytes = writeAll(stream);
    // The number is stored in the component itself during the write, so writing with this option
    // changes the object and not just the bytes.
    QCOMPARE(rule->Tag, 1);
    // Three is the length of "Tag", 0x02 marks an integer of one byte, and 0x01 is the value.
    QVERIFY(bytes.contains(QByteArray("\x03Tag\x02\x01", 6)));
}

void TestQZStream::damagedStreamKeepsCompleteComponents()
{
    QObject source;
    TQZStream writer(&source);
    writer.AddComponent(makeRule(&source, QStringLiteral("First"), QStringLiteral("a")));
    writer.AddComponent(makeRule(&source, QStringLiteral("Second"), QStringLiteral("b")));
    const QByteArray bytes = writeAll(writer);
    // The last signature marks where the second component starts, as each one begins with its own.
    const qsizetype second = bytes.lastIndexOf("TPF0");

    QObject target;
    TQZStream reader(&target);
    QStringList read;
    reader.OnReadComponent = [&](QObject *, QObject *c) { read << c->objectName(); };
    bool finished = false;
    reader.OnReadFromStream = [&](QObject *) { finished = true; };
    // Twenty bytes reach into the second name: 4 for the signature, 12 for the class name with its
    // length, 1 for the length of "Second" and 3 for "Sec". The first component is complete.
    QVERIFY_THROWS_EXCEPTION(StreamError, readAll(reader, bytes.left(second + 20)));
    QCOMPARE(read, QStringList{"First"});
    // The closing event belongs to a complete read only, so a host can tell the two cases apart.
    QVERIFY(!finished);
    // The half-read second object must not stay behind as a child of the owner.
    QCOMPARE(target.findChildren<TQZTestRule *>().size(), 1);
    QCOMPARE(target.findChild<TQZTestRule *>()->objectName(), QStringLiteral("First"));
}

void TestQZStream::fileRoundTripAndReplace()
{
    QTemporaryDir dir;
    // The directory is removed with everything in it when dir goes out of scope, so the file name
    // needs no care of its own.
    const QString file = dir.filePath(QStringLiteral("rules.QZE"));
    QObject source;
    TQZStream writer(&source);
    writer.setFileName(file);
    bool written = false;
    writer.OnWriteToFile = [&](QObject *) { written = true; };
    writer.AddComponent(makeRule(&source, QStringLiteral("Old"), QStringLiteral("a")));
    writer.WriteToFile();
    QVERIFY(written);
    // Writing again replaces the whole content.
    writer.ClearComponents();
    writer.AddComponent(makeRule(&source, QStringLiteral("New"), QStringLiteral("select 1")));
    writer.WriteToFile();
    QObject target;
    TQZStream reader(&target);
    reader.setFileName(file);
    QStringList events;
    reader.OnReadComponent = [&](QObject *, QObject *c) { events << c->objectName(); };
    reader.OnReadFromFile = [&](QObject *) { events << QStringLiteral("file"); };
    reader.ReadFromFile();
    // Old is gone and the event for the file comes after those of the components.
    QCOMPARE(events, (QStringList{"New", "file"}));
    QCOMPARE(target.findChild<TQZTestRule *>()->AnalyzerSQL, QStringLiteral("select 1"));
}

void TestQZStream::missingFileReadsNothing()
{
    QObject target;
    TQZStream reader(&target);
    bool fired = false;
    reader.OnReadFromFile = [&](QObject *) { fired = true; };
    reader.setFileName(QStringLiteral("/nonexistent/rules.QZE"));
    // A missing file is no error here: no exception leaves the call, no event fires and the owner
    // stays as it was.
    reader.ReadFromFile();
    QVERIFY(!fired);
    QVERIFY(target.findChildren<TQZTestRule *>().isEmpty());
}

void TestQZStream::damagedFileLoadsNothing()
{
    QObject source;
    TQZStream writer(&source);
    writer.AddComponent(makeRule(&source, QStringLiteral("First"), QStringLiteral("a")));
    writer.AddComponent(makeRule(&source, QStringLiteral("Second"), QStringLiteral("b")));
    const QByteArray bytes = writeAll(writer);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("cut.QZE"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Cuts at the same place as in damagedStreamKeepsCompleteComponents, in the middle of the
    // second name.
    f.write(bytes.left(bytes.lastIndexOf("TPF0") + 20));
    f.close();
    QObject target;
    TQZStream reader(&target);
    reader.setFileName(file);
    // Reading from a file is all or nothing. The bare stream would have kept First, but here the
    // owner must end up without any rule.
    QVERIFY_THROWS_EXCEPTION(StreamError, reader.ReadFromFile());
    QVERIFY(target.findChildren<TQZTestRule *>().isEmpty());
}

void TestQZStream::failedFileWriteKeepsOldFile()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rules.QZE"));
    QObject source;
    TQZStream writer(&source);
    writer.setFileName(file);
    writer.AddComponent(makeRule(&source, QStringLiteral("Old"), QStringLiteral("a")));
    writer.WriteToFile();
    // Read back as raw bytes, so the comparison after the failed write covers the whole file and
    // not just the components in it.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // A component that cannot be written fails the write half way.
    writer.AddComponent(makeRule(&source, QStringLiteral("Bad"), QStringLiteral("b")));
    // Throws at the second component, when Old has already been passed to the output. Writing
    // straight into the file would have destroyed the former content by then.
    writer.OnWritingComponent = [](QObject *, QObject *c, bool &) {
        if (c->objectName() == QLatin1String("Bad"))
            throw StreamError(QStringLiteral("refused"));
    };
    QVERIFY_THROWS_EXCEPTION(StreamError, writer.WriteToFile());
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
    writer.setFileName(dir.filePath(QStringLiteral("missing/rules.QZE")));
    // Without the hook the only reason left for an error is the directory that does not exist.
    writer.OnWritingComponent = nullptr;
    QVERIFY_THROWS_EXCEPTION(StreamError, writer.WriteToFile());
}

void TestQZStream::fuzzTruncatedAndFlipped()
{
    QObject source;
    TQZStream writer(&source);
    writer.AddComponent(makeRule(&source, QStringLiteral("One"), QString(300, 'q')));
    writer.AddComponent(makeRule(&source, QStringLiteral("Two"), QStringLiteral("维修")));
    const QByteArray good = writeAll(writer);

    QObject target;
    TQZStream reader(&target);
    int read = 0;
    reader.OnReadComponent = [&](QObject *, QObject *) { ++read; };
    // Only direct children count, as the components read are owned by target itself.
    auto rulesOfTarget = [&] { return int(target.findChildren<TQZTestRule *>(Qt::FindDirectChildrenOnly).size()); };
    auto attempt = [&](const QByteArray &bytes) {
        read = 0;
        // A damaged stream may be read in full or be refused with a StreamError. Any other
        // exception leaves the lambda and fails the test.
        try {
            readAll(reader, bytes);
        } catch (const StreamError &) {
        }
        // Exactly the components handed to the host stay.
        QCOMPARE(rulesOfTarget(), read);
        // Empties the owner for the next attempt; otherwise the rules would add up and the
        // comparison with the count of one read would fail.
        qDeleteAll(target.findChildren<TQZTestRule *>(Qt::FindDirectChildrenOnly));
    };
    // Tries every proper prefix, from no bytes at all up to one byte short of the whole.
    for (int cut = 0; cut < good.size(); ++cut)
        attempt(good.left(cut));
    // The fixed seed gives the same damaged streams in each run, so a failure can be repeated.
    QRandomGenerator rng(4242);
    for (int round = 0; round < 2000; ++round) {
        QByteArray bad = good;
        // One to three flips, each of a single bit at a random place. Two may hit the same bit and
        // cancel out, which the check allows for, as it compares with what was really read.
        const int flips = 1 + int(rng.bounded(3));
        for (int f = 0; f < flips; ++f)
            bad[int(rng.bounded(bad.size()))] ^= char(1 << rng.bounded(8));
        attempt(bad);
    }
}

void TestQZStream::memTableWithPersistentFields()
{
    // A structure-like memory table with its persistent fields, one of them a
    // lookup field referring to another table of the same owner.
    QObject source;
    // The lookup table is an object of the same owner but is not given to the writer, so the
    // stream can refer to it by name only.
    auto *prices = new TQzMemTable(&source);
    prices->setObjectName(QStringLiteral("Prices"));
    auto *table = new TQzMemTable(&source);
    table->setObjectName(QStringLiteral("QZRctStr"));
    auto *code = new TStringField(table);
    code->setObjectName(QStringLiteral("QZRctStrItemCode"));
    code->setFieldName(QStringLiteral("ItemCode"));
    code->setSize(20);
    code->setDisplayLabel(QStringLiteral("编码"));
    code->setRequired(true);
    code->setDataSet(table);
    auto *amount = new TCurrencyField(table);
    amount->setObjectName(QStringLiteral("QZRctStrAmount"));
    amount->setFieldName(QStringLiteral("Amount"));
    amount->setDisplayFormat(QStringLiteral("#,##0.00"));
    amount->setDataSet(table);
    auto *price = new TFloatField(table);
    price->setObjectName(QStringLiteral("QZRctStrPrice"));
    price->setFieldName(QStringLiteral("Price"));
    price->setFieldKind(TFieldKind::fkLookup);
    // The link to the other table is the interesting part: it must be found again among the
    // objects of the reading owner.
    price->setLookupDataSet(prices);
    price->setKeyFields(QStringLiteral("ItemCode"));
    price->setLookupKeyFields(QStringLiteral("Code"));
    price->setLookupResultField(QStringLiteral("Price"));
    price->setDataSet(table);
    // Opened and filled with one record, so that the checks on the copy can tell that the open
    // state travels while the record does not.
    table->Open();
    table->Append();
    code->setAsString(QStringLiteral("A01"));
    table->Post();

    TQZStream writer(&source);
    writer.AddComponent(table);
    const QByteArray bytes = writeAll(writer);
    // The field is stored as a child component with class and name: 0x0c is 12 for "TStringField"
    // and 0x10 is 16 for "QZRctStrItemCode".
    QVERIFY(bytes.contains("\x0cTStringField\x10QZRctStrItemCode"));
    // The reference is an identifier, marked by 0x07, with the name of the table in 6 characters.
    // Nothing of the table itself follows.
    QVERIFY(bytes.contains(QByteArray("\x0dLookupDataSet\x07\x06Prices")));

    QObject target;
    // A different table with the same name. The check further down expects the lookup to point
    // here and not to the source's table.
    auto *targetPrices = new TQzMemTable(&target);
    targetPrices->setObjectName(QStringLiteral("Prices"));
    TQZStream reader(&target);
    TQzMemTable *read = nullptr;
    reader.OnReadComponent = [&](QObject *, QObject *c) { read = qobject_cast<TQzMemTable *>(c); };
    readAll(reader, bytes);
    QVERIFY(read);
    QCOMPARE(read->objectName(), QStringLiteral("QZRctStr"));
    QVERIFY(read->Active());            // opened once its fields were there
    QCOMPARE(read->RecordCount(), 0);   // records are not part of the stream
    QCOMPARE(read->FieldCount(), 3);
    TField *rc = read->FieldByName(QStringLiteral("ItemCode"));
    QVERIFY(qobject_cast<TStringField *>(rc));
    QCOMPARE(rc->parent(), read);
    QCOMPARE(rc->DataSet(), read);
    QCOMPARE(rc->Size(), 20);
    QCOMPARE(rc->DisplayLabel(), QStringLiteral("编码"));
    QVERIFY(rc->Required());
    QVERIFY(qobject_cast<TCurrencyField *>(read->FieldByName(QStringLiteral("Amount"))));
    QCOMPARE(read->FieldByName(QStringLiteral("Amount"))->DisplayFormat(), QStringLiteral("#,##0.00"));
    TField *rp = read->FieldByName(QStringLiteral("Price"));
    QCOMPARE(rp->FieldKind(), TFieldKind::fkLookup);
    QCOMPARE(rp->LookupDataSet(), targetPrices);
    // The copy has to work as a table and not only look like one, so a record is added through the
    // field that was read.
    read->Append();
    rc->setAsString(QStringLiteral("B02"));
    read->Post();
    QCOMPARE(read->RecordCount(), 1);
}

void TestQZStream::blobFieldReadAndWrite()
{
    QObject owner;
    auto *store = new TQzMemTable(&owner);
    store->FieldDefs().Add(QStringLiteral("RctCode"), TFieldType::ftString, 20);
    store->FieldDefs().Add(QStringLiteral("RctData"), TFieldType::ftBlob);
    store->CreateTable();
    store->Open();

    QObject source;
    TQZStream writer(&source);
    writer.setDataSet(store);
    writer.setFieldName(QStringLiteral("RctData"));
    writer.AddComponent(makeRule(&source, QStringLiteral("Big"), QString(5000, 'b')));
    writer.AddComponent(makeRule(&source, QStringLiteral("Small"), QStringLiteral("s")));
    // The field can be written only while the table is in an insert or edit state. WriteToDataSet
    // fills the field; posting the record stays with the caller.
    store->Append();
    store->FieldByName(QStringLiteral("RctCode"))->setAsString(QStringLiteral("WX"));
    writer.WriteToDataSet();
    store->Post();
    const int twoRecords = int(store->FieldByName(QStringLiteral("RctData"))->AsBytes().size());
    QVERIFY(twoRecords > 5000);

    // Writing again replaces the whole content: no tail of the longer one stays.
    writer.ClearComponents();
    auto *only = makeRule(&source, QStringLiteral("Only"), QStringLiteral("o"));
    writer.AddComponent(only);
    store->Edit();
    writer.WriteToDataSet();
    store->Post();
    // The reference for the comparison: the same component written by a stream without a data set,
    // so the field must hold exactly the plain bytes.
    QByteArray alone;
    {
        QBuffer b(&alone);
        b.open(QIODevice::WriteOnly);
        TQZStream plain(&source);
        plain.AddComponent(only);
        plain.WriteToStream(&b);
    }
    QCOMPARE(store->FieldByName(QStringLiteral("RctData"))->AsBytes(), alone);

    // A write that fails leaves the field as it was.
    only->setObjectName(QString(300, 'n'));
    store->Edit();
    QVERIFY_THROWS_EXCEPTION(StreamError, writer.WriteToDataSet());
    // Checked before Cancel, so it is the failed write itself that left the field alone and not
    // the cancelled edit.
    QCOMPARE(store->FieldByName(QStringLiteral("RctData"))->AsBytes(), alone);
    store->Cancel();

    QObject target;
    TQZStream reader(&target);
    reader.setDataSet(store);
    reader.setFieldName(QStringLiteral("RctData"));
    QStringList names;
    reader.OnReadComponent = [&](QObject *, QObject *c) { names << c->objectName(); };
    reader.ReadFromDataSet();
    QCOMPARE(names, QStringList{"Only"});

    // Not a blob field: the type error; a closed data set: nothing at all.
    reader.setFieldName(QStringLiteral("RctCode"));
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, reader.ReadFromDataSet());
    bool registered = false;
    reader.OnRegister = [&](QObject *) { registered = true; };
    store->Close();
    reader.ReadFromDataSet();
    // The writer still holds the component with the overlong name. A call that got as far as
    // writing would throw, so returning quietly shows that a closed data set stops it first.
    writer.WriteToDataSet();
    QVERIFY(!registered);
    delete store;
    // The stream notices that the data set was deleted and gives null instead of a dangling
    // pointer.
    QCOMPARE(reader.DataSet(), nullptr);
}

void TestQZStream::blobHooksOfTheTableApply()
{
    // Kept packed in the table, read back through the same table's hooks.
    TQzMemTable store;
    store.FieldDefs().Add(QStringLiteral("RctData"), TFieldType::ftBlob);
    store.CreateTable();
    // Both hooks take the source first and the target second. They must undo each other, or the
    // reader would not get back a readable stream.
    store.OnCompressBlobStream = [](QIODevice *plain, QIODevice *packed) { packed->write(qCompress(plain->readAll())); };
    store.OnDecompressBlobStream = [](QIODevice *packed, QIODevice *plain) { plain->write(qUncompress(packed->readAll())); };
    store.Open();
    QObject source;
    TQZStream writer(&source);
    writer.setDataSet(&store);
    writer.setFieldName(QStringLiteral("RctData"));
    writer.AddComponent(makeRule(&source, QStringLiteral("Packed"), QString(3000, 'p')));
    store.Append();
    writer.WriteToDataSet();
    store.Post();
    // AsBytes gives the field as it is stored, without unpacking. The plain stream would start
    // with the signature and be longer than its text of 3000 characters.
    const QByteArray stored = store.FieldByName(QStringLiteral("RctData"))->AsBytes();
    QVERIFY(!stored.startsWith("TPF0"));
    QVERIFY(stored.size() < 1000);
    QObject target;
    TQZStream reader(&target);
    reader.setDataSet(&store);
    reader.setFieldName(QStringLiteral("RctData"));
    QStringList names;
    reader.OnReadComponent = [&](QObject *, QObject *c) { names << c->objectName(); };
    reader.ReadFromDataSet();
    QCOMPARE(names, QStringList{"Packed"});
    // Writing outside an edit state is refused by the table.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError, writer.WriteToDataSet());
}

// Starts a core application without a GUI. The moc output is included below because classes with
// Q_OBJECT are defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestQZStream)
#include "tst_qzstream.moc"
