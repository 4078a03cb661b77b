/*
 * Resolves, for the component stream, a class name to a factory, an object to its hooks and a
 * value type to its codec. Lookups start in the registry that is asked and go on through its
 * fallbacks, so a stream's own entries come before the process-wide ones. The base StreamHooks
 * pass most questions on to the object when it implements Streamable and otherwise give the plain
 * answer. Hooks set for a class replace that forwarding, unless they call the base themselves.
 */
#include "platform/ClassRegistry.h"

#include "platform/ValueStream.h"

#include <QMetaClassInfo>
#include <QMetaProperty>

namespace qz {

namespace {

// Streamable is not a QObject, so this casts across to another base of the same object; null means
// the class does not take part. The const_cast lets const and non-const hooks share the helper.
Streamable *streamable(const QObject *obj)
{
    return dynamic_cast<Streamable *>(const_cast<QObject *>(obj));
}

} // namespace

// The callbacks are captured by value, so the filer may keep them after this call; the bytes are
// produced when the filer runs the writer, not here.
void PropertyFiler::defineBinaryProperty(const QString &name, std::function<void(const QByteArray &)> read,
                                         std::function<QByteArray()> write, bool hasData)
{
    defineProperty(
        name, [read](ValueReader &r) { read(r.readBinary()); },
        [write](ValueWriter &w) { w.writeBinary(write()); }, hasData);
}

// ---------------------------------------------------------------- hooks

bool StreamHooks::isPropertyStored(const QObject *obj, const QMetaProperty &p) const
{
    Streamable *s = streamable(obj);
    return !s || s->isPropertyStored(p);
}

void StreamHooks::defineProperties(QObject *obj, PropertyFiler &filer) const
{
    if (Streamable *s = streamable(obj))
        s->defineProperties(filer);
}

QObjectList StreamHooks::children(const QObject *obj) const
{
    Streamable *s = streamable(obj);
    return s ? s->streamChildren() : QObjectList();
}

void StreamHooks::adoptChild(QObject *parent, QObject *child) const
{
    // A Streamable parent decides alone what joining means: an override of adoptStreamChild has to
    // set the QObject parent itself if it wants one.
    if (Streamable *s = streamable(parent))
        s->adoptStreamChild(child);
    else
        child->setParent(parent);
}

QObject *StreamHooks::parentComponent(const QObject *obj) const
{
    Streamable *s = streamable(obj);
    return s ? s->parentComponent() : nullptr;
}

void StreamHooks::setParentComponent(QObject *obj, QObject *parent) const
{
    if (Streamable *s = streamable(obj))
        s->setParentComponent(parent);
}

void StreamHooks::setProperty(QObject *obj, const QMetaProperty &p, const QVariant &value) const
{
    if (!p.write(obj, value))
        throw StreamError(QStringLiteral("Invalid property value of %1.%2")
                              .arg(ClassRegistry::streamClassName(obj->metaObject()), QLatin1StringView(p.name())));
}

void StreamHooks::loaded(QObject *obj) const
{
    if (Streamable *s = streamable(obj))
        s->streamLoaded();
}

void Streamable::adoptStreamChild(QObject *child)
{
    if (auto *self = dynamic_cast<QObject *>(this))
        child->setParent(self);
}

// ---------------------------------------------------------------- registry

ClassRegistry &ClassRegistry::global()
{
    // Built on first use, so a class may register from a static initialiser whatever order the
    // source files start up in.
    static ClassRegistry registry;
    return registry;
}

QString ClassRegistry::streamClassName(const QMetaObject *meta)
{
    // The index counts class infos from the topmost base down. If a base declares the name at
    // index 0 and the subclass declares none, the subclass's offset is 1, so the test below fails
    // and its C++ name is used. Not found is -1, which fails as well.
    const int info = meta->indexOfClassInfo("qz.className");
    // A class name given by a base class must not name its subclasses.
    if (info >= meta->classInfoOffset())
        return QString::fromLatin1(meta->classInfo(info).value());
    QString name = QString::fromLatin1(meta->className());
    const qsizetype colons = name.lastIndexOf(QLatin1String("::"));
    return colons < 0 ? name : name.mid(colons + 2);
}

void ClassRegistry::add(const QString &name, const QMetaObject *meta, Factory create)
{
    // The upper-cased key makes names match in any case, while Entry keeps the spelling given.
    // Adding a name again replaces its entry, and pointers from find() may not outlast a later
    // add.
    m_classes.insert(name.toUpper(), Entry{name, meta, std::move(create)});
}

const ClassRegistry::Entry *ClassRegistry::find(const QString &name) const
{
    auto it = m_classes.constFind(name.toUpper());
    if (it != m_classes.constEnd())
        return &it.value();
    return m_fallback ? m_fallback->find(name) : nullptr;
}

void ClassRegistry::setHooks(const QMetaObject *meta, std::shared_ptr<const StreamHooks> hooks)
{
    m_hooks.insert(meta, std::move(hooks));
}

const StreamHooks &ClassRegistry::hooksFor(const QObject *obj) const
{
    static const StreamHooks plain;
    for (const QMetaObject *m = obj->metaObject(); m; m = m->superClass()) {
        // Registries are the inner loop, so the nearest class wins over the nearest registry:
        // hooks for a subclass in the fallback beat hooks for its base class here.
        for (const ClassRegistry *r = this; r; r = r->m_fallback) {
            auto it = r->m_hooks.constFind(m);
            if (it != r->m_hooks.constEnd())
                return *it.value();
        }
    }
    return plain;
}

void ClassRegistry::addValueType(QMetaType type, ValueCodec codec)
{
    m_codecs.insert(type.id(), std::move(codec));
}

const ValueCodec *ClassRegistry::codecFor(QMetaType type) const
{
    for (const ClassRegistry *r = this; r; r = r->m_fallback) {
        auto it = r->m_codecs.constFind(type.id());
        if (it != r->m_codecs.constEnd())
            return &it.value();
    }
    return nullptr;
}

} // namespace qz
