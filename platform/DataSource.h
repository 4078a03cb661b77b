#pragma once

// Data sources connect a data set to the controls that show it; each control
// follows the data set through a data link and overrides the notices it needs.

#include "platform/DataSetTypes.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>

namespace qz {

class TDataLink;
class TDataSet;
class TField;

class TDataSource : public QObject {
    Q_OBJECT
    Q_PROPERTY(QObject *DataSet READ dataSetObject WRITE setDataSetObject)
    Q_PROPERTY(bool Enabled READ Enabled WRITE setEnabled)
    Q_PROPERTY(bool AutoEdit READ AutoEdit WRITE setAutoEdit)

public:
    explicit TDataSource(QObject *owner = nullptr);
    ~TDataSource() override;

    TDataSet *DataSet() const;
    // Raises "Circular datalinks are not allowed" when the data set leads back here.
    void setDataSet(TDataSet *ds);
    bool Enabled() const { return m_enabled; }
    void setEnabled(bool on);
    bool AutoEdit() const { return m_autoEdit; }
    void setAutoEdit(bool on) { m_autoEdit = on; }
    // The data set's state; inactive without a data set or while disabled.
    TDataSetState State() const;
    // Puts the data set into edit mode when AutoEdit allows it.
    void Edit();
    const QList<TDataLink *> &DataLinks() const { return m_links; }

    std::function<void(TDataSource *, TField *)> OnDataChange;
    std::function<void(TDataSource *)> OnStateChange;
    std::function<void(TDataSource *)> OnUpdateData;

private:
    friend class TDataSet;
    friend class TDataLink;
    void dataEvent(TDataEvent event, TField *field, int info);
    QObject *dataSetObject() const;
    void setDataSetObject(QObject *o);
    void notifyLinks(TDataEvent event, TField *field, int info);

    QPointer<TDataSet> m_dataSet;
    QList<TDataLink *> m_links;
    bool m_enabled = true;
    bool m_autoEdit = true;
    TDataSetState m_state = TDataSetState::dsInactive;
};

// A control's view of a data source. The notices arrive in the virtual
// functions below; `Editing` and `Active` follow the data set.
class TDataLink {
public:
    TDataLink();
    virtual ~TDataLink();
    TDataLink(const TDataLink &) = delete;
    TDataLink &operator=(const TDataLink &) = delete;

    TDataSource *DataSource() const { return m_source; }
    void setDataSource(TDataSource *source);
    TDataSet *DataSet() const;
    bool Active() const { return m_active; }
    bool Editing() const { return m_editing; }
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on);
    // Puts the data set into edit mode (through the source's AutoEdit); returns Editing.
    bool Edit();
    // Writes the control's pending value now (the data set's UpdateRecord asks for it).
    void UpdateRecord();

protected:
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int distance) { (void)distance; DataSetChanged(); }
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void RecordChanged(TField *field) { (void)field; }
    virtual void UpdateData() {}
    virtual void CheckBrowseMode() {}
    virtual void FocusControl(TField *field) { (void)field; }

private:
    friend class TDataSource;
    void dataEvent(TDataEvent event, TField *field, int info);
    void updateState();

    TDataSource *m_source = nullptr;
    bool m_active = false;
    bool m_editing = false;
    bool m_readOnly = false;
    bool m_updating = false;
};

// The link of a control bound to one field (data-aware edits, combo boxes).
class TFieldDataLink : public TDataLink {
public:
    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    TField *Field() const { return m_field; }
    bool CanModify() const;
    bool Modified() const { return m_modified; }
    // The control's text changed: remember to write it back on UpdateData.
    void markModified() { m_modified = true; }
    // Shows the field's value again and forgets the control's change.
    void Reset();

    std::function<void()> OnDataChange;
    std::function<void()> OnEditingChange;
    std::function<void()> OnUpdateData;
    std::function<void()> OnActiveChange;

protected:
    void ActiveChanged() override;
    void EditingChanged() override;
    void LayoutChanged() override;
    void RecordChanged(TField *field) override;
    void UpdateData() override;
    void FocusControl(TField *field) override;

public:
    std::function<void()> OnFocusControl;

private:
    void updateField();
    QString m_fieldName;
    QPointer<TField> m_field;
    bool m_modified = false;
};

} // namespace qz
