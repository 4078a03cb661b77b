#pragma once

// Field definitions and field objects of a data set. A field reads and
// writes one value of the data set's current record (or of the record the
// data set's state points at: old values, the key buffer, the record being
// filtered or calculated) and converts it to text and back.

#include "platform/DataSetTypes.h"
#include "platform/FormatSettings.h"
#include "platform/Money.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

namespace qz {

// One column of a data set's structure.
struct TFieldDef {
    QString Name;
    TFieldType DataType = TFieldType::ftUnknown;
    int Size = 0;
    bool Required = false;
    int Precision = 0;
    QString DisplayName() const { return Name; }
};

// The structure of a data set: an ordered list of definitions with unique
// names (compared without regard to case).
class TFieldDefs {
public:
    TFieldDef &Add(const QString &name, TFieldType type, int size = 0, bool required = false);
    int Count() const { return int(m_defs.size()); }
    bool isEmpty() const { return m_defs.isEmpty(); }
    TFieldDef &operator[](int i) { return m_defs[i]; }
    const TFieldDef &operator[](int i) const { return m_defs[i]; }
    int IndexOf(const QString &name) const;
    // The definition of that name; raises "Field '<name>' not found".
    const TFieldDef &Find(const QString &name) const;
    void Delete(int i) { m_defs.removeAt(i); }
    void Clear() { m_defs.clear(); }
    QList<TFieldDef>::const_iterator begin() const { return m_defs.begin(); }
    QList<TFieldDef>::const_iterator end() const { return m_defs.end(); }

private:
    QList<TFieldDef> m_defs;
};

// A field object. The concrete classes below differ in the stored value type
// and their text forms; all share this interface.
class TField : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString FieldName READ FieldName WRITE setFieldName)
    Q_PROPERTY(QString DisplayLabel READ DisplayLabel WRITE setDisplayLabel)
    Q_PROPERTY(int DisplayWidth READ DisplayWidth WRITE setDisplayWidth)
    Q_PROPERTY(QString EditMask READ EditMask WRITE setEditMask)
    Q_PROPERTY(bool Visible READ Visible WRITE setVisible)
    Q_PROPERTY(bool ReadOnly READ ReadOnly WRITE setReadOnly)
    Q_PROPERTY(bool Required READ Required WRITE setRequired)
    Q_PROPERTY(int Size READ Size WRITE setSize)
    Q_PROPERTY(int Alignment READ alignmentValue WRITE setAlignmentValue)
    Q_PROPERTY(int FieldKind READ fieldKindValue WRITE setFieldKindValue)
    Q_PROPERTY(int Index READ Index WRITE setIndex STORED false)
    Q_PROPERTY(int Tag READ Tag WRITE setTag)
    Q_PROPERTY(QString KeyFields READ KeyFields WRITE setKeyFields)
    Q_PROPERTY(QString LookupKeyFields READ LookupKeyFields WRITE setLookupKeyFields)
    Q_PROPERTY(QString LookupResultField READ LookupResultField WRITE setLookupResultField)
    Q_PROPERTY(QObject *LookupDataSet READ lookupDataSetObject WRITE setLookupDataSetObject)

public:
    // Makes the field class that fits a type (TStringField for ftString ...).
    static TField *create(TFieldType type, QObject *owner = nullptr);

    explicit TField(TFieldType type, QObject *owner = nullptr);
    ~TField() override;

    TFieldType DataType() const { return m_type; }
    TDataSet *DataSet() const { return m_dataSet; }
    // Adds the field to a data set's field list (persistent field), or removes it.
    void setDataSet(TDataSet *ds);

    QString FieldName() const { return m_fieldName; }
    void setFieldName(const QString &name);
    // The field's slot in its data set's record buffers (-1 while unbound).
    int FieldNo() const { return m_slot; }
    int Index() const;
    void setIndex(int i);

    QString DisplayLabel() const { return m_displayLabel.isEmpty() ? m_fieldName : m_displayLabel; }
    void setDisplayLabel(const QString &v);
    QString DisplayName() const { return DisplayLabel(); }
    int DisplayWidth() const;
    void setDisplayWidth(int v);
    QString EditMask() const { return m_editMask; }
    void setEditMask(const QString &v) { m_editMask = v; }
    bool Visible() const { return m_visible; }
    void setVisible(bool v);
    bool ReadOnly() const { return m_readOnly; }
    void setReadOnly(bool v);
    bool Required() const { return m_required; }
    void setRequired(bool v) { m_required = v; }
    int Size() const { return m_size; }
    void setSize(int v) { m_size = v; }
    TAlignment Alignment() const { return m_alignment; }
    void setAlignment(TAlignment a);
    TFieldKind FieldKind() const { return m_kind; }
    void setFieldKind(TFieldKind k) { m_kind = k; }
    bool Calculated() const { return m_kind == TFieldKind::fkCalculated; }
    bool Lookup() const { return m_kind == TFieldKind::fkLookup; }
    int Tag() const { return m_tag; }
    void setTag(int v) { m_tag = v; }
    // Whether the data set's record (or the field itself) refuses changes.
    bool CanModify() const;

    // Lookup fields: KeyFields of this data set matched against LookupKeyFields
    // of LookupDataSet give LookupResultField.
    QString KeyFields() const { return m_keyFields; }
    void setKeyFields(const QString &v) { m_keyFields = v; }
    QString LookupKeyFields() const { return m_lookupKeyFields; }
    void setLookupKeyFields(const QString &v) { m_lookupKeyFields = v; }
    QString LookupResultField() const { return m_lookupResultField; }
    void setLookupResultField(const QString &v) { m_lookupResultField = v; }
    TDataSet *LookupDataSet() const;
    void setLookupDataSet(TDataSet *ds);

    // Display format of numbers and dates ("0.00", "yyyy-MM-dd"); empty: the default text.
    QString DisplayFormat() const { return m_displayFormat; }
    void setDisplayFormat(const QString &f);
    QString EditFormat() const { return m_editFormat; }
    void setEditFormat(const QString &f) { m_editFormat = f; }

    // Values of the current record.
    bool IsNull() const;
    void Clear();
    QVariant AsVariant() const;
    void setAsVariant(const QVariant &v);
    QVariant Value() const { return AsVariant(); }
    void setValue(const QVariant &v) { setAsVariant(v); }
    QString AsString() const;
    void setAsString(const QString &v);
    int AsInteger() const;
    void setAsInteger(int v);
    qint64 AsLargeInt() const;
    void setAsLargeInt(qint64 v);
    double AsFloat() const;
    void setAsFloat(double v);
    Money AsCurrency() const;
    void setAsCurrency(Money v);
    QDateTime AsDateTime() const;
    void setAsDateTime(const QDateTime &v);
    bool AsBoolean() const;
    void setAsBoolean(bool v);
    QByteArray AsBytes() const;
    void setAsBytes(const QByteArray &v);

    // Text as typed (OnGetText with displayText false) and as shown.
    QString Text() const;
    void setText(const QString &text);
    QString DisplayText() const;

    // The value before the current edit began, and the value being posted.
    QVariant OldValue() const;
    QVariant NewValue() const { return AsVariant(); }

    // Text forms under explicit settings (files use a fixed form).
    virtual QString textWith(const TFormatSettings &fs) const;
    virtual void setTextWith(const QString &text, const TFormatSettings &fs);

    // Converts any value to this field's stored form (null stays null);
    // raises EDatabaseError for a value the field cannot hold.
    virtual QVariant coerce(const QVariant &v) const;
    // Whether a typed character fits the field (letters are refused by numbers).
    virtual bool IsValidChar(QChar c) const;

    // Raises EDatabaseError with a field-related text.
    [[noreturn]] void raiseError(const QString &message) const;
    void FocusControl();

    // Hooks (any may be empty).
    TFieldGetTextEvent OnGetText;
    TFieldSetTextEvent OnSetText;
    TFieldNotifyEvent OnChange;
    TFieldNotifyEvent OnValidate;

protected:
    // Display text when no display format applies (numbers: the plain form).
    virtual QString displayTextWith(const TFormatSettings &fs) const;
    QVariant rawValue() const;
    void storeValue(const QVariant &stored);
    [[noreturn]] void conversionError(const QString &typeWord, const QString &text) const;
    // Tells the data set's controls that a property shown by them changed.
    void propertyChanged(bool layout);

private:
    friend class TDataSet;
    QObject *lookupDataSetObject() const;
    void setLookupDataSetObject(QObject *o);
    int alignmentValue() const { return int(m_alignment); }
    void setAlignmentValue(int v) { setAlignment(TAlignment(v)); }
    int fieldKindValue() const { return int(m_kind); }
    void setFieldKindValue(int v) { m_kind = TFieldKind(v); }

    TFieldType m_type;
    TDataSet *m_dataSet = nullptr;
    QString m_fieldName;
    QString m_displayLabel;
    int m_displayWidth = -1; // -1: derived from the type and size
    QString m_editMask;
    bool m_visible = true;
    bool m_readOnly = false;
    bool m_required = false;
    int m_size = 0;
    TAlignment m_alignment = TAlignment::taLeftJustify;
    TFieldKind m_kind = TFieldKind::fkData;
    int m_tag = 0;
    QString m_keyFields, m_lookupKeyFields, m_lookupResultField;
    QPointer<QObject> m_lookupDataSet;
    QString m_displayFormat, m_editFormat;
    int m_slot = -1;
    bool m_default = false; // made by the data set at open, freed at close
};

// Text fields (String, FixedChar, WideString): values cut to Size.
class TStringField : public TField {
    Q_OBJECT
public:
    explicit TStringField(QObject *owner = nullptr, TFieldType t = TFieldType::ftString);
    QVariant coerce(const QVariant &v) const override;
};

// Whole numbers (SmallInt, Integer, Word, AutoInc) and LargeInt.
class TIntegerField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(QString EditFormat READ EditFormat WRITE setEditFormat)
public:
    explicit TIntegerField(QObject *owner = nullptr, TFieldType t = TFieldType::ftInteger);
    QVariant coerce(const QVariant &v) const override;
    bool IsValidChar(QChar c) const override;
    qint64 MinValue() const;
    qint64 MaxValue() const;

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;
};
class TSmallintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TSmallintField(QObject *owner = nullptr) : TIntegerField(owner, TFieldType::ftSmallint) {}
};
class TWordField : public TIntegerField {
    Q_OBJECT
public:
    explicit TWordField(QObject *owner = nullptr) : TIntegerField(owner, TFieldType::ftWord) {}
};
class TAutoIncField : public TIntegerField {
    Q_OBJECT
public:
    explicit TAutoIncField(QObject *owner = nullptr) : TIntegerField(owner, TFieldType::ftAutoInc) {}
};
class TLargeintField : public TIntegerField {
    Q_OBJECT
public:
    explicit TLargeintField(QObject *owner = nullptr) : TIntegerField(owner, TFieldType::ftLargeint) {}
};

class TBooleanField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayValues READ DisplayValues WRITE setDisplayValues)
public:
    explicit TBooleanField(QObject *owner = nullptr);
    QVariant coerce(const QVariant &v) const override;
    // "True;False" by default: the texts shown for true and false.
    QString DisplayValues() const { return m_displayValues; }
    void setDisplayValues(const QString &v) { m_displayValues = v; }
    QString textWith(const TFormatSettings &fs) const override;

private:
    QString m_displayValues = QStringLiteral("True;False");
};

// Floating numbers. Currency fields hold exact Money values (TCurrencyField).
class TFloatField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
    Q_PROPERTY(QString EditFormat READ EditFormat WRITE setEditFormat)
    Q_PROPERTY(bool Currency READ Currency WRITE setCurrency)
    Q_PROPERTY(int Precision READ Precision WRITE setPrecision)
public:
    explicit TFloatField(QObject *owner = nullptr, TFieldType t = TFieldType::ftFloat);
    QVariant coerce(const QVariant &v) const override;
    bool IsValidChar(QChar c) const override;
    bool Currency() const { return m_currency; }
    void setCurrency(bool v);
    int Precision() const { return m_precision; }
    void setPrecision(int v) { m_precision = v; }

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;

private:
    bool m_currency = false;
    int m_precision = 15;
};

// Money amounts, exact to four decimals (Currency and BCD).
class TCurrencyField : public TFloatField {
    Q_OBJECT
public:
    explicit TCurrencyField(QObject *owner = nullptr, TFieldType t = TFieldType::ftCurrency);
    QVariant coerce(const QVariant &v) const override;
    QString textWith(const TFormatSettings &fs) const override;

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;
};
class TBCDField : public TCurrencyField {
    Q_OBJECT
public:
    explicit TBCDField(QObject *owner = nullptr) : TCurrencyField(owner, TFieldType::ftBCD) {}
};

// Date, Time and DateTime. Values are QDate, QTime and naive QDateTime.
class TDateTimeField : public TField {
    Q_OBJECT
    Q_PROPERTY(QString DisplayFormat READ DisplayFormat WRITE setDisplayFormat)
public:
    explicit TDateTimeField(QObject *owner = nullptr, TFieldType t = TFieldType::ftDateTime);
    QVariant coerce(const QVariant &v) const override;
    QString textWith(const TFormatSettings &fs) const override;
    void setTextWith(const QString &text, const TFormatSettings &fs) override;

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;
};
class TDateField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TDateField(QObject *owner = nullptr) : TDateTimeField(owner, TFieldType::ftDate) {}
};
class TTimeField : public TDateTimeField {
    Q_OBJECT
public:
    explicit TTimeField(QObject *owner = nullptr) : TDateTimeField(owner, TFieldType::ftTime) {}
};

// Bytes and VarBytes: raw bytes of at most Size.
class TBytesField : public TField {
    Q_OBJECT
public:
    explicit TBytesField(QObject *owner = nullptr, TFieldType t = TFieldType::ftBytes);
    QVariant coerce(const QVariant &v) const override;
};

// Blob kinds hold bytes; a Memo's text is those bytes in UTF-8.
class TBlobField : public TField {
    Q_OBJECT
public:
    explicit TBlobField(QObject *owner = nullptr, TFieldType t = TFieldType::ftBlob);
    QVariant coerce(const QVariant &v) const override;
    QString textWith(const TFormatSettings &fs) const override;
    void setTextWith(const QString &text, const TFormatSettings &fs) override;
    qint64 BlobSize() const { return AsBytes().size(); }

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;
};
class TMemoField : public TBlobField {
    Q_OBJECT
public:
    explicit TMemoField(QObject *owner = nullptr, TFieldType t = TFieldType::ftMemo) : TBlobField(owner, t) {}

protected:
    QString displayTextWith(const TFormatSettings &fs) const override;
};
class TGraphicField : public TBlobField {
    Q_OBJECT
public:
    explicit TGraphicField(QObject *owner = nullptr) : TBlobField(owner, TFieldType::ftGraphic) {}
};

} // namespace qz
