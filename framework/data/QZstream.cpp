/*
 * Saves a list of live components as component records and builds them again from such records,
 * with a blob field or a file as alternative ends. WriteToStream and ReadFromStream do the work on
 * a QIODevice; the data set and file methods prepare a device, call one of them and handle its
 * failure. Writing uses the components given to AddComponent, while reading hands its results to
 * the owner and to OnReadComponent and does not itself add to that list. ReadFromFile replaces
 * OnReadComponent for the length of one read, so that event is state the two share.
 */
#include "framework/data/QZstream.h"

#include "framework/data/QzMemTable.h"

#include "platform/ComponentStream.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/StreamClasses.h"
#include "platform/ValueStream.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QFile>
#include <QMetaProperty>

namespace qz {

namespace {
constexpr int BufferSize = 32768;
}

// The function-local static makes the registration run once per process, at the first construction
// and so before a stream object can read or write.
TQZStream::TQZStream(QObject *owner)
    : QObject(owner), m_streamWindow(owner)
{
    // Streams of this kind carry data sets with their fields.
    static const bool registered = (registerDataSetClasses(ClassRegistry::global()), true);
    Q_UNUSED(registered);
}

TDataSet *TQZStream::DataSet() const
{
    // setDataSet alone fills m_dataSet and accepts only a TDataSet, which makes this static cast
    // valid. The guarded pointer gives null once the data set is destroyed.
    return static_cast<TDataSet *>(m_dataSet.data());
}

void TQZStream::setDataSet(TDataSet *dataSet)
{
    m_dataSet = dataSet;
}

TBlobField *TQZStream::blobField() const
{
    // Used without a null check here, so both callers test DataSet() first.
    TDataSet *ds = DataSet();
    TField *field = ds->FieldByName(m_fieldName);
    auto *blob = qobject_cast<TBlobField *>(field);
    if (!blob)
        ds->DatabaseError(QStringLiteral("Invalid field type: '%1' is not a blob field").arg(m_fieldName));
    return blob;
}

void TQZStream::ReadFromDataSet()
{
    if (!DataSet() || !DataSet()->Active())
        return;
    TBlobField *field = blobField();
    // A memory table's blob stream passes the bytes through its hooks.
    if (auto *table = qobject_cast<TQZCustomMemTable *>(DataSet())) {
        auto stream = table->CreateBlobStream(field, TBlobStreamMode::bmRead);
        ReadFromStream(stream.get());
        return;
    }
    QByteArray bytes = field->AsBytes();
    // QBuffer works on this array in place, so the array has to outlive it.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    ReadFromStream(&buffer);
}

void TQZStream::WriteToDataSet()
{
    if (!DataSet() || !DataSet()->Active())
        return;
    TBlobField *field = blobField();
    // Written whole first, so a failed write leaves the field as it was.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    WriteToStream(&buffer);
    if (auto *table = qobject_cast<TQZCustomMemTable *>(DataSet())) {
        auto stream = table->CreateBlobStream(field, TBlobStreamMode::bmWrite);
        stream->write(bytes);
        stream->commit(); // a value the table refuses reaches the caller
        return;
    }
    field->setAsBytes(bytes);
}

void TQZStream::AddComponent(QObject *component)
{
    if (!component)
        return;
    m_components.append({component->objectName(), component});
    if (OnAddComponent)
        OnAddComponent(this, component);
}

void TQZStream::ClearComponents()
{
    while (!m_components.isEmpty()) {
        // The entry is still in the list while the handler runs, so ComponentCount includes it. A
        // component destroyed earlier is passed as null.
        if (OnRemoveComponent)
            OnRemoveComponent(this, m_components.first().component);
        m_components.removeFirst();
    }
}

// Puts the index of the parent component among the owner's children into Tag: 2 for the third
// child, -1 when the parent is not one of them. This changes the live component too, not just its
// record.
void TQZStream::storeParentPosition(QObject *component) const
{
    QObject *parent = m_classes.hooksFor(component).parentComponent(component);
    QObject *owner = component->parent();
    const int tag = component->metaObject()->indexOfProperty("Tag");
    if (!parent || !owner || tag < 0)
        return;
    component->metaObject()->property(tag).write(component, int(owner->children().indexOf(parent)));
}

void TQZStream::WriteToStream(QIODevice *stream)
{
    ValueWriter writer(stream, BufferSize);
    ComponentWriter components(writer, m_classes);
    // Walks a copy, because the handlers below may add or clear entries meanwhile. The guarded
    // pointers turn null for components they destroy.
    for (const Entry &entry : QList<Entry>(m_components)) {
        QObject *component = entry.component;
        if (!component)
            continue;
        if (m_useTag)
            storeParentPosition(component);
        bool allowWrite = true;
        if (OnWritingComponent)
            OnWritingComponent(this, component, allowWrite);
        if (allowWrite)
            components.writeRoot(component);
        // Fires for refused components as well; only the record depends on allowWrite.
        if (OnWriteComponent)
            OnWriteComponent(this, component);
    }
    // The read loop stops at this end mark, and the flush hands over what the writer still buffers
    // before OnWriteToStream fires.
    writer.writeListEnd();
    writer.flush();
    if (OnWriteToStream)
        OnWriteToStream(this);
}

// Compares without regard to case and leaves the component itself out, so its own name is no
// clash. For a TButton whose name is taken, the base is "Button"; with Button1 and Button2 in use
// the result is Button3.
QString TQZStream::unusedName(const QObject *component, const QString &name) const
{
    const QObject *owner = parent();
    auto used = [&](const QString &candidate) {
        for (const QObject *sibling : owner->children())
            if (sibling != component && sibling->objectName().compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!owner || name.isEmpty() || !used(name))
        return name;
    const QString base = ClassRegistry::streamClassName(component->metaObject()).mid(1);
    for (int n = 1;; ++n) {
        const QString candidate = base + QString::number(n);
        if (!used(candidate))
            return candidate;
    }
}

void TQZStream::ReadFromStream(QIODevice *stream)
{
    ValueReader reader(stream, BufferSize);
    ComponentReader components(reader, m_classes);
    components.setNameHandler([this](QObject *component, QString &name) { name = unusedName(component, name); });
    // Fires before the first record is read, so classes it adds to Classes() are known in time.
    if (OnRegister)
        OnRegister(this);
    try {
        while (!reader.endOfList()) {
            QObject *component = components.readRoot(parent(), m_streamWindow);
            if (OnReadComponent)
                OnReadComponent(this, component);
        }
        reader.readListEnd();
    } catch (...) {
        // What was read completely stays with the owner, settled as far as it goes.
        try {
            // An error from finish is dropped here so that the caller gets the one that stopped
            // the reading.
            components.finish();
        } catch (...) {
        }
        throw;
    }
    components.finish();
    if (OnReadFromStream)
        OnReadFromStream(this);
}

void TQZStream::ReadFromFile()
{
    QFile file(m_fileName);
    if (m_fileName.isEmpty() || !file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw StreamError(QStringLiteral("Cannot open %1: %2").arg(m_fileName, file.errorString()));
    // What this file brought is taken back when it turns out damaged.
    QList<QPointer<QObject>> read;
    const TComponentEvent caller = OnReadComponent;
    // Notes each component and passes it on to the caller's handler. It refers to locals of this
    // method, so both the failing and the normal path must put the old handler back.
    OnReadComponent = [&read, &caller](QObject *owner, QObject *component) {
        read << component;
        if (caller)
            caller(owner, component);
    };
    try {
        ReadFromStream(&file);
    } catch (...) {
        OnReadComponent = caller;
        // Deleting one component can take others with it as its children; their guarded pointers
        // are then null, and deleting null does nothing.
        for (const QPointer<QObject> &c : std::as_const(read))
            delete c.data();
        throw;
    }
    OnReadComponent = caller;
    if (OnReadFromFile)
        OnReadFromFile(this);
}

void TQZStream::WriteToFile()
{
    WholeFile file(m_fileName);
    if (!file.open())
        throw StreamError(file.failure().message());
    WriteToStream(file.device());
    if (!file.commit())
        throw StreamError(file.failure().message());
    if (OnWriteToFile)
        OnWriteToFile(this);
}

} // namespace qz
