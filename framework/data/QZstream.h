#pragma once

// A set of registered components stored as component records ("TPF0") in a
// stream or a blob field, and created again from it: the bill structure and
// the query rules are kept this way.

#include "platform/ClassRegistry.h"
#include "platform/DataSet.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class QIODevice;

namespace qz {

class TQZStream : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ FileName WRITE setFileName)
    Q_PROPERTY(QObject *StreamWindow READ StreamWindow WRITE setStreamWindow)
    Q_PROPERTY(bool isUseTag READ isUseTag WRITE setIsUseTag)
    Q_PROPERTY(qz::TDataSet *DataSet READ DataSet WRITE setDataSet)
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_CLASSINFO("qz.default.isUseTag", "true")

public:
    using TNotifyEvent = std::function<void(QObject *sender)>;
    using TComponentEvent = std::function<void(QObject *owner, QObject *component)>;
    using TWritingComponentEvent = std::function<void(QObject *owner, QObject *component, bool &allowWrite)>;

    // The owner becomes the owner of every component read and the first
    // StreamWindow.
    explicit TQZStream(QObject *owner = nullptr);

    QString FileName() const { return m_fileName; }
    void setFileName(const QString &name) { m_fileName = name; }
    QObject *StreamWindow() const { return m_streamWindow; }
    void setStreamWindow(QObject *window) { m_streamWindow = window; }
    bool isUseTag() const { return m_useTag; }
    void setIsUseTag(bool on) { m_useTag = on; }
    TDataSet *DataSet() const;
    void setDataSet(TDataSet *dataSet);
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name) { m_fieldName = name; }

    // Classes the streams read may name; falls back to the process-wide
    // registry. OnRegister is the place to add to it.
    ClassRegistry &Classes() { return m_classes; }

    // Registers a component for writing (ignored when null).
    void AddComponent(QObject *component);
    // Unregisters every component, first to last, firing OnRemoveComponent;
    // the components are not freed.
    void ClearComponents();
    int ComponentCount() const { return int(m_components.size()); }
    QObject *Components(int index) const { return m_components.at(index).component; }

    // One record per registered component (those OnWritingComponent allows),
    // then a 0. Raises StreamError when the stream refuses bytes.
    void WriteToStream(QIODevice *stream);
    // Creates the components of the records up to the closing 0, owned by
    // this object's owner and given StreamWindow as parent component; a name
    // the owner already uses becomes the class name without its first letter
    // and the smallest free number. A damaged stream raises StreamError; the
    // component being read then is deleted, those read before stay.
    void ReadFromStream(QIODevice *stream);
    // The same through the blob field FieldName of DataSet's current record,
    // when DataSet is open (else nothing happens). Writing replaces the
    // field's whole content, and only once the stream is complete; the caller
    // has put the data set in edit or insert state and posts afterwards. A
    // field that is not a blob field raises EDatabaseError.
    void ReadFromDataSet();
    void WriteToDataSet();
    // The same through the file FileName. Reading: nothing happens when the
    // file does not exist; a damaged file raises StreamError and loads
    // nothing (components read from it before the damage are deleted).
    // Writing goes through a temporary file and a rename, so a failed write
    // raises StreamError and leaves the old file. OnReadFromFile /
    // OnWriteToFile fire after a complete read or write.
    void ReadFromFile();
    void WriteToFile();

    TNotifyEvent OnRegister, OnReadFromFile, OnWriteToFile, OnReadFromStream, OnWriteToStream;
    TComponentEvent OnAddComponent, OnRemoveComponent, OnReadComponent, OnWriteComponent;
    TComponentEvent OnReadingComponent; // published; no operation fires it
    TWritingComponentEvent OnWritingComponent;

private:
    struct Entry {
        QString name;
        QPointer<QObject> component;
    };
    void storeParentPosition(QObject *component) const;
    QString unusedName(const QObject *component, const QString &name) const;
    class TBlobField *blobField() const;

    QString m_fileName;
    QPointer<QObject> m_streamWindow;
    bool m_useTag = true;
    QPointer<QObject> m_dataSet;
    QString m_fieldName;
    ClassRegistry m_classes{&ClassRegistry::global()};
    QList<Entry> m_components;
};

} // namespace qz
