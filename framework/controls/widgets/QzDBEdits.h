#pragma once

#include "framework/controls/widgets/QzEdits.h"
#include "platform/DataSource.h"
#include "platform/Field.h"

#include <QLabel>
#include <QPointer>
#include <functional>

namespace qz {

class TDataSource;
class TField;
class TQZDBEDIT;

// Reports an error raised while a data-aware control starts editing its
// record (a handler that refuses the edit): EAbort stays silent, anything
// else is shown. Controls never let an error out of an event handler.
void ReportFieldControlError(const std::exception &e);
// Puts a field control's data set into edit mode when the link allows it;
// true when the record is being edited. A refusal is reported.
bool StartFieldEdit(TFieldDataLink &link);

// The code/name switch of a data-aware edit: while enabled, the edit shows
// NameField while it is not focused and CodeField while the user types.
class TQZLookupField : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool Enabled READ enabled WRITE setEnabled)
    Q_PROPERTY(QString CodeField READ codeField WRITE setCodeField)
    Q_PROPERTY(QString NameField READ nameField WRITE setNameField)

public:
    explicit TQZLookupField(TQZDBEDIT *edit);

    bool enabled() const { return m_enabled; }
    void setEnabled(bool on);
    QString codeField() const { return m_codeField; }
    void setCodeField(const QString &name);
    QString nameField() const { return m_nameField; }
    void setNameField(const QString &name);

private:
    TQZDBEDIT *m_edit;
    bool m_enabled = false;
    QString m_codeField;
    QString m_nameField;
};

// The field editor of every bill and record window: a TQZEdit bound to one
// field of a data source. It shows the field's display text, puts the data
// set into edit mode when the user types and writes its text back when the
// record is posted or the edit is left. A text left as the field shows it
// is not written back, so a display format that does not read back exactly
// ("0.00" on a four-decimal amount) never changes a value on a focus pass.
class TQZDBEDIT : public TQZEdit {
    Q_OBJECT
    Q_PROPERTY(QString DataField READ DataField WRITE SetDataField)
    Q_PROPERTY(QObject *DataSource READ dataSourceObject WRITE setDataSourceObject)
    Q_PROPERTY(bool ReadOnly READ GetReadOnly WRITE SetReadOnly)
    Q_PROPERTY(QObject *LookupField READ lookupFieldObject)
    Q_PROPERTY(int MaxLength READ MaxLength WRITE SetMaxLength)

public:
    explicit TQZDBEDIT(QWidget *parent = nullptr);
    ~TQZDBEDIT() override;

    TField *GetField() const { return m_link.Field(); }
    TField *Field() const { return GetField(); }
    TDataSource *GetDataSource() const { return m_link.DataSource(); }
    void SetDataSource(TDataSource *source);
    QString DataField() const { return m_link.FieldName(); }
    void SetDataField(const QString &name);
    // The data link's read-only flag; the edit control itself is read-only
    // whenever the data set is not being edited.
    bool GetReadOnly() const { return m_link.ReadOnly(); }
    void SetReadOnly(bool on);
    TQZLookupField *LookupField() const { return m_lookupField; }
    // The longest text, 0 for no limit; a string field sets it to its size.
    int MaxLength() const { return m_maxLength; }
    void SetMaxLength(int length);

    // After the window's controls are set up (the component reader calls
    // it): an enabled LookupField shows the name.
    void Loaded();

    // Puts the data set into edit mode; true when it is being edited.
    bool CanModify() override;
    // The kind's button first, then for a text edit with a visible button
    // the bill-structure look-up (the installed select hook).
    void ButtonClick() override;

    // The bill-structure look-up a text edit's button opens after its own
    // handler; installed by the module that builds it.
    static void SetSelectHook(std::function<void(TQZDBEDIT &)> hook);

    const TFieldDataLink &dataLink() const { return m_link; }

protected:
    bool KeyDown(QKeyEvent *event) override;
    bool KeyPress(QChar key) override;
    void DoEnter() override;
    void DoExit() override;
    void Change() override;

private:
    friend class TQZLookupField;
    QObject *dataSourceObject() const { return GetDataSource(); }
    void setDataSourceObject(QObject *o) { SetDataSource(qobject_cast<TDataSource *>(o)); }
    QObject *lookupFieldObject() const { return m_lookupField; }
    bool startEdit();
    void resetMaxLength();
    void applyLookupField();
    void dataChange();
    void editingChange();
    void updateData();

    TFieldDataLink m_link;
    TQZLookupField *m_lookupField;
    int m_maxLength = 0;
    TAlignment m_fieldAlignment = TAlignment::taLeftJustify;
    bool m_showingField = false; // the text changes because the field changed
    bool m_keepText = false;     // editing starts for a text already typed
};

// A data-aware edit with its caption label at its left, in the
// framework's green.
class tQZDBLabelEdit : public TQZDBEDIT {
    Q_OBJECT
    Q_PROPERTY(QString LabelCaption READ LabelCaption WRITE SetLabelCaption)
    Q_PROPERTY(QColor LabelColor READ LabelColor WRITE SetLabelColor)

public:
    static QColor DefaultLabelColor() { return QColor(0, 128, 0); } // clGreen

    explicit tQZDBLabelEdit(QWidget *parent = nullptr);
    ~tQZDBLabelEdit() override;

    QLabel *EditLabel() const { return m_label; }
    QString LabelCaption() const { return m_caption; }
    void SetLabelCaption(const QString &caption);
    QColor LabelColor() const;
    void SetLabelColor(const QColor &color);

protected:
    bool event(QEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void layoutLabel();

    QPointer<QLabel> m_label;
    QString m_caption;
};

} // namespace qz
