#pragma once

// The binary component format over Qt's meta-object system. One component
// record: "TPF0" (roots only), the class name and the component name (short
// strings; the name is the objectName), the stored properties (name + tagged
// value), a 0, the child components as records of their own, a 0.
//
// Property kinds: bool -> 8/9; integers -> 2/3/4/19; float/double -> 5;
// QString -> 6/12/20; QByteArray -> 10; Q_ENUM -> 7 by name; Q_FLAG -> 11;
// QStringList -> "<Name>.Strings" as a list of texts; TCollection * -> 14;
// owned sub-object -> its properties under "<Name>."; other QObject * -> 7,
// the referenced component's name ("Owner.Name" across owners); types with a
// ValueCodec in the registry -> what the codec writes. See ClassRegistry.h
// for defaults and hooks, Collection.h for collections.

#include "platform/ClassRegistry.h"
#include "platform/ValueStream.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>

namespace qz {

class ComponentWriter {
public:
    explicit ComponentWriter(ValueWriter &writer, const ClassRegistry &classes = ClassRegistry::global());

    // "TPF0" and the component's record.
    void writeRoot(const QObject *component);
    // The record without the signature (children use it).
    void writeComponent(const QObject *component);
    // The stored properties of one object (a component, a collection item or
    // an owned sub-object), names prefixed with `prefix`.
    void writeProperties(const QObject *obj, const QString &prefix = QString());

private:
    void writeProperty(const QObject *obj, const QMetaProperty &p, const QString &name);
    void writeCollection(const class TCollection *collection);
    QString referenceName(const QObject *from, const QObject *target) const;

    ValueWriter &m_w;
    const ClassRegistry &m_classes;
    const QObject *m_root = nullptr;
    int m_depth = 0;
};

class ComponentReader {
public:
    // Gives the name a read root component takes (a clash with another
    // component of the owner, say); called before the properties are read.
    using NameHandler = std::function<void(QObject *component, QString &name)>;

    explicit ComponentReader(ValueReader &reader, const ClassRegistry &classes = ClassRegistry::global());

    // Reads "TPF0" and one record, creating the class it names with the given
    // owner (its QObject parent) and, when given, parent component. A failed
    // read deletes the component it was making and raises StreamError.
    QObject *readRoot(QObject *owner, QObject *parentComponent = nullptr);
    // Reads "TPF0" and one record into an existing object (the class name is
    // read and must be the object's or one of its base classes').
    void readRootInto(QObject *instance);
    // The properties of one object up to their closing 0.
    void readProperties(QObject *obj);

    void setNameHandler(NameHandler handler) { m_nameHandler = std::move(handler); }
    // Finds a referenced component the reader itself cannot (a window's
    // pop-up menu named "FrmList.pmGrid" while a layout is read into a
    // temporary carrier); asked last.
    void setReferenceResolver(std::function<QObject *(const QString &name)> resolver)
    {
        m_resolver = std::move(resolver);
    }
    // Sets the references read so far (components read in this reader first,
    // then the owners' other children), then tells every component read that
    // loading is over. Call once after the last record.
    void finish();

private:
    QObject *readComponent(QObject *owner, QObject *instance, bool root);
    void readProperty(QObject *obj, const QString &path);
    void readValue(QObject *obj, const QMetaProperty &p);
    void readCollection(class TCollection *collection);
    bool readDefined(QObject *obj, const QString &name);
    QObject *findReference(const QString &name, const QObject *from) const;
    [[noreturn]] void failProperty(const QObject *obj, const QString &name, const QString &why) const;

    struct Fixup {
        QPointer<QObject> obj;
        QByteArray property;
        QString name;
    };

    ValueReader &m_r;
    const ClassRegistry &m_classes;
    NameHandler m_nameHandler;
    std::function<QObject *(const QString &)> m_resolver;
    QList<QPointer<QObject>> m_loaded;           // every component and item read, in order
    QHash<QString, QPointer<QObject>> m_byName;  // stored names of components read
    QList<Fixup> m_fixups;
    int m_depth = 0;
};

} // namespace qz
