/*
 * Maps field types to their names and families, keeps the list of column definitions, and gives
 * field objects their shared behaviour. A field holds no value itself: getters read through
 * rawValue from the data set's GetFieldData, and setters pass the value through the virtual coerce
 * and then storeValue into SetFieldData. Getters convert by the type found inside the stored
 * QVariant, not by the declared field type. Text goes through textWith and setTextWith under given
 * format settings, unless an OnGetText or OnSetText hook takes over. Field and data set point at
 * each other, so both sides must change together when a field moves or dies.
 */
#include "platform/Field.h"

#include "platform/DataSet.h"
#include "platform/FieldValues.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace qz {

namespace {

// Entries stand in the numeric order of TFieldType: one function indexes this table by the enum's
// number and another casts an index back to the enum. A new type must take the same position in
// both, or every later name shifts.
const char *const typeNames[FieldTypeCount] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
    "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
    "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField"};

} // namespace

QString fieldTypeName(TFieldType t)
{
    // A number outside the table gives a null string instead of reading past its end.
    int i = int(t);
    return i >= 0 && i < FieldTypeCount ? QString::fromLatin1(typeNames[i]) : QString();
}

// The match is exact, including case. Since "Unknown" is itself a valid name, only `ok` tells a
// successful lookup of it from a name that was not found.
TFieldType fieldTypeFromName(const QString &name, bool *ok)
{
    for (int i = 0; i < FieldTypeCount; ++i) {
        if (name == QLatin1String(typeNames[i])) {
            if (ok)
                *ok = true;
            return TFieldType(i);
        }
    }
    if (ok)
        *ok = false;
    return TFieldType::ftUnknown;
}

bool isBlobType(TFieldType t)
{
    // The range test depends on the order of the enum. ftAutoInc lies between ftVarBytes and
    // ftBlob, so it has to be taken out by hand.
    return t >= TFieldType::ftVarBytes && t <= TFieldType::ftTypedBinary && t != TFieldType::ftAutoInc;
}

// setTextWith relies on this to decide what empty text means. ftGuid is not counted here, so empty
// text clears a guid field although create gives it a TStringField.
bool isStringType(TFieldType t)
{
    return t == TFieldType::ftString || t == TFieldType::ftFixedChar || t == TFieldType::ftWideString;
}

bool isTextType(TFieldType t)
{
    return isStringType(t) || t == TFieldType::ftMemo || t == TFieldType::ftFmtMemo;
}

bool isIntegerType(TFieldType t)
{
    switch (t) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- TFieldDefs

TFieldDef &TFieldDefs::Add(const QString &name, TFieldType type, int size, bool required)
{
    // Checked before anything is appended, so a refused duplicate leaves the list as it was.
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    m_defs.append(d);
    // The reference lets the caller fill in the rest, such as Precision. It points into the list's
    // own storage, so it must not be kept across a later Add, Delete or Clear.
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (sameFieldName(m_defs[i].Name, name))
            return i;
    return -1;
}

const TFieldDef &TFieldDefs::Find(const QString &name) const
{
    // Unlike IndexOf, which answers -1, a missing name raises here, so callers need no check of
    // their own.
    int i = IndexOf(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return m_defs[i];
}

// -------------------------------------------------------------------- TField

TField *TField::create(TFieldType type, QObject *owner)
{
    // Types that share a class either pass their own type on, as ftGuid does to TStringField, or
    // take on the class's type: a field made for ftFMTBcd reports ftBCD, and one made for
    // ftTimeStamp reports ftDateTime.
    switch (type) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftGuid:
        return new TStringField(owner, type);
    case TFieldType::ftSmallint: return new TSmallintField(owner);
    case TFieldType::ftInteger: return new TIntegerField(owner);
    case TFieldType::ftWord: return new TWordField(owner);
    case TFieldType::ftAutoInc: return new TAutoIncField(owner);
    case TFieldType::ftLargeint: return new TLargeintField(owner);
    case TFieldType::ftBoolean: return new TBooleanField(owner);
    case TFieldType::ftFloat: return new TFloatField(owner);
    case TFieldType::ftCurrency: return new TCurrencyField(owner);
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return new TBCDField(owner);
    case TFieldType::ftDate: return new TDateField(owner);
    case TFieldType::ftTime: return new TTimeField(owner);
    case TFieldType::ftDateTime:
    case TFieldType::ftTimeStamp: return new TDateTimeField(owner);
    case TFieldType::ftBytes:
    case TFieldType::ftVarBytes: return new TBytesField(owner, type);
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo: return new TMemoField(owner, type);
    case TFieldType::ftGraphic: return new TGraphicField(owner);
    case TFieldType::ftBlob:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob: return new TBlobField(owner, type);
    default:
        // Types without a class of their own get a plain TField, which stores non-null values as
        // given.
        return new TField(type, owner);
    }
}

TField::TField(TFieldType type, QObject *owner) : QObject(owner), m_type(type)
{
    // Numbers line up on the right; other types keep the left alignment set in the class. The
    // member is written directly because there is no data set to notify yet.
    switch (type) {
    case TFieldType::ftSmallint: case TFieldType::ftInteger: case TFieldType::ftWord:
    case TFieldType::ftAutoInc: case TFieldType::ftLargeint: case TFieldType::ftFloat:
    case TFieldType::ftCurrency: case TFieldType::ftBCD: case TFieldType::ftFMTBcd:
        m_alignment = TAlignment::taRightJustify;
        break;
    default:
        break;
    }
}

TField::~TField()
{
    // Takes the field out of the data set's list, which would otherwise keep a pointer to a
    // destroyed object.
    if (m_dataSet)
        m_dataSet->removeField(this);
}

void TField::setDataSet(TDataSet *ds)
{
    if (ds == m_dataSet)
        return;
    // The new data set is checked before the field leaves the old one, so an error raised here
    // leaves the field where it was.
    if (ds)
        ds->CheckInactive();
    if (m_dataSet) {
        m_dataSet->CheckInactive();
        m_dataSet->removeField(this);
    }
    m_dataSet = ds;
    if (ds)
        ds->addField(this);
}

void TField::setFieldName(const QString &name)
{
    // A change of case alone skips the search, since the field would only find itself. An unbound
    // field is not checked, as it has no siblings to clash with.
    if (m_dataSet && !sameFieldName(name, m_fieldName)) {
        TField *other = m_dataSet->FindField(name);
        if (other && other != this)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    m_fieldName = name;
    // Only the first name given becomes the object name; later renames leave it alone.
    if (objectName().isEmpty())
        setObjectName(name);
}

int TField::Index() const
{
    return m_dataSet ? int(m_dataSet->Fields().indexOf(const_cast<TField *>(this))) : -1;
}

void TField::setIndex(int i)
{
    if (!m_dataSet)
        return;
    auto &list = m_dataSet->m_fields;
    int from = int(list.indexOf(this));
    // Out-of-range positions are clamped to the ends: with four fields, 9 becomes 3 and -2 becomes
    // 0.
    i = qBound(0, i, int(list.size()) - 1);
    if (from < 0 || from == i)
        return;
    list.move(from, i);
    m_dataSet->fieldLayoutChanged();
}

void TField::propertyChanged(bool layout)
{
    // Nothing is sent while the data set is closed. A layout change is for properties that affect
    // columns, such as width or visibility; the other event is for those that affect only what a
    // column shows or accepts.
    if (m_dataSet && m_dataSet->Active())
        m_dataSet->DataEvent(layout ? TDataEvent::deLayoutChange : TDataEvent::deDataSetChange);
}

void TField::setDisplayLabel(const QString &v)
{
    if (v == m_displayLabel)
        return;
    m_displayLabel = v;
    propertyChanged(true);
}

int TField::DisplayWidth() const
{
    // Any negative width means "derive it", so setDisplayWidth(-1) goes back to the default. A
    // string field of Size 40 is then 40 wide, and one with no Size is 20.
    if (m_displayWidth >= 0)
        return m_displayWidth;
    switch (m_type) {
    case TFieldType::ftString: case TFieldType::ftFixedChar: case TFieldType::ftWideString:
        return m_size > 0 ? m_size : 20;
    case TFieldType::ftSmallint: return 6;
    case TFieldType::ftWord: return 5;
    case TFieldType::ftInteger: case TFieldType::ftAutoInc: return 11;
    case TFieldType::ftLargeint: return 15;
    case TFieldType::ftBoolean: return 5;
    case TFieldType::ftDateTime: return 18;
    default: return 10;
    }
}

void TField::setDisplayWidth(int v)
{
    if (v == m_displayWidth)
        return;
    m_displayWidth = v;
    propertyChanged(true);
}

void TField::setVisible(bool v)
{
    if (v == m_visible)
        return;
    m_visible = v;
    propertyChanged(true);
}

void TField::setReadOnly(bool v)
{
    if (v == m_readOnly)
        return;
    m_readOnly = v;
    propertyChanged(false);
}

void TField::setAlignment(TAlignment a)
{
    if (a == m_alignment)
        return;
    m_alignment = a;
    propertyChanged(true);
}

void TField::setDisplayFormat(const QString &f)
{
    if (f == m_displayFormat)
        return;
    m_displayFormat = f;
    propertyChanged(false);
}

bool TField::CanModify() const
{
    // Calculated and lookup fields refuse changes whatever the data set says. The value setters
    // here do not ask this; they go straight to the data set's SetFieldData.
    if (m_readOnly || m_kind == TFieldKind::fkCalculated || m_kind == TFieldKind::fkLookup)
        return false;
    return m_dataSet && m_dataSet->CanModify();
}

TDataSet *TField::LookupDataSet() const
{
    // The pointer is a QPointer, so once the lookup data set is destroyed this gives null rather
    // than a dangling address.
    return qobject_cast<TDataSet *>(m_lookupDataSet.data());
}

void TField::setLookupDataSet(TDataSet *ds)
{
    m_lookupDataSet = ds;
}

QObject *TField::lookupDataSetObject() const
{
    return m_lookupDataSet.data();
}

void TField::setLookupDataSetObject(QObject *o)
{
    // An object that is not a TDataSet is stored as null.
    m_lookupDataSet = qobject_cast<TDataSet *>(o);
}

QVariant TField::rawValue() const
{
    QVariant v;
    // An unbound field and a data set that delivers no value both look like null, so getters need
    // only one test.
    if (!m_dataSet || !m_dataSet->GetFieldData(this, v))
        return QVariant();
    return v;
}

// Every write ends here. The value must already be in the field's stored form, since no conversion
// happens past this point.
void TField::storeValue(const QVariant &stored)
{
    if (!m_dataSet)
        raiseError(QStringLiteral("Field '%1' has no dataset").arg(DisplayName()));
    m_dataSet->SetFieldData(this, stored);
}

void TField::raiseError(const QString &message) const
{
    throw EDatabaseError(message);
}

void TField::conversionError(const QString &typeWord, const QString &text) const
{
    // Both arguments are given in one call, so a "%2" inside the user's text is not taken for a
    // placeholder.
    raiseError(QStringLiteral("'%1' is not a valid %2").arg(text, typeWord));
}

void TField::FocusControl()
{
    if (m_dataSet)
        m_dataSet->DataEvent(TDataEvent::deFocusControl, this);
}

bool TField::IsNull() const
{
    return rawValue().isNull();
}

void TField::Clear()
{
    storeValue(QVariant());
}

QVariant TField::AsVariant() const
{
    return rawValue();
}

void TField::setAsVariant(const QVariant &v)
{
    // The typed setters come through here too, so a subclass controls what is stored by overriding
    // coerce alone.
    storeValue(coerce(v));
}

QVariant TField::coerce(const QVariant &v) const
{
    // A typed null, such as a null QString variant, becomes an invalid QVariant, so null is stored
    // in one form only.
    return v.isNull() ? QVariant() : v;
}

bool TField::IsValidChar(QChar c) const
{
    (void)c;
    return true;
}

QString TField::AsString() const
{
    return textWith(defaultFormatSettings());
}

void TField::setAsString(const QString &v)
{
    setTextWith(v, defaultFormatSettings());
}

QString TField::textWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return fs.floatText(v.toDouble());
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    case QMetaType::QDate:
        return fs.dateText(v.toDate());
    case QMetaType::QTime:
        return fs.timeText(v.toTime());
    case QMetaType::QDateTime:
        return fs.dateTimeText(v.toDateTime());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        // Money is not a built-in QMetaType id, so it cannot have a case label and is recognised
        // here.
        if (isMoney(v))
            return plainMoneyText(v.value<Money>());
        return v.toString();
    }
}

void TField::setTextWith(const QString &text, const TFormatSettings &fs)
{
    // Empty text means null for numbers, dates and the like, while a string field can hold an
    // empty string distinct from null.
    if (text.isEmpty() && !isStringType(m_type)) {
        Clear();
        return;
    }
    switch (m_type) {
    case TFieldType::ftFloat: {
        double d = 0;
        if (!fs.parseFloat(text, &d))
            conversionError(QStringLiteral("floating point value"), text);
        setAsVariant(d);
        return;
    }
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: {
        QString t = text.trimmed();
        // Money::parse gets a point as decimal sign. With a comma as separator, "1.234,50" first
        // loses its grouping points and then becomes "1234.50"; in the other order the new decimal
        // point would be removed as well.
        if (fs.decimalSeparator != QLatin1Char('.')) {
            t.remove(QLatin1Char('.'));
            t.replace(fs.decimalSeparator, QLatin1Char('.'));
        }
        QString why;
        auto m = Money::parse(t, &why);
        if (!m)
            raiseError(QStringLiteral("%1: %2").arg(DisplayName(), why));
        setAsVariant(QVariant::fromValue(*m));
        return;
    }
    default:
        // The text is handed on as it is, and any conversion is left to the subclass's coerce.
        setAsVariant(text);
    }
}

QString TField::displayTextWith(const TFormatSettings &fs) const
{
    return textWith(fs);
}

int TField::AsInteger() const
{
    // Read at full width first, so that 3000000000 raises an error instead of wrapping to a
    // negative number.
    qint64 v = AsLargeInt();
    if (v > std::numeric_limits<int>::max() || v < std::numeric_limits<int>::min())
        raiseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                       .arg(v).arg(DisplayName()).arg(std::numeric_limits<int>::min())
                       .arg(std::numeric_limits<int>::max()));
    return int(v);
}

void TField::setAsInteger(int v)
{
    setAsVariant(v);
}

qint64 TField::AsLargeInt() const
{
    QVariant v = rawValue();
    // Null reads as 0, so callers that must tell the two apart need IsNull.
    if (v.isNull())
        return 0;
    if (isMoney(v))
        return v.value<Money>().rounded(0).raw() / Money::Unit;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives
        // 4.
        return qint64(std::nearbyint(v.toDouble()));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
        // The whole trimmed text must be an integer: " 12 " gives 12, but "12.5" raises.
        qint64 r = v.toString().trimmed().toLongLong(&ok);
        if (!ok)
            conversionError(QStringLiteral("integer value"), v.toString());
        return r;
    }
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        return v.toLongLong();
    default:
        raiseError(QStringLiteral("Field '%1' cannot be read as an integer").arg(DisplayName()));
    }
}

void TField::setAsLargeInt(qint64 v)
{
    setAsVariant(v);
}

double TField::AsFloat() const
{
    QVariant v = rawValue();
    if (v.isNull())
        return 0;
    if (isMoney(v))
        return v.value<Money>().toDouble();
    switch (v.metaType().id()) {
    case QMetaType::QString: {
        double d = 0;
        if (!defaultFormatSettings().parseFloat(v.toString(), &d))
            conversionError(QStringLiteral("floating point value"), v.toString());
        return d;
    }
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        // Dates and times share one path: AsDateTime brings them to a QDateTime, which is then
        // turned into a number.
        return dateTimeToNumber(AsDateTime());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QByteArray:
        // raiseError does not return, so control cannot fall into the default case below.
        raiseError(QStringLiteral("Field '%1' cannot be read as a number").arg(DisplayName()));
    default:
        return v.toDouble();
    }
}

void TField::setAsFloat(double v)
{
    setAsVariant(v);
}

Money TField::AsCurrency() const
{
    QVariant v = rawValue();
    if (v.isNull())
        return Money();
    bool ok = true;
    Money m = Money::fromVariant(v, &ok);
    if (!ok)
        conversionError(QStringLiteral("floating point value"), v.toString());
    return m;
}

void TField::setAsCurrency(Money v)
{
    setAsVariant(QVariant::fromValue(v));
}

QDateTime TField::AsDateTime() const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QDateTime();
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        return naiveDateTime(v.toDate());
    case QMetaType::QTime:
        // A bare time is put on 1899-12-30, day zero of Delphi's date numbers, so its date part
        // adds no days.
        return naiveDateTime(QDate(1899, 12, 30), v.toTime());
    case QMetaType::QDateTime:
        return naiveDateTime(v.toDateTime());
    case QMetaType::Double:
        return numberToDateTime(v.toDouble());
    case QMetaType::QString: {
        QDateTime dt = defaultFormatSettings().parseDateTime(v.toString());
        if (!dt.isValid())
            conversionError(QStringLiteral("date and time"), v.toString());
        return dt;
    }
    default:
        raiseError(QStringLiteral("Field '%1' cannot be read as a date").arg(DisplayName()));
    }
}

void TField::setAsDateTime(const QDateTime &v)
{
    // An invalid date and time clears the field instead of raising an error.
    setAsVariant(v.isValid() ? QVariant(naiveDateTime(v)) : QVariant());
}

bool TField::AsBoolean() const
{
    QVariant v = rawValue();
    if (v.isNull())
        return false;
    // Strings need their own parser: QVariant::toBool takes any text except an empty one, "0" and
    // "false" as true, so "No" would read as true.
    if (v.metaType().id() == QMetaType::QString) {
        bool b = false;
        if (!parseBool(v.toString(), &b))
            conversionError(QStringLiteral("boolean value"), v.toString());
        return b;
    }
    if (isMoney(v))
        return !v.value<Money>().isZero();
    switch (v.metaType().id()) {
    case QMetaType::QDate: case QMetaType::QTime: case QMetaType::QDateTime: case QMetaType::QByteArray:
        raiseError(QStringLiteral("Field '%1' cannot be read as a Boolean").arg(DisplayName()));
    default:
        return v.toBool();
    }
}

void TField::setAsBoolean(bool v)
{
    setAsVariant(v);
}

QByteArray TField::AsBytes() const
{
    QVariant v = rawValue();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    // Other types use QVariant's conversion: null gives an empty array, and an integer 12 gives
    // its two digits as characters.
    return v.toByteArray();
}

void TField::setAsBytes(const QByteArray &v)
{
    setAsVariant(v);
}

QString TField::Text() const
{
    // The hook replaces the normal text entirely; if it leaves `text` alone, the result is empty.
    // The false flag asks for the text to edit, where DisplayText passes true.
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField *>(this), text, false);
        return text;
    }
    return AsString();
}

void TField::setText(const QString &text)
{
    // With a hook set, nothing is stored unless the hook does it.
    if (OnSetText)
        OnSetText(this, text);
    else
        setAsString(text);
}

QString TField::DisplayText() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField *>(this), text, true);
        return text;
    }
    return displayTextWith(defaultFormatSettings());
}

QVariant TField::OldValue() const
{
    if (!m_dataSet)
        return QVariant();
    QVariant v;
    // The data set is switched to its old-value state just for this read, so the same GetFieldData
    // call delivers the value from before the edit. If it delivers none, `v` stays invalid and
    // reads as null.
    const_cast<TDataSet *>(m_dataSet)->withTempState(TDataSetState::dsOldValue, nullptr, [&] {
        m_dataSet->GetFieldData(this, v);
    });
    return v;
}

} // namespace qz
