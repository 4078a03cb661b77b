/*
 * Writes a tree of QObjects to a tagged stream through Qt's property system and rebuilds it from
 * such a stream. Both directions walk the same layout: class name, object name, properties up to a
 * list end, then child components up to a second list end. Each property goes through its type's
 * codec if there is one, otherwise through a built-in branch chosen by its meta type, and
 * StreamHooks adds values that are not declared properties. References between objects are stored
 * as names, so the reader only collects them while loading. The caller must run finish() after the
 * last root has been read: it sets those references first and then calls the loaded() hooks.
 */
#include "platform/ComponentStream.h"

#include "platform/Collection.h"

#include <QMetaClassInfo>
#include <QMetaEnum>
#include <QMetaProperty>
#include <limits>
#include <memory>

namespace qz {

namespace {

// Limit for the m_depth counters of writer and reader. Components, sub-objects and collections all
// count towards the same number, so nested or cyclic data ends in a StreamError instead of
// exhausting the call stack.
constexpr int MaxDepth = 64;

bool isObjectPointer(const QMetaProperty &p)
{
    return p.metaType().flags() & QMetaType::PointerToQObject;
}

QObject *objectValue(const QObject *obj, const QMetaProperty &p)
{
    return p.read(obj).value<QObject *>();
}

// The exact spelling wins. Otherwise the first property that matches without regard to case is
// taken, starting after QObject's own properties, so objectName is reachable only by its exact
// spelling. Returns -1 when nothing matches.
int findProperty(const QMetaObject *meta, const QString &name)
{
    const int exact = meta->indexOfProperty(name.toLatin1().constData());
    if (exact >= 0)
        return exact;
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i)
        if (name.compare(QLatin1StringView(meta->property(i).name()), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QStringList setMembers(const QMetaEnum &e, int value)
{
    QStringList members;
    for (int i = 0; i < e.keyCount(); ++i) {
        const int bit = e.value(i);
        // A zero member is skipped because (value & 0) == 0 would put it in each set. A member of
        // several bits is listed only when all its bits are set: with A=1, B=2 and AB=3, the value
        // 3 gives A, B and AB, and the value 1 gives only A. The reader ORs the members together,
        // so the overlap does no harm.
        if (bit != 0 && (value & bit) == bit)
            members << QString::fromLatin1(e.key(i));
    }
    return members;
}

// Tries Qt's exact look-up first, then the keys without regard to case. `ok` must not be null: it
// is read here, and it alone tells a failure from a key whose value really is 0.
int enumValue(const QMetaEnum &e, const QString &key, bool *ok)
{
    const QByteArray k = key.toLatin1();
    int v = e.keyToValue(k.constData(), ok);
    if (*ok)
        return v;
    for (int i = 0; i < e.keyCount(); ++i)
        if (key.compare(QLatin1StringView(e.key(i)), Qt::CaseInsensitive) == 0) {
            *ok = true;
            return e.value(i);
        }
    return 0;
}

bool isIntegerType(int id)
{
    switch (id) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// Asked before readValue() converts the 64-bit number to the property's own type, because a
// narrowing conversion would change the value without notice. For a UChar 255 passes and 256 is
// refused; for a UInt -1 is refused.
bool integerFits(int id, qint64 v)
{
    switch (id) {
    case QMetaType::Int: return v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max();
    case QMetaType::UInt: return v >= 0 && v <= std::numeric_limits<quint32>::max();
    case QMetaType::Short: return v >= std::numeric_limits<qint16>::min() && v <= std::numeric_limits<qint16>::max();
    case QMetaType::UShort: return v >= 0 && v <= std::numeric_limits<quint16>::max();
    case QMetaType::Char: case QMetaType::SChar: return v >= -128 && v <= 127;
    case QMetaType::UChar: return v >= 0 && v <= 255;
    case QMetaType::ULongLong: case QMetaType::ULong: return v >= 0;
    default: return true;
    }
}

// The declared default of a property (Q_CLASSINFO "qz.default.<Name>"), and
// whether the value equals it. Without a declaration a text, a float, a
// byte array or a list is at its default when empty or zero; integers,
// Booleans and enumerations never are.
bool isDefaultValue(const QObject *obj, const QMetaProperty &p, const QVariant &v)
{
    const QMetaObject *meta = obj->metaObject();
    // The look-up begins at the object's most derived class and goes on to its bases, so a
    // subclass can declare another default for an inherited property.
    const int info = meta->indexOfClassInfo(QByteArray("qz.default.").append(p.name()).constData());
    const int id = p.metaType().id();
    if (info < 0) {
        switch (id) {
        case QMetaType::QString: return v.toString().isEmpty();
        case QMetaType::Double: case QMetaType::Float: return v.toDouble() == 0.0;
        case QMetaType::QByteArray: return v.toByteArray().isEmpty();
        case QMetaType::QStringList: return v.toStringList().isEmpty();
        default: return false;
        }
    }
    const QString text = QString::fromUtf8(meta->classInfo(info).value());
    // Flags are tested before enumerations because isEnumType() is true for a flag property as
    // well. An empty declaration means the empty set; otherwise the keys are joined with "|", as
    // keysToValue() expects. A key it does not know makes the value count as not default, so it is
    // written.
    if (p.isFlagType()) {
        bool ok = text.isEmpty();
        const int d = ok ? 0 : p.enumerator().keysToValue(text.toLatin1().constData(), &ok);
        return ok && d == v.toInt();
    }
    if (p.isEnumType()) {
        bool ok = false;
        const int d = enumValue(p.enumerator(), text, &ok);
        return ok && d == v.toInt();
    }
    if (id == QMetaType::Bool)
        return (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) == v.toBool();
    if (isIntegerType(id))
        return text.toLongLong() == v.toLongLong();
    if (id == QMetaType::Double || id == QMetaType::Float)
        return text.toDouble() == v.toDouble();
    // The remaining types are compared after converting the declared text to the property's type.
    // If that conversion fails, the value counts as not default and is written.
    QVariant d(text);
    return d.convert(p.metaType()) && d == v;
}

// Passed to the defineProperties() hook while writing. The name goes out directly before its
// value, since the reader takes them in that order, and an entry with no data or no write function
// leaves no trace in the stream. The prefix is the dotted path of the sub-object being written.
class WritingFiler : public PropertyFiler {
public:
    WritingFiler(ValueWriter &w, const QString &prefix) : m_w(w), m_prefix(prefix) {}
    void defineProperty(const QString &name, ReadFn, WriteFn write, bool hasData) override
    {
        if (hasData && write) {
            m_w.writeName(m_prefix + name);
            write(m_w);
        }
    }

private:
    ValueWriter &m_w;
    QString m_prefix;
};

// Passed to the same hook while reading, to find the one entry whose name was just read. Only the
// first match calls its read function: a second call would consume bytes that belong to the next
// property.
class ReadingFiler : public PropertyFiler {
public:
    ReadingFiler(ValueReader &r, const QString &name) : m_r(r), m_name(name) {}
    void defineProperty(const QString &name, ReadFn read, WriteFn, bool) override
    {
        if (!m_handled && read && name.compare(m_name, Qt::CaseInsensitive) == 0) {
            m_handled = true;
            read(m_r);
        }
    }
    bool handled() const { return m_handled; }

private:
    ValueReader &m_r;
    QString m_name;
    bool m_handled = false;
};

} // namespace

// ---------------------------------------------------------------- writer

ComponentWriter::ComponentWriter(ValueWriter &writer, const ClassRegistry &classes)
    : m_w(writer), m_classes(classes)
{
}

void ComponentWriter::writeRoot(const QObject *component)
{
    // Has to be set before anything is written, because referenceName() decides from the root
    // whether a name needs its owner in front.
    m_root = component;
    m_w.writeSignature();
    writeComponent(component);
}

void ComponentWriter::writeComponent(const QObject *component)
{
    if (++m_depth > MaxDepth)
        throw StreamError(QStringLiteral("Stream write error: components nested too deep"));
    // The object name has its own place in the record, which is why writeProperties() can leave
    // out QObject's properties. Both list ends are written even when there are no properties or no
    // children; without them the reader could not tell where either list stops.
    m_w.writeName(ClassRegistry::streamClassName(component->metaObject()));
    m_w.writeName(component->objectName());
    writeProperties(component);
    m_w.writeListEnd();
    for (const QObject *child : m_classes.hooksFor(component).children(component))
        writeComponent(child);
    m_w.writeListEnd();
    --m_depth;
}

// Handles a component, a sub-object or a collection item alike. For a sub-object the prefix ends
// in a dot, so its values become entries such as "Font.Size" in the list of the enclosing object.
void ComponentWriter::writeProperties(const QObject *obj, const QString &prefix)
{
    const StreamHooks &hooks = m_classes.hooksFor(obj);
    const QMetaObject *meta = obj->metaObject();
    for (int i = QObject::staticMetaObject.propertyCount(); i < meta->propertyCount(); ++i) {
        const QMetaProperty p = meta->property(i);
        if (p.isReadable() && p.isStored() && hooks.isPropertyStored(obj, p))
            writeProperty(obj, p, prefix + QLatin1StringView(p.name()));
    }
    WritingFiler filer(m_w, prefix);
    // The hook takes a non-const object because the reader calls it too, to fill the object. Only
    // write functions are called on this path.
    hooks.defineProperties(const_cast<QObject *>(obj), filer);
}

void ComponentWriter::writeProperty(const QObject *obj, const QMetaProperty &p, const QString &name)
{
    const QVariant v = p.read(obj);
    // A codec comes before the built-in handling and before the test for writability, so it can
    // replace the format of any type. Its isDefault function is optional; without one the value is
    // always written.
    if (const ValueCodec *codec = m_classes.codecFor(p.metaType())) {
        if (codec->isDefault && codec->isDefault(v))
            return;
        m_w.writeName(name);
        codec->write(m_w, v);
        return;
    }
    if (isObjectPointer(p)) {
        const QObject *value = v.value<QObject *>();
        // An object pointer takes one of three forms. A collection is written in place, even when
        // empty or read-only. An object whose parent is `obj` is part of it and is spread into
        // dotted names. Anything else is a reference, written by name only if the property can be
        // set and the target has a name; a null pointer writes nothing.
        if (auto *collection = qobject_cast<const TCollection *>(value)) {
            m_w.writeName(name);
            writeCollection(collection);
        } else if (value && value->parent() == obj) {
            if (++m_depth > MaxDepth)
                throw StreamError(QStringLiteral("Stream write error: sub-objects nested too deep"));
            writeProperties(value, name + QLatin1Char('.'));
            --m_depth;
        } else if (value && p.isWritable() && !value->objectName().isEmpty()) {
            m_w.writeName(name);
            m_w.writeIdent(referenceName(obj, value));
        }
        return;
    }
    // Tested only after the object pointers, because collections and owned sub-objects are filled
    // in place and need no setter.
    if (!p.isWritable() || isDefaultValue(obj, p, v))
        return;
    const int id = p.metaType().id();
    if (p.isFlagType()) {
        m_w.writeName(name);
        m_w.writeSet(setMembers(p.enumerator(), v.toInt()));
    } else if (p.isEnumType()) {
        m_w.writeName(name);
        if (const char *key = p.enumerator().valueToKey(v.toInt()))
            m_w.writeIdent(QString::fromLatin1(key));
        else
            m_w.writeInteger(v.toInt());
    } else if (id == QMetaType::Bool) {
        m_w.writeName(name);
        m_w.writeBoolean(v.toBool());
    } else if (isIntegerType(id)) {
        m_w.writeName(name);
        m_w.writeInteger(v.toLongLong());
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        m_w.writeName(name);
        m_w.writeFloat(v.toDouble());
    } else if (id == QMetaType::QString) {
        m_w.writeName(name);
        m_w.writeString(v.toString());
    } else if (id == QMetaType::QByteArray) {
        m_w.writeName(name);
        m_w.writeBinary(v.toByteArray());
    } else if (id == QMetaType::QStringList) {
        // The ".Strings" suffix is part of the stored name: a list property Lines is written as
        // "Lines.Strings", and readProperty() recognises that ending.
        m_w.writeName(name + QLatin1String(".Strings"));
        m_w.writeListBegin();
        for (const QString &line : v.toStringList())
            m_w.writeString(line);
        m_w.writeListEnd();
    } else {
        // Stops the save, so that a value of an unsupported type is not silently lost.
        throw StreamError(QStringLiteral("Stream write error: %1.%2 has a type the stream cannot hold (%3)")
                              .arg(ClassRegistry::streamClassName(obj->metaObject()), name,
                                   QLatin1StringView(p.typeName())));
    }
}

// Each item is a property list between its own list begin and list end, and a last list end closes
// the collection. Item properties carry no prefix because an item is a scope of its own.
void ComponentWriter::writeCollection(const TCollection *collection)
{
    if (++m_depth > MaxDepth)
        throw StreamError(QStringLiteral("Stream write error: collections nested too deep"));
    m_w.writeCollectionBegin();
    for (const TCollectionItem *item : collection->items()) {
        m_w.writeListBegin();
        writeProperties(item);
        m_w.writeListEnd();
    }
    m_w.writeListEnd();
    --m_depth;
}

QString ComponentWriter::referenceName(const QObject *from, const QObject *target) const
{
    // A component of the same owner by its name; one of another owner as
    // "Owner.Name".
    const QObject *owner = target->parent();
    // Components beside the root share its parent, so their plain names are enough, as are those
    // of the root's direct children. A target Query1 owned by an unrelated Data1 becomes
    // "Data1.Query1". An owner without a name cannot be put in front, so the plain name is used
    // then too.
    const QObject *home = m_root ? m_root->parent() : from->parent();
    if (!owner || owner == home || owner == m_root || owner == from->parent() || owner->objectName().isEmpty())
        return target->objectName();
    return owner->objectName() + QLatin1Char('.') + target->objectName();
}

// ---------------------------------------------------------------- reader

ComponentReader::ComponentReader(ValueReader &reader, const ClassRegistry &classes)
    : m_r(reader), m_classes(classes)
{
}

// The parent component is set only after the whole tree has been read. Several roots can be read
// before one finish(), because open references and loaded objects are collected across calls.
QObject *ComponentReader::readRoot(QObject *owner, QObject *parentComponent)
{
    m_r.readSignature();
    QObject *component = readComponent(owner, nullptr, true);
    if (parentComponent)
        m_classes.hooksFor(component).setParentComponent(component, parentComponent);
    return component;
}

// Fills an existing object instead of creating one. The name handler is not asked, and an empty
// stored name leaves the object's present name alone.
void ComponentReader::readRootInto(QObject *instance)
{
    m_r.readSignature();
    readComponent(nullptr, instance, true);
}

QObject *ComponentReader::readComponent(QObject *owner, QObject *instance, bool root)
{
    if (++m_depth > MaxDepth)
        m_r.fail(QStringLiteral("components nested too deep"));
    // A record may begin with a flags byte (0xF0 | flags), followed by the
    // child position when flag 2 is set; neither matters here.
    if ((quint8(m_r.peekTag()) & 0xF0) == 0xF0) {
        if (m_r.readByte() & 0x02)
            m_r.readInteger();
    }
    const QString className = m_r.readName();
    QString name = m_r.readName();
    // Owns a newly created component until its record is complete, so an exception on the way
    // deletes it. An instance passed in by the caller is never held here and keeps whatever was
    // read into it before a failure.
    std::unique_ptr<QObject> made;
    QObject *obj = instance;
    if (obj) {
        bool known = false;
        // The stored class may be the instance's own class or one of its bases, so a derived
        // object can be filled from a record of its base class.
        for (const QMetaObject *m = obj->metaObject(); m && !known; m = m->superClass())
            known = className.compare(ClassRegistry::streamClassName(m), Qt::CaseInsensitive) == 0;
        if (!known)
            m_r.fail(QStringLiteral("class %1 found where %2 was expected")
                         .arg(className, ClassRegistry::streamClassName(obj->metaObject())));
    } else {
        const ClassRegistry::Entry *entry = m_classes.find(className);
        if (!entry)
            m_r.fail(QStringLiteral("class %1 not found").arg(className));
        made.reset(entry->create(owner));
        obj = made.get();
    }
    // Kept apart because the name handler may change `name`, while references inside the stream
    // still use the stored one. The object is therefore entered in m_byName under the stored name;
    // a later object stored under the same name replaces it there.
    const QString storedName = name;
    if (root && m_nameHandler && !instance)
        m_nameHandler(obj, name);
    if (!instance || !name.isEmpty())
        obj->setObjectName(name);
    if (!storedName.isEmpty())
        m_byName.insert(storedName, obj);

    // Properties come before children, as the writer puts them. A child is created with `obj` as
    // its owner and handed to adoptChild() only when its own record is complete.
    readProperties(obj);
    const StreamHooks &hooks = m_classes.hooksFor(obj);
    while (!m_r.endOfList()) {
        QObject *child = readComponent(obj, nullptr, false);
        hooks.adoptChild(obj, child);
    }
    m_r.readListEnd();

    // Appended after the children, so finish() calls loaded() for a child before its parent.
    m_loaded.append(obj);
    --m_depth;
    (void)made.release(); // complete: it stays with its owner
    return obj;
}

void ComponentReader::readProperties(QObject *obj)
{
    if (++m_depth > MaxDepth)
        m_r.fail(QStringLiteral("properties nested too deep"));
    while (!m_r.endOfList())
        readProperty(obj, m_r.readName());
    m_r.readListEnd();
    --m_depth;
}

// Follows a dotted path one part at a time. For "Font.Size" the first pass finds Font and moves
// `target` to that sub-object; the second has only "Size" left and reads the value there.
void ComponentReader::readProperty(QObject *obj, const QString &path)
{
    QObject *target = obj;
    QString rest = path;
    for (;;) {
        const qsizetype dot = rest.indexOf(QLatin1Char('.'));
        const QString head = dot < 0 ? rest : rest.left(dot);
        const int index = findProperty(target->metaObject(), head);
        if (index >= 0) {
            const QMetaProperty p = target->metaObject()->property(index);
            if (dot < 0) {
                readValue(target, p);
                return;
            }
            const QString tail = rest.mid(dot + 1);
            if (p.metaType().id() == QMetaType::QStringList && tail.compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0) {
                readValue(target, p);
                return;
            }
            QObject *sub = isObjectPointer(p) ? objectValue(target, p) : nullptr;
            // Descends only into an object that `target` owns, the same condition under which the
            // writer spreads a sub-object. A path therefore cannot reach through a reference and
            // change a separate component.
            if (sub && sub->parent() == target) {
                target = sub;
                rest = tail;
                continue;
            }
        }
        // Asks the hooks of the object reached so far for the rest of the path, which matches the
        // prefix WritingFiler puts before its names. An error, in contrast, shows the full path as
        // stored.
        if (readDefined(target, rest))
            return;
        failProperty(obj, path, QStringLiteral("property %1 does not exist").arg(path));
    }
}

bool ComponentReader::readDefined(QObject *obj, const QString &name)
{
    ReadingFiler filer(m_r, name);
    m_classes.hooksFor(obj).defineProperties(obj, filer);
    return filer.handled();
}

// Tests the types in the same order as writeProperty(), so both sides choose the same form for a
// property. Apart from collections, which are filled in place, and references with a name, which
// wait for finish(), the value is set through the setProperty() hook.
void ComponentReader::readValue(QObject *obj, const QMetaProperty &p)
{
    const StreamHooks &hooks = m_classes.hooksFor(obj);
    if (const ValueCodec *codec = m_classes.codecFor(p.metaType())) {
        hooks.setProperty(obj, p, codec->read(m_r));
        return;
    }
    if (isObjectPointer(p)) {
        if (auto *collection = qobject_cast<TCollection *>(objectValue(obj, p))) {
            readCollection(collection);
            return;
        }
        if (!p.isWritable())
            failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("the property cannot be set"));
        const QString name = m_r.readIdent();
        if (name == QLatin1String("nil") || name.isEmpty())
            hooks.setProperty(obj, p, QVariant::fromValue<QObject *>(nullptr));
        else
            m_fixups.append({obj, QByteArray(p.name()), name});
        return;
    }
    if (!p.isWritable())
        failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("the property cannot be set"));
    const int id = p.metaType().id();
    QVariant value;
    if (p.isFlagType()) {
        int bits = 0;
        for (const QString &member : m_r.readSet()) {
            bool ok = false;
            bits |= enumValue(p.enumerator(), member, &ok);
            if (!ok)
                failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("no set member %1").arg(member));
        }
        value = bits;
    } else if (p.isEnumType()) {
        const ValueTag tag = m_r.peekTag();
        // An enumeration can be stored as a number or as a key. A number is accepted only if the
        // enumeration has a key for it.
        if (tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32) {
            const int v = m_r.readInt32();
            if (!p.enumerator().valueToKey(v))
                failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("no enumeration value %1").arg(v));
            value = v;
        } else {
            const QString key = m_r.readIdent();
            bool ok = false;
            value = enumValue(p.enumerator(), key, &ok);
            if (!ok)
                failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("no enumeration value %1").arg(key));
        }
    } else if (id == QMetaType::Bool) {
        value = m_r.readBoolean();
    } else if (isIntegerType(id)) {
        const qint64 v = m_r.readInteger();
        if (!integerFits(id, v))
            failProperty(obj, QLatin1StringView(p.name()), QStringLiteral("integer %1 out of range").arg(v));
        value = v;
        // The number was read as 64 bits; the hook is given it in the property's own type.
        value.convert(p.metaType());
    } else if (id == QMetaType::Double || id == QMetaType::Float) {
        value = m_r.readFloat();
        value.convert(p.metaType());
    } else if (id == QMetaType::QString) {
        value = m_r.readString();
    } else if (id == QMetaType::QByteArray) {
        value = m_r.readBinary();
    } else if (id == QMetaType::QStringList) {
        QStringList lines;
        m_r.readListBegin();
        while (!m_r.endOfList())
            lines << m_r.readString();
        m_r.readListEnd();
        value = lines;
    } else {
        failProperty(obj, QLatin1StringView(p.name()),
                     QStringLiteral("type %1 cannot be read").arg(QLatin1StringView(p.typeName())));
    }
    hooks.setProperty(obj, p, value);
}

void ComponentReader::readCollection(TCollection *collection)
{
    m_r.readCollectionBegin();
    // Items already present, for instance those a constructor added, are replaced by the stored
    // ones rather than extended.
    collection->Clear();
    while (!m_r.endOfList()) {
        const ValueTag tag = m_r.peekTag();
        if (tag == ValueTag::Int8 || tag == ValueTag::Int16 || tag == ValueTag::Int32)
            m_r.readInteger(); // an item index some writers put first
        m_r.readListBegin();
        readProperties(collection->Add());
    }
    m_r.readListEnd();
}

// Never returns, so callers need no exit after it. The position is where reading stands when the
// error is raised, which can be past the value at fault.
void ComponentReader::failProperty(const QObject *obj, const QString &name, const QString &why) const
{
    throw StreamError(QStringLiteral("Error reading %1.%2: %3 (at byte %4)")
                          .arg(ClassRegistry::streamClassName(obj->metaObject()), name, why)
                          .arg(m_r.position()));
}

// Looks for the first part of the name among the objects read so far, then outwards from `from`:
// at each level the ancestor itself, then its direct children, so the nearest match wins. For
// "Data1.Query1" that finds Data1, and Query1 must then be its direct child. If either step fails,
// the resolver gets the full name as the last resort.
QObject *ComponentReader::findReference(const QString &name, const QObject *from) const
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    const QString first = dot < 0 ? name : name.left(dot);
    QObject *found = m_byName.value(first);
    for (const QObject *a = from; !found && a; a = a->parent()) {
        if (a->objectName() == first && a != from)
            found = const_cast<QObject *>(a);
        else
            found = a->findChild<QObject *>(first, Qt::FindDirectChildrenOnly);
    }
    if (found && dot >= 0)
        found = found->findChild<QObject *>(name.mid(dot + 1), Qt::FindDirectChildrenOnly);
    if (!found && m_resolver)
        found = m_resolver(name);
    return found;
}

void ComponentReader::finish()
{
    // The list is taken out of the member before the loop, so code run by a hook cannot alter it
    // during the walk and a second finish() does not repeat the work. An object deleted in the
    // meantime is skipped.
    for (const Fixup &f : std::exchange(m_fixups, {})) {
        if (!f.obj)
            continue;
        // An unknown or unsuitable name leaves the reference empty.
        if (QObject *target = findReference(f.name, f.obj)) {
            const QMetaProperty p = f.obj->metaObject()->property(f.obj->metaObject()->indexOfProperty(f.property));
            // Without this test a same-named object of another class could be handed to a property
            // that expects a different pointer type.
            if (target->metaObject()->inherits(p.metaType().metaObject()))
                m_classes.hooksFor(f.obj).setProperty(f.obj, p, QVariant::fromValue(target));
        }
    }
    // Runs after all references are set, so a loaded() hook can already use the objects its
    // component refers to. The pointers are checked one by one because an earlier hook may have
    // deleted a later object.
    for (const QPointer<QObject> &obj : std::exchange(m_loaded, {}))
        if (obj)
            m_classes.hooksFor(obj).loaded(obj);
}

} // namespace qz
