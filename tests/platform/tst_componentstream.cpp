/*
 * Writes small object trees to the binary component format and reads them back, checking both the
 * bytes and the rebuilt objects. The sample classes cover the kinds of property, and registry()
 * holds the component classes a record may name, together with the adapter hooks of one of them.
 * Most tests go through writeRoot() and readRoot(), which run a writer or reader over a buffer in
 * memory; after the root is read, finish() completes the pass. The last tests feed in wrong, cut
 * and altered records, where a StreamError must leave nothing behind under the owner.
 */
#include "platform/ClassRegistry.h"
#include "platform/Collection.h"
#include "platform/ComponentStream.h"
#include "platform/ValueStream.h"

#include <QBuffer>
#include <QPointer>
#include <QRandomGenerator>
#include <QTextCodec>
#include <QtTest>

using namespace qz;

// A column-like item: texts, a Boolean with a declared default, an integer,
// an enumeration.
class TSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(int displaySize MEMBER displaySize)
    Q_PROPERTY(TButtonStyle ButtonStyle MEMBER ButtonStyle)
    Q_CLASSINFO("qz.default.ButtonStyle", "cbsAuto")
public:
    enum TButtonStyle { cbsAuto, cbsEllipsis, cbsNone };
    Q_ENUM(TButtonStyle)
    using TCollectionItem::TCollectionItem;
    QString FieldName;
    // ButtonStyle is the one property here with a declared default, so Visible and displaySize are
    // written for an item even at their starting values, as goldenRecord shows.
    bool Visible = true;
    int displaySize = 0;
    TButtonStyle ButtonStyle = cbsAuto;
};

// An owned sub-object written under dotted names; a set property.
class TTestFont : public QObject {
    Q_OBJECT
    Q_PROPERTY(int Height MEMBER Height)
    Q_PROPERTY(QString Name MEMBER Name)
    Q_PROPERTY(TFontStyles Style READ style WRITE setStyle)
    Q_CLASSINFO("qz.default.Height", "-12")
    Q_CLASSINFO("qz.default.Style", "")
public:
    // The values are single bits so that they combine as flags. In the stream a set is written as
    // the names of its members, closed by an empty name.
    enum TFontStyle { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    Q_DECLARE_FLAGS(TFontStyles, TFontStyle)
    Q_FLAG(TFontStyles)
    using QObject::QObject;
    TFontStyles style() const { return Style; }
    void setStyle(TFontStyles s) { Style = s; }
    // Must equal the declared default of -12. The writer leaves that value out, so a freshly built
    // font has to start with it or the height would change on reading.
    int Height = -12;
    QString Name;
    TFontStyles Style;
};
Q_DECLARE_OPERATORS_FOR_FLAGS(TTestFont::TFontStyles)

class TSample : public QObject, public Streamable {
    Q_OBJECT
    Q_PROPERTY(int Tag MEMBER Tag)
    Q_PROPERTY(QString Caption MEMBER Caption)
    Q_PROPERTY(int Count MEMBER Count)
    Q_PROPERTY(qint64 Big MEMBER Big)
    Q_PROPERTY(short Small MEMBER Small)
    Q_PROPERTY(double Ratio MEMBER Ratio)
    Q_PROPERTY(bool Enabled MEMBER Enabled)
    Q_PROPERTY(TAlignment Alignment MEMBER Alignment)
    Q_PROPERTY(QByteArray Data MEMBER Data)
    Q_PROPERTY(QStringList Lines MEMBER Lines)
    Q_PROPERTY(qz::TCollection *Sections READ Sections)
    Q_PROPERTY(TTestFont *Font READ Font)
    Q_PROPERTY(QObject *Buddy MEMBER Buddy)
    Q_PROPERTY(QString Scratch MEMBER Scratch STORED false)
    Q_CLASSINFO("qz.default.Tag", "0")
    Q_CLASSINFO("qz.default.Enabled", "true")
    Q_CLASSINFO("qz.default.Alignment", "taLeftJustify")
public:
    // The order matters: a record may hold the number instead of the name, and oldStreamForms
    // expects 1 to mean taRightJustify.
    enum TAlignment { taLeftJustify, taRightJustify, taCenter };
    Q_ENUM(TAlignment)

    explicit TSample(QObject *owner = nullptr) : QObject(owner) {}
    // Has no setter: the collection is built with the sample, and a reader fills that existing
    // object instead of replacing it. Font works the same way through its dotted names.
    TCollection *Sections() const { return m_sections; }
    TTestFont *Font() const { return m_font; }

    int Tag = 0;
    QString Caption;
    int Count = 0;
    qint64 Big = 0;
    short Small = 0;
    double Ratio = 0;
    // Starts at the declared default, as Tag and Alignment do. The two must stay equal, because a
    // value left out of the record is whatever the new object starts with.
    bool Enabled = true;
    TAlignment Alignment = taLeftJustify;
    QByteArray Data;
    QStringList Lines;
    QObject *Buddy = nullptr;
    QString Scratch;
    int FontSize = 0;               // a value that is not a property
    bool loadedCalled = false;
    // Kept apart from QObject's own children, which also include the collection and the font;
    // those two are written as properties.
    QList<QObject *> parts;          // child components written after the properties

    void defineProperties(PropertyFiler &filer) override
    {
        // The last argument decides whether the value is written at all: a FontSize of 14 is, 0 is
        // not. The two functions must use matching forms, here an integer on both sides.
        filer.defineProperty(
            QStringLiteral("FontSize"), [this](ValueReader &r) { FontSize = r.readInt32(); },
            [this](ValueWriter &w) { w.writeInteger(FontSize); }, FontSize > 0);
    }
    QObjectList streamChildren() const override { return parts; }
    // Makes the sample the owner of the child and keeps the order of reading, which the tests rely
    // on when they look at parts[0] and parts[1].
    void adoptStreamChild(QObject *child) override
    {
        child->setParent(this);
        parts << child;
    }
    void streamLoaded() override { loadedCalled = true; }

private:
    TCollection *m_sections = TCollection::create<TSection>(this);
    TTestFont *m_font = new TTestFont(this);
};

// A class whose hooks come from an adapter rather than from Streamable.
class TPlain : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Active MEMBER Active)
    Q_PROPERTY(QString Note MEMBER Note)
public:
    using QObject::QObject;
    bool Active = false;
    QString Note;
    // Tells whether Note was already filled when loaded() ran, which is how the test sees the
    // order of the steps.
    bool activeWhenLoaded = false;
};

namespace {

// Holds "Active" back until the whole record is read, as a data set must.
class PlainHooks : public StreamHooks {
public:
    // Parks Active in a dynamic property on the object itself, so the shared hooks object keeps no
    // state of its own. Other properties go to the base class and are set at once.
    void setProperty(QObject *obj, const QMetaProperty &p, const QVariant &value) const override
    {
        if (qstrcmp(p.name(), "Active") == 0)
            obj->setProperty("_streamedActive", value);
        else
            StreamHooks::setProperty(obj, p, value);
    }
    // Applies the parked value. If the record had no Active, the dynamic property is missing and
    // toBool() gives false.
    void loaded(QObject *obj) const override
    {
        // The cast relies on these hooks being registered for TPlain alone.
        auto *plain = static_cast<TPlain *>(obj);
        plain->Active = obj->property("_streamedActive").toBool();
        plain->activeWhenLoaded = !plain->Note.isEmpty();
    }
};

// Built on the first call and then shared by writers and readers. TSection and TTestFont are not
// added: the collection creates its own items, and the font already exists inside the sample, so
// neither is looked up as a component class.
ClassRegistry &registry()
{
    static ClassRegistry r = [] {
        ClassRegistry reg;
        reg.add<TSample>();
        reg.add<TPlain>();
        reg.setHooks(&TPlain::staticMetaObject, std::make_shared<PlainHooks>());
        return reg;
    }();
    return r;
}

// Returns the complete record for one object. The writer must be flushed before the bytes are
// handed back, or the end of the record could be missing.
QByteArray writeRoot(const QObject *obj)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ValueWriter w(&buffer);
    ComponentWriter(w, registry()).writeRoot(obj);
    w.flush();
    return bytes;
}

// Reads one record and hangs the new object under the owner. A StreamError passes through to the
// caller, which the refusal and fuzz tests count on.
QObject *readRoot(const QByteArray &bytes, QObject *owner)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ValueReader r(&buffer);
    ComponentReader reader(r, registry());
    QObject *obj = reader.readRoot(owner);
    reader.finish();
    return obj;
}

// Fills the sample with values that strain the format. Caption has 302 characters, too many for a
// one-byte length; Count is one below the 16-bit range; Big needs more than 32 bits; Data contains
// a zero byte; Lines has an empty text in the middle, which must not end the list.
TSample *filledSample(QObject *owner)
{
    auto *s = new TSample(owner);
    s->setObjectName(QStringLiteral("Sample"));
    s->Tag = 3;
    s->Caption = QString(300, 'x') + QStringLiteral("收银");
    s->Count = -32769;
    s->Big = 1LL << 40;
    s->Small = -5;
    s->Ratio = 1234.5678;
    s->Enabled = false;
    s->Alignment = TSample::taCenter;
    s->Data = QByteArray("\x00\x01\xff", 3);
    s->Lines = {QStringLiteral("甲"), QString(), QStringLiteral("line")};
    s->Scratch = QStringLiteral("never written");
    s->FontSize = 14;
    s->Font()->Name = QStringLiteral("宋体");
    s->Font()->Style = TTestFont::fsBold | TTestFont::fsUnderline;
    auto *a = static_cast<TSection *>(s->Sections()->Add());
    a->FieldName = QStringLiteral("ItemCode");
    a->displaySize = 80;
    a->ButtonStyle = TSection::cbsEllipsis;
    // Leaves ButtonStyle at its default, so the round trip also covers an item with a value
    // missing from the record.
    auto *b = static_cast<TSection *>(s->Sections()->Add());
    b->FieldName = QStringLiteral("ItemName");
    b->Visible = false;
    return s;
}

} // namespace

class TestComponentStream : public QObject {
    Q_OBJECT
private slots:
    void roundTrip();
    void defaultsAreLeftOut();
    void goldenRecord();
    void childComponentsAndReferences();
    void adapterHooksHoldValuesUntilLoaded();
    void readIntoExistingObject();
    void oldStreamForms();
    void collectionAssign();
    void refusedStreams_data();
    void refusedStreams();
    void fuzzTruncatedAndFlipped();
};

void TestComponentStream::roundTrip()
{
    QObject owner;
    TSample *s = filledSample(&owner);
    const QByteArray bytes = writeRoot(s);
    QObject target;
    // The cast gives null if the record produced another class, so the check after it guards the
    // lines that use r.
    auto *r = qobject_cast<TSample *>(readRoot(bytes, &target));
    QVERIFY(r);
    QCOMPARE(r->parent(), &target);
    QCOMPARE(r->objectName(), QStringLiteral("Sample"));
    QCOMPARE(r->Tag, 3);
    QCOMPARE(r->Caption, s->Caption);
    QCOMPARE(r->Count, -32769);
    QCOMPARE(r->Big, 1LL << 40);
    QCOMPARE(r->Small, short(-5));
    QCOMPARE(r->Ratio, 1234.5678);
    QCOMPARE(r->Enabled, false);
    QCOMPARE(r->Alignment, TSample::taCenter);
    QCOMPARE(r->Data, s->Data);
    QCOMPARE(r->Lines, s->Lines);
    // Scratch is declared STORED false, so the copy keeps its empty start value although the
    // source had text.
    QCOMPARE(r->Scratch, QString());
    QCOMPARE(r->FontSize, 14);
    QCOMPARE(r->Font()->Name, QStringLiteral("宋体"));
    QCOMPARE(r->Font()->Style, TTestFont::fsBold | TTestFont::fsUnderline);
    // Was left out of the record as a default, so this value comes from the font's own start
    // value.
    QCOMPARE(r->Font()->Height, -12);
    QCOMPARE(r->Sections()->Count(), 2);
    auto *a = r->Sections()->ItemAs<TSection>(0);
    auto *b = r->Sections()->ItemAs<TSection>(1);
    QCOMPARE(a->FieldName, QStringLiteral("ItemCode"));
    QCOMPARE(a->displaySize, 80);
    QCOMPARE(a->ButtonStyle, TSection::cbsEllipsis);
    QCOMPARE(a->Visible, true);
    QCOMPARE(b->FieldName, QStringLiteral("ItemName"));
    QCOMPARE(b->Visible, false);
    QCOMPARE(b->ButtonStyle, TSection::cbsAuto);
    QVERIFY(r->loadedCalled);
    // Written again, the copy gives the same bytes.
    QCOMPARE(writeRoot(r), bytes);
}

void TestComponentStream::defaultsAreLeftOut()
{
    // Texts, floats, byte arrays, lists and unset references at their
    // defaults stay out, as do integers and enumerations with a declared
    // default; an integer without one and the collection are always written.
    TSample s;
    // Property names stand in the record as plain ASCII, so searching the bytes shows whether a
    // property was written.
    QByteArray bytes = writeRoot(&s);
    QVERIFY(!bytes.contains("Caption"));
    QVERIFY(!bytes.contains("Ratio"));
    QVERIFY(!bytes.contains("Tag"));
    QVERIFY(!bytes.contains("Enabled"));
    QVERIFY(!bytes.contains("Alignment"));
    // No dotted name appears at all, because Height, Name and Style of the font are each at their
    // default.
    QVERIFY(!bytes.contains("Font."));
    QVERIFY(!bytes.contains("Buddy"));
    QVERIFY(!bytes.contains("FontSize"));
    QVERIFY(!bytes.contains("Scratch"));
    // The length is given because the text ends in a zero byte: one length byte, five letters and
    // two value bytes make 8. The name is a separate literal since "C" would otherwise be read as
    // part of the hex escape.
    QVERIFY(bytes.contains(QByteArray("\x05" "Count" "\x02\x00", 8)));
    QVERIFY(bytes.contains(QByteArray("\x08" "Sections" "\x0e\x00", 11)));
}

void TestComponentStream::goldenRecord()
{
    TSample s;
    s.setObjectName(QStringLiteral("S1"));
    s.Count = 200;
    s.Caption = QStringLiteral("Hi");
    s.Enabled = false;
    s.Font()->Style = TTestFont::fsItalic;
    auto *item = static_cast<TSection *>(s.Sections()->Add());
    item->FieldName = QStringLiteral("A");
    // Fixes the exact bytes: class and object name, then the properties in order of declaration,
    // each as a name with its length followed by a tagged value. Count is 200, too large for a
    // signed byte, so it takes two bytes, low one first. The zeros after displaySize close the
    // item and the collection; the last two close the property list and the list of children.
    // Pieces with a zero byte need a QByteArray of given size, since a plain literal would end
    // there.
    const QByteArray expected = QByteArray("TPF0")
        + "\x07TSample" + "\x02S1"
        + "\x07" "Caption" + "\x06\x02Hi"
        + "\x05" "Count" + QByteArray("\x03\xc8\x00", 3)
        + "\x03" "Big" + QByteArray("\x02\x00", 2)
        + "\x05Small" + QByteArray("\x02\x00", 2)
        + "\x07" "Enabled" + "\x08"
        + "\x08" "Sections" + "\x0e\x01"
            + "\x09" "FieldName" + "\x06\x01" "A"
            + "\x07Visible" + "\x09"
            + "\x0b" "displaySize" + QByteArray("\x02\x00", 2)
            + QByteArray("\x00\x00", 2)
        + "\x0a" "Font.Style" + "\x0b\x08" "fsItalic" + QByteArray("\x00", 1)
        + QByteArray("\x00\x00", 2);
    // Hex on both sides keeps a failure readable, one pair of digits per byte.
    QCOMPARE(writeRoot(&s).toHex(' '), expected.toHex(' '));
}

void TestComponentStream::childComponentsAndReferences()
{
    // A parent with two children; the first child refers to the second
    // (a forward reference), the parent to a component of another owner.
    QObject top;
    // Declared after top on purpose: locals are destroyed in reverse order, so form leaves top's
    // list of children before top deletes what is still in it.
    QObject form(&top);
    form.setObjectName(QStringLiteral("FrmList"));
    auto *menu = new QObject(&form);
    menu->setObjectName(QStringLiteral("pmGrid"));
    QObject owner;
    auto *parent = new TSample(&owner);
    parent->setObjectName(QStringLiteral("Parent"));
    parent->Buddy = menu;
    auto *first = new TSample(parent);
    first->setObjectName(QStringLiteral("First"));
    auto *second = new TSample(parent);
    second->setObjectName(QStringLiteral("Second"));
    first->Buddy = second;
    // Being a QObject child is not enough to be written; streamChildren() returns this list.
    parent->parts = {first, second};
    const QByteArray bytes = writeRoot(parent);
    // A target outside the written tree gets a path from its named owner, "FrmList.pmGrid", 14
    // letters long. The sibling below needs just its own name.
    QVERIFY(bytes.contains(QByteArray("\x05" "Buddy" "\x07\x0e" "FrmList.pmGrid")));
    QVERIFY(bytes.contains(QByteArray("\x05" "Buddy" "\x07\x06" "Second")));

    // Read where the form is reachable from the new owner's parents.
    auto *newOwner = new QObject(&top);
    auto *r = qobject_cast<TSample *>(readRoot(bytes, newOwner));
    QVERIFY(r);
    QCOMPARE(r->parts.size(), 2);
    auto *r1 = qobject_cast<TSample *>(r->parts[0]);
    auto *r2 = qobject_cast<TSample *>(r->parts[1]);
    QCOMPARE(r1->objectName(), QStringLiteral("First"));
    QCOMPARE(r1->parent(), r);
    // Second did not exist yet when First was read, so the reference had to wait until its target
    // was there.
    QCOMPARE(r1->Buddy, r2);
    QCOMPARE(r->Buddy, menu);
    QVERIFY(r1->loadedCalled && r2->loadedCalled);

    // Read into a carrier that reaches no window: the resolver finds the
    // menu; a name nobody knows leaves the reference empty.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ValueReader vr(&buffer);
    ComponentReader reader(vr, registry());
    QStringList asked;
    // Notes the names it is asked for, so the test can tell which references the reader could not
    // settle by itself. It must be set before reading starts.
    reader.setReferenceResolver([&](const QString &name) -> QObject * {
        asked << name;
        return name == QLatin1String("FrmList.pmGrid") ? menu : nullptr;
    });
    // Without an owner the caller has to delete the result, hence the unique_ptr.
    std::unique_ptr<QObject> loose(reader.readRoot(nullptr));
    reader.finish();
    QCOMPARE(qobject_cast<TSample *>(loose.get())->Buddy, menu);
    // "Second" is not asked for, since it was found inside the record.
    QCOMPARE(asked, QStringList{"FrmList.pmGrid"});
}

void TestComponentStream::adapterHooksHoldValuesUntilLoaded()
{
    TPlain plain;
    // Active is declared before Note and so comes first in the record. Set at once, it would take
    // effect while Note was still empty.
    plain.Active = true;
    plain.Note = QStringLiteral("n");
    QObject owner;
    auto *r = qobject_cast<TPlain *>(readRoot(writeRoot(&plain), &owner));
    QVERIFY(r);
    QVERIFY(r->Active);
    QVERIFY(r->activeWhenLoaded); // applied after Note was read
}

void TestComponentStream::readIntoExistingObject()
{
    QObject owner;
    const QByteArray bytes = writeRoot(filledSample(&owner));
    TSample target;
    target.setObjectName(QStringLiteral("Kept"));
    // An item that must be gone after reading, to tell replacing from appending.
    static_cast<TSection *>(target.Sections()->Add())->FieldName = QStringLiteral("old");
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    ValueReader r(&buffer);
    ComponentReader reader(r, registry());
    reader.readRootInto(&target);
    reader.finish();
    // The record's name wins over the one the object had before.
    QCOMPARE(target.objectName(), QStringLiteral("Sample"));
    QCOMPARE(target.Sections()->Count(), 2); // replaced, not appended
    QCOMPARE(target.Sections()->ItemAs<TSection>(0)->FieldName, QStringLiteral("ItemCode"));

    // Another class's record is refused.
    TPlain plain;
    // The first reader has used up the buffer, so the second try starts again from the beginning
    // with new reader objects.
    buffer.seek(0);
    ValueReader r2(&buffer);
    ComponentReader reader2(r2, registry());
    QVERIFY_THROWS_EXCEPTION(StreamError, reader2.readRootInto(&plain));
}

void TestComponentStream::oldStreamForms()
{
    // Written by the old program: a GBK caption in a short string, an item
    // index before a collection item, a flags byte before the record,
    // property names in another letter case, an integer for an enumeration.
    QTextCodec *gbk = QTextCodec::codecForName("GBK");
    // Qt offers this codec only where it was built in, so its absence is reported here and not as
    // a crash on the next line.
    QVERIFY(gbk);
    const QByteArray caption = gbk->fromUnicode(QStringLiteral("结算单"));
    // "caption" must find Caption. The three characters take six bytes in GBK, and the length byte
    // counts bytes. Alignment holds the number 1. In Sections the first two bytes are the item's
    // index, 0, and the 01 after them opens the item. "Lines.Strings" fills Lines, with its texts
    // between a list start and a closing zero.
    const QByteArray bytes = QByteArray("TPF0") + QByteArray("\xf0", 1) + "\x07TSample" + QByteArray("\x00", 1)
        + "\x07" "caption" + "\x06" + char(caption.size()) + caption
        + "\x09" "Alignment" + "\x02\x01"
        + "\x08" "Sections" + "\x0e" + QByteArray("\x02\x00\x01", 3)
            + "\x09" "FieldName" + "\x06\x01" "Z" + QByteArray("\x00\x00", 2)
        + "\x0d" "Lines.Strings" + "\x01\x06\x01" "a" + QByteArray("\x00", 1)
        + QByteArray("\x00\x00", 2);
    QObject owner;
    auto *r = qobject_cast<TSample *>(readRoot(bytes, &owner));
    QVERIFY(r);
    QCOMPARE(r->Caption, QStringLiteral("结算单"));
    QCOMPARE(r->Alignment, TSample::taRightJustify);
    QCOMPARE(r->Sections()->Count(), 1);
    QCOMPARE(r->Sections()->ItemAs<TSection>(0)->FieldName, QStringLiteral("Z"));
    QCOMPARE(r->Lines, QStringList{QStringLiteral("a")});
}

void TestComponentStream::collectionAssign()
{
    QObject owner;
    TSample *s = filledSample(&owner);
    TSample copy;
    // Counts the signals: copying two items must report one change, not one per item.
    QSignalSpy changed(copy.Sections(), &TCollection::changed);
    copy.Sections()->Assign(*s->Sections());
    QCOMPARE(changed.count(), 1);
    QCOMPARE(copy.Sections()->Count(), 2);
    QCOMPARE(copy.Sections()->ItemAs<TSection>(0)->ButtonStyle, TSection::cbsEllipsis);
    QCOMPARE(copy.Sections()->ItemAs<TSection>(1)->Visible, false);
    copy.Sections()->Exchange(0, 1);
    QCOMPARE(copy.Sections()->ItemAs<TSection>(0)->FieldName, QStringLiteral("ItemName"));
    // The index follows the position after the exchange and is not a number fixed when the item
    // was added.
    QCOMPARE(copy.Sections()->Items(0)->Index(), 0);
    // Deleting an item takes it out of its collection, so ItemCode, which the exchange had moved
    // to index 1, is now at 0.
    delete copy.Sections()->Items(0);
    QCOMPARE(copy.Sections()->Count(), 1);
    QCOMPARE(copy.Sections()->ItemAs<TSection>(0)->FieldName, QStringLiteral("ItemCode"));
}

void TestComponentStream::refusedStreams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    // Signature, class name (4 + 1 + 7 = 12 bytes) and an empty object name, so whatever a row
    // adds is read as its first property.
    const QByteArray head = QByteArray("TPF0\x07TSample", 12) + QByteArray("\x00", 1);
    // Closes the property list and then the list of children.
    const QByteArray end("\x00\x00", 2);
    QTest::newRow("unknown class") << QByteArray("TPF0\x04TFoo\x00\x00\x00", 11) << "class TFoo not found";
    QTest::newRow("unknown property") << head + "\x05" "Bogus" + "\x02\x01" + end
                                     << "Error reading TSample.Bogus: property Bogus does not exist";
    QTest::newRow("wrong value kind") << head + "\x05" "Count" + "\x06\x01x" + end << "expected an integer";
    // The four bytes hold 65536, low byte first: a valid 32-bit integer, but beyond the 16 bits of
    // Small.
    QTest::newRow("integer too large") << head + "\x05Small" + QByteArray("\x04\x00\x00\x01\x00", 5) + end << "out of range";
    QTest::newRow("unknown enumeration") << head + "\x09" "Alignment" + "\x07\x05taTop" + end
                                         << "no enumeration value taTop";
    // 08 74, low byte first, is 0x7408 or 29704, the number the message must show.
    QTest::newRow("enumeration number out of range") << head + "\x09" "Alignment" + "\x03\x08\x74" + end
                                                    << "no enumeration value 29704";
    QTest::newRow("unknown set member") << head + "\x0a" "Font.Style" + "\x0b\x06" "fsWide" + QByteArray("\x00", 1) + end
                                        << "no set member fsWide";
    QTest::newRow("read-only property") << head + "\x04" "Font" + "\x07\x01x" + end << "cannot be set";
    QTest::newRow("unknown sub-property") << head + "\x09" "Font.Size" + "\x02\x01" + end << "Font.Size";
    QTest::newRow("missing end") << head + "\x05" "Count" + "\x02\x01" << "ends inside a value tag";
    QByteArray deep = QByteArray("TPF0");
    // Each round opens a TSample with an empty name and no properties, 10 bytes in all, and leaves
    // its list of children open, so the next one lies inside it. None is closed: the reader has to
    // stop at its depth limit before it meets the end of the data.
    for (int i = 0; i < 100; ++i)
        deep += QByteArray("\x07TSample\x00\x00", 10);
    QTest::newRow("children nested too deep") << deep << "nested too deep";
}

void TestComponentStream::refusedStreams()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QObject owner;
    try {
        readRoot(bytes, &owner);
        QFAIL("no error raised");
    } catch (const StreamError &e) {
        // Looks for a part of the message, so the text around it may vary; on failure the full
        // message is printed.
        QVERIFY2(e.message().contains(message), qPrintable(e.message()));
    }
    // Nothing half-read is left with the owner.
    QVERIFY(owner.children().isEmpty());
}

void TestComponentStream::fuzzTruncatedAndFlipped()
{
    QObject source;
    TSample *s = filledSample(&source);
    auto *child = new TSample(s);
    child->setObjectName(QStringLiteral("Child"));
    // Points back at the root, so the altered records also cover a reference from a child to its
    // parent.
    child->Buddy = s;
    s->parts << child;
    const QByteArray good = writeRoot(s);
    QObject owner;
    readRoot(good, &owner);
    // Makes sure the unaltered record is readable, or the refusals below would prove nothing.
    QCOMPARE(owner.children().size(), 1);
    qDeleteAll(owner.children());

    // Tries every length from 0 to one byte short of the whole. Since the closing zeros belong to
    // the record, even the longest of these must be refused.
    for (int cut = 0; cut < good.size(); ++cut) {
        QVERIFY_THROWS_EXCEPTION(StreamError, readRoot(good.left(cut), &owner));
        QVERIFY(owner.children().isEmpty());
    }
    // A fixed seed gives the same sequence on each run, so a failing round can be repeated.
    QRandomGenerator rng(715);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bad = good;
        // Changes one to four bits, each in a byte picked at random.
        const int flips = 1 + int(rng.bounded(4));
        for (int f = 0; f < flips; ++f)
            bad[int(rng.bounded(bad.size()))] ^= char(1 << rng.bounded(8));
        // An altered record may still be readable, for instance when the bit lies inside a text,
        // so success is accepted too. After a StreamError the owner must be empty; an exception of
        // another type is not caught here and fails the test.
        try {
            readRoot(bad, &owner);
        } catch (const StreamError &) {
            QVERIFY(owner.children().isEmpty());
        }
        qDeleteAll(owner.children());
    }
}

QTEST_GUILESS_MAIN(TestComponentStream)
#include "tst_componentstream.moc"
