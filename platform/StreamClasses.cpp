/*
 * Teaches the class registry how a data set and its fields travel through a component stream. On
 * writing, children() supplies the fields; on reading, adoptChild() joins them to the data set,
 * setProperty() parks Active on the object, and loaded() applies it at the end. The parked value
 * is the state the reading hooks share, and it lives in a dynamic property of the data set itself.
 */
#include "platform/StreamClasses.h"

#include "platform/ClassRegistry.h"
#include "platform/DataSet.h"
#include "platform/Field.h"

#include <QMetaProperty>

namespace qz {

namespace {

constexpr const char *StreamedActive = "qz.streamedActive";

class DataSetHooks : public StreamHooks {
public:
    QObjectList children(const QObject *obj) const override
    {
        const auto *ds = static_cast<const TDataSet *>(obj);
        QObjectList fields;
        // Where DefaultFields() is true no field is given out as a child.
        if (!ds->DefaultFields())
            for (TField *f : ds->Fields())
                fields << f;
        return fields;
    }

    void adoptChild(QObject *parent, QObject *child) const override
    {
        if (auto *field = qobject_cast<TField *>(child))
            field->setDataSet(static_cast<TDataSet *>(parent));
        else
            StreamHooks::adoptChild(parent, child);
    }

    void setProperty(QObject *obj, const QMetaProperty &p, const QVariant &value) const override
    {
        // The name is compared with its case; other properties go the usual way.
        if (qstrcmp(p.name(), "Active") == 0)
            obj->setProperty(StreamedActive, value);
        else
            StreamHooks::setProperty(obj, p, value);
    }

    void loaded(QObject *obj) const override
    {
        const QVariant active = obj->property(StreamedActive);
        if (!active.isValid())
            return;
        // Setting an invalid value removes the dynamic property. It goes before setActive(), so a
        // second loaded() does nothing and a throwing open leaves no trace of it.
        obj->setProperty(StreamedActive, QVariant());
        static_cast<TDataSet *>(obj)->setActive(active.toBool());
    }
};

// Type is a template argument, so the lambda captures nothing.
template <class Field, TFieldType Type>
void addFieldKind(ClassRegistry &registry, const QString &name)
{
    registry.add(name, &Field::staticMetaObject, [](QObject *owner) -> QObject * { return new Field(owner, Type); });
}

} // namespace

void registerDataSetClasses(ClassRegistry &registry)
{
    registry.setHooks(&TDataSet::staticMetaObject, std::make_shared<DataSetHooks>());
    registry.add<TStringField>();
    registry.add<TIntegerField>();
    registry.add<TSmallintField>();
    registry.add<TWordField>();
    registry.add<TAutoIncField>();
    registry.add<TLargeintField>();
    registry.add<TBooleanField>();
    registry.add<TFloatField>();
    registry.add<TCurrencyField>();
    registry.add<TBCDField>();
    registry.add<TDateTimeField>();
    registry.add<TDateField>();
    registry.add<TTimeField>();
    registry.add<TBytesField>();
    registry.add<TBlobField>();
    registry.add<TMemoField>();
    registry.add<TGraphicField>();
    // These names have no C++ class of their own: a TWideStringField is made as a TStringField of
    // type ftWideString.
    addFieldKind<TStringField, TFieldType::ftWideString>(registry, QStringLiteral("TWideStringField"));
    addFieldKind<TStringField, TFieldType::ftFixedChar>(registry, QStringLiteral("TFixedCharField"));
    addFieldKind<TBytesField, TFieldType::ftVarBytes>(registry, QStringLiteral("TVarBytesField"));
}

} // namespace qz
