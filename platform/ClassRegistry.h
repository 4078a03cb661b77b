#pragma once

// What the component stream knows about classes: which class names it may
// create (the factory), how a class adds to the plain Q_PROPERTY rules (child
// components, values that are not properties, when a property is stored),
// and how property types of our own are written.
//
// A class becomes streamable by being a QObject with Q_OBJECT whose published
// properties are Q_PROPERTYs (READ and WRITE; STORED false keeps one out), and
// by being registered under its class name when streams may create it:
//     ClassRegistry::global().add<TQZRctStr>();
// A property is written unless it holds its default: a text when empty, a
// float when 0, a null object; integers, Booleans and enumerations have no
// default (always written) unless the class declares one:
//     Q_CLASSINFO("qz.default.DropDownRows", "7")
// A collection property is a READ-only pointer to a TCollection (see
// Collection.h); an owned sub-object (a pointer to a QObject whose parent is
// the component) is written with dotted names ("Title.Caption"); a pointer to
// any other object is a reference written as the component's name.

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class QMetaProperty;

namespace qz {

class ValueReader;
class ValueWriter;

// Values a class stores besides its Q_PROPERTYs (a picture's data, a font
// size kept as a number of its own). Each is defined with a reader, a writer
// and whether there is anything to write.
class PropertyFiler {
public:
    using ReadFn = std::function<void(ValueReader &)>;
    using WriteFn = std::function<void(ValueWriter &)>;
    virtual ~PropertyFiler() = default;
    virtual void defineProperty(const QString &name, ReadFn read, WriteFn write, bool hasData) = 0;
    void defineBinaryProperty(const QString &name, std::function<void(const QByteArray &)> read,
                              std::function<QByteArray()> write, bool hasData);
};

// The ways a class departs from the plain rules. Our own classes implement
// Streamable (below); a class that cannot (the data-set platform's) gets an
// adapter registered with ClassRegistry::setHooks.
class StreamHooks {
public:
    virtual ~StreamHooks() = default;
    // Whether a property is written at all; the default-value rule still applies.
    virtual bool isPropertyStored(const QObject *obj, const QMetaProperty &p) const;
    virtual void defineProperties(QObject *obj, PropertyFiler &filer) const;
    // Components written after the properties, each as a record of its own.
    virtual QObjectList children(const QObject *obj) const;
    // A child record read from a stream joins its parent (a field its data set).
    virtual void adoptChild(QObject *parent, QObject *child) const;
    // The component's parent in the window sense, and setting it when read.
    virtual QObject *parentComponent(const QObject *obj) const;
    virtual void setParentComponent(QObject *obj, QObject *parent) const;
    // Stores a value read from a stream; a class may hold one back until loaded.
    virtual void setProperty(QObject *obj, const QMetaProperty &p, const QVariant &value) const;
    // After the whole stream is read and references are resolved.
    virtual void loaded(QObject *obj) const;
};

// Mixin for our own streamable classes; every hook is optional.
class Streamable {
public:
    virtual ~Streamable() = default;
    virtual bool isPropertyStored(const QMetaProperty &) const { return true; }
    virtual void defineProperties(PropertyFiler &) {}
    virtual QObjectList streamChildren() const { return {}; }
    virtual void adoptStreamChild(QObject *child);
    virtual QObject *parentComponent() const { return nullptr; }
    virtual void setParentComponent(QObject *) {}
    virtual void streamLoaded() {}
};

// Writer and reader of a property type of our own (a colour written as a
// name or a number, ...).
struct ValueCodec {
    std::function<void(ValueWriter &, const QVariant &)> write;
    std::function<QVariant(ValueReader &)> read;
    std::function<bool(const QVariant &)> isDefault; // optional
};

// Class names a stream may create, with their factories. A registry may fall
// back to another (a stream's own list to the process-wide one). Used on the
// GUI thread only.
class ClassRegistry {
public:
    using Factory = std::function<QObject *(QObject *owner)>;
    struct Entry {
        QString name;
        const QMetaObject *meta = nullptr;
        Factory create;
    };

    explicit ClassRegistry(const ClassRegistry *fallback = nullptr) : m_fallback(fallback) {}
    // The process-wide registry that classes add themselves to.
    static ClassRegistry &global();

    void add(const QString &name, const QMetaObject *meta, Factory create);
    // T needs a constructor T(QObject *owner).
    template <class T>
    void add(const QString &name = QString())
    {
        add(name.isEmpty() ? streamClassName(&T::staticMetaObject) : name, &T::staticMetaObject,
            [](QObject *owner) -> QObject * { return new T(owner); });
    }
    const Entry *find(const QString &name) const;

    // Hooks for a class and its subclasses (looked up along the meta-object chain).
    void setHooks(const QMetaObject *meta, std::shared_ptr<const StreamHooks> hooks);
    const StreamHooks &hooksFor(const QObject *obj) const;

    void addValueType(QMetaType type, ValueCodec codec);
    const ValueCodec *codecFor(QMetaType type) const;

    // The name a class is written under: Q_CLASSINFO("qz.className", ...)
    // when given, else the C++ name without its namespace.
    static QString streamClassName(const QMetaObject *meta);

private:
    const ClassRegistry *m_fallback;
    QHash<QString, Entry> m_classes;       // by upper-cased name
    QHash<const QMetaObject *, std::shared_ptr<const StreamHooks>> m_hooks;
    QHash<int, ValueCodec> m_codecs;
};

} // namespace qz
