#include "platform/Field.h"

#include "platform/DataSet.h"

#include <QLocale>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace qz {

namespace {

const char *const typeNames[FieldTypeCount] = {
    "Unknown", "String", "SmallInt", "Integer", "Word", "Boolean", "Float", "Currency", "BCD",
    "Date", "Time", "DateTime", "Bytes", "VarBytes", "AutoInc", "Blob", "Memo", "Graphic",
    "FmtMemo", "ParadoxOle", "dBaseOle", "TypedBinary", "Cursor", "FixedChar", "WideString",
    "LargeInt", "ADT", "Array", "Reference", "DataSet", "OraBlob", "OraClob", "Variant",
    "Interface", "Dispatch", "Guid", "SQLTimeStamp", "FMTBcdField"};

// Delphi's day zero, which binary files and old date numbers count from.
const QDate dayZero(1899, 12, 30);

double toDateNumber(const QDateTime &dt)
{
    qint64 days = dayZero.daysTo(dt.date());
    double frac = dt.time().msecsSinceStartOfDay() / 86400000.0;
    return days >= 0 ? days + frac : days - frac;
}

QDateTime fromDateNumber(double v)
{
    double days = std::trunc(v);
    double frac = std::fabs(v - days);
    qint64 ms = qint64(std::llround(frac * 86400000.0));
    if (ms >= 86400000)
        ms = 86399999;
    return naiveDateTime(dayZero.addDays(qint64(days)), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

bool parseBool(const QString &text, bool *out)
{
    const QString t = text.trimmed();
    for (const char *s : {"true", "t", "yes", "y", "1"})
        if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return *out = true, true;
    for (const char *s : {"false", "f", "no", "n", "0"})
        if (t.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
            return *out = false, true;
    return false;
}

bool isMoney(const QVariant &v)
{
    return v.metaType() == QMetaType::fromType<Money>();
}

} // namespace

QString fieldTypeName(TFieldType t)
{
    int i = int(t);
    return i >= 0 && i < FieldTypeCount ? QString::fromLatin1(typeNames[i]) : QString();
}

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
    return t >= TFieldType::ftVarBytes && t <= TFieldType::ftTypedBinary && t != TFieldType::ftAutoInc;
}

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
    if (IndexOf(name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    TFieldDef d;
    d.Name = name;
    d.DataType = type;
    d.Size = size;
    d.Required = required;
    m_defs.append(d);
    return m_defs.last();
}

int TFieldDefs::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_defs.size(); ++i)
        if (m_defs[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

const TFieldDef &TFieldDefs::Find(const QString &name) const
{
    int i = IndexOf(name);
    if (i < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return m_defs[i];
}

// -------------------------------------------------------------------- TField

TField *TField::create(TFieldType type, QObject *owner)
{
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
        return new TField(type, owner);
    }
}

TField::TField(TFieldType type, QObject *owner) : QObject(owner), m_type(type)
{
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
    if (m_dataSet)
        m_dataSet->removeField(this);
}

void TField::setDataSet(TDataSet *ds)
{
    if (ds == m_dataSet)
        return;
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
    if (m_dataSet && name.compare(m_fieldName, Qt::CaseInsensitive) != 0) {
        TField *other = m_dataSet->FindField(name);
        if (other && other != this)
            throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(name));
    }
    m_fieldName = name;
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
    i = qBound(0, i, int(list.size()) - 1);
    if (from < 0 || from == i)
        return;
    list.move(from, i);
    m_dataSet->fieldLayoutChanged();
}

void TField::propertyChanged(bool layout)
{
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
    if (m_readOnly || m_kind == TFieldKind::fkCalculated || m_kind == TFieldKind::fkLookup)
        return false;
    return m_dataSet && m_dataSet->CanModify();
}

TDataSet *TField::LookupDataSet() const
{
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
    m_lookupDataSet = qobject_cast<TDataSet *>(o);
}

QVariant TField::rawValue() const
{
    QVariant v;
    if (!m_dataSet || !m_dataSet->GetFieldData(this, v))
        return QVariant();
    return v;
}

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
    storeValue(coerce(v));
}

QVariant TField::coerce(const QVariant &v) const
{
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
        if (isMoney(v))
            return v.value<Money>().format(QStringLiteral("0.####"));
        return v.toString();
    }
}

void TField::setTextWith(const QString &text, const TFormatSettings &fs)
{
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
        if (fs.decimalSeparator != QLatin1Char('.')) {
            t.remove(QLatin1Char('.'));
            t.replace(fs.decimalSeparator, QLatin1Char('.'));
        }
        auto m = Money::parse(t);
        if (!m)
            conversionError(QStringLiteral("floating point value"), text);
        setAsVariant(QVariant::fromValue(*m));
        return;
    }
    default:
        setAsVariant(text);
    }
}

QString TField::displayTextWith(const TFormatSettings &fs) const
{
    return textWith(fs);
}

int TField::AsInteger() const
{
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
    if (v.isNull())
        return 0;
    if (isMoney(v))
        return v.value<Money>().rounded(0).raw() / Money::Unit;
    switch (v.metaType().id()) {
    case QMetaType::Double:
        return qint64(std::nearbyint(v.toDouble()));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        bool ok = false;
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
        return toDateNumber(AsDateTime());
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QByteArray:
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
        return naiveDateTime(dayZero, v.toTime());
    case QMetaType::QDateTime:
        return naiveDateTime(v.toDateTime());
    case QMetaType::Double:
        return fromDateNumber(v.toDouble());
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
    setAsVariant(v.isValid() ? QVariant(naiveDateTime(v)) : QVariant());
}

bool TField::AsBoolean() const
{
    QVariant v = rawValue();
    if (v.isNull())
        return false;
    if (v.metaType().id() == QMetaType::QString) {
        bool b = false;
        if (!parseBool(v.toString(), &b))
            conversionError(QStringLiteral("boolean value"), v.toString());
        return b;
    }
    if (isMoney(v))
        return !v.value<Money>().isZero();
    return v.toBool();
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
    return v.toByteArray();
}

void TField::setAsBytes(const QByteArray &v)
{
    setAsVariant(v);
}

QString TField::Text() const
{
    if (OnGetText) {
        QString text;
        OnGetText(const_cast<TField *>(this), text, false);
        return text;
    }
    return AsString();
}

void TField::setText(const QString &text)
{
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
    const_cast<TDataSet *>(m_dataSet)->withTempState(TDataSetState::dsOldValue, nullptr, [&] {
        m_dataSet->GetFieldData(this, v);
    });
    return v;
}

// ---------------------------------------------------------------- subclasses

TStringField::TStringField(QObject *owner, TFieldType t) : TField(t, owner)
{
    setSize(20);
}

QVariant TStringField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    QString s;
    if (v.metaType().id() == QMetaType::Double)
        s = defaultFormatSettings().floatText(v.toDouble());
    else if (isMoney(v))
        s = v.value<Money>().format(QStringLiteral("0.####"));
    else if (v.metaType().id() == QMetaType::QByteArray)
        s = QString::fromUtf8(v.toByteArray());
    else if (v.metaType().id() == QMetaType::QDate)
        s = defaultFormatSettings().dateText(v.toDate());
    else if (v.metaType().id() == QMetaType::QDateTime)
        s = defaultFormatSettings().dateTimeText(v.toDateTime());
    else
        s = v.toString();
    if (Size() > 0 && s.size() > Size())
        s.truncate(Size());
    return s;
}

TIntegerField::TIntegerField(QObject *owner, TFieldType t) : TField(t, owner) {}

qint64 TIntegerField::MinValue() const
{
    switch (DataType()) {
    case TFieldType::ftSmallint: return -32768;
    case TFieldType::ftWord: return 0;
    case TFieldType::ftLargeint: return std::numeric_limits<qint64>::min();
    default: return std::numeric_limits<qint32>::min();
    }
}

qint64 TIntegerField::MaxValue() const
{
    switch (DataType()) {
    case TFieldType::ftSmallint: return 32767;
    case TFieldType::ftWord: return 65535;
    case TFieldType::ftLargeint: return std::numeric_limits<qint64>::max();
    default: return std::numeric_limits<qint32>::max();
    }
}

QVariant TIntegerField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    qint64 r = 0;
    if (isMoney(v)) {
        r = v.value<Money>().rounded(0).raw() / Money::Unit;
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Double: {
            double d = v.toDouble();
            if (!std::isfinite(d) || std::fabs(d) > 9.2e18)
                conversionError(QStringLiteral("integer value"), QString::number(d));
            r = qint64(std::nearbyint(d));
            break;
        }
        case QMetaType::Bool:
            r = v.toBool() ? 1 : 0;
            break;
        case QMetaType::QString: {
            bool ok = false;
            r = v.toString().trimmed().toLongLong(&ok);
            if (!ok)
                conversionError(QStringLiteral("integer value"), v.toString());
            break;
        }
        default: {
            bool ok = false;
            r = v.toLongLong(&ok);
            if (!ok)
                conversionError(QStringLiteral("integer value"), v.toString());
        }
        }
    }
    if (r < MinValue() || r > MaxValue())
        raiseError(QStringLiteral("%1 is not a valid value for field '%2'. The allowed range is %3 to %4")
                       .arg(r).arg(DisplayName()).arg(MinValue()).arg(MaxValue()));
    if (DataType() == TFieldType::ftLargeint)
        return QVariant(qlonglong(r));
    return QVariant(int(r));
}

bool TIntegerField::IsValidChar(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-');
}

QString TIntegerField::displayTextWith(const TFormatSettings &fs) const
{
    if (DisplayFormat().isEmpty() || IsNull())
        return textWith(fs);
    return formatFloat(DisplayFormat(), double(AsLargeInt()));
}

TBooleanField::TBooleanField(QObject *owner) : TField(TFieldType::ftBoolean, owner) {}

QVariant TBooleanField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QString) {
        const QString t = v.toString();
        const QStringList parts = m_displayValues.split(QLatin1Char(';'));
        if (!parts.value(0).isEmpty() && t.compare(parts.value(0), Qt::CaseInsensitive) == 0)
            return true;
        if (parts.size() > 1 && !parts[1].isEmpty() && t.compare(parts[1], Qt::CaseInsensitive) == 0)
            return false;
        bool b = false;
        if (!parseBool(t, &b))
            conversionError(QStringLiteral("boolean value"), t);
        return b;
    }
    if (isMoney(v))
        return !v.value<Money>().isZero();
    return v.toBool();
}

QString TBooleanField::textWith(const TFormatSettings &) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    const QStringList parts = m_displayValues.split(QLatin1Char(';'));
    return v.toBool() ? parts.value(0) : parts.value(1);
}

TFloatField::TFloatField(QObject *owner, TFieldType t) : TField(t, owner) {}

void TFloatField::setCurrency(bool v)
{
    if (v == m_currency)
        return;
    m_currency = v;
    propertyChanged(false);
}

QVariant TFloatField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (isMoney(v))
        return v.value<Money>().toDouble();
    if (v.metaType().id() == QMetaType::QString) {
        double d = 0;
        if (!defaultFormatSettings().parseFloat(v.toString(), &d))
            conversionError(QStringLiteral("floating point value"), v.toString());
        return d;
    }
    bool ok = false;
    double d = v.toDouble(&ok);
    if (!ok)
        conversionError(QStringLiteral("floating point value"), v.toString());
    return d;
}

bool TFloatField::IsValidChar(QChar c) const
{
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('.')
        || c == QLatin1Char(',') || c == QLatin1Char('e') || c == QLatin1Char('E');
}

QString TFloatField::displayTextWith(const TFormatSettings &fs) const
{
    if (IsNull())
        return QString();
    if (!DisplayFormat().isEmpty())
        return formatFloat(DisplayFormat(), AsFloat());
    if (m_currency)
        return formatFloat(QStringLiteral("0.00"), AsFloat());
    return textWith(fs);
}

TCurrencyField::TCurrencyField(QObject *owner, TFieldType t) : TFloatField(owner, t)
{
    setCurrency(true);
}

QVariant TCurrencyField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (isMoney(v))
        return v;
    if (v.metaType().id() == QMetaType::QString) {
        auto m = Money::parse(v.toString());
        if (!m)
            conversionError(QStringLiteral("floating point value"), v.toString());
        return QVariant::fromValue(*m);
    }
    bool ok = true;
    Money m = Money::fromVariant(v, &ok);
    if (!ok)
        conversionError(QStringLiteral("floating point value"), v.toString());
    return QVariant::fromValue(m);
}

QString TCurrencyField::textWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    QString s = Money::fromVariant(v).format(QStringLiteral("0.####"));
    if (fs.decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), fs.decimalSeparator);
    return s;
}

QString TCurrencyField::displayTextWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    Money m = Money::fromVariant(v);
    if (!DisplayFormat().isEmpty())
        return m.format(DisplayFormat());
    if (Currency())
        return m.format(QStringLiteral("0.00"));
    return textWith(fs);
}

TDateTimeField::TDateTimeField(QObject *owner, TFieldType t) : TField(t, owner) {}

QVariant TDateTimeField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    QDateTime dt;
    switch (v.metaType().id()) {
    case QMetaType::QDate:
        dt = naiveDateTime(v.toDate());
        break;
    case QMetaType::QTime:
        dt = naiveDateTime(QDate(1899, 12, 30), v.toTime());
        break;
    case QMetaType::QDateTime:
        dt = naiveDateTime(v.toDateTime());
        break;
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        dt = fromDateNumber(v.toDouble());
        break;
    case QMetaType::QString: {
        const QString t = v.toString();
        const TFormatSettings &fs = defaultFormatSettings();
        if (DataType() == TFieldType::ftTime) {
            QTime tm = fs.parseTime(t);
            if (!tm.isValid())
                conversionError(QStringLiteral("time"), t);
            return tm;
        }
        dt = fs.parseDateTime(t);
        if (!dt.isValid())
            conversionError(DataType() == TFieldType::ftDate ? QStringLiteral("date")
                                                             : QStringLiteral("date and time"), t);
        break;
    }
    default:
        conversionError(QStringLiteral("date and time"), v.toString());
    }
    if (!dt.isValid())
        conversionError(QStringLiteral("date and time"), v.toString());
    switch (DataType()) {
    case TFieldType::ftDate: return dt.date();
    case TFieldType::ftTime: return dt.time();
    default: return dt;
    }
}

QString TDateTimeField::textWith(const TFormatSettings &fs) const
{
    QVariant v = rawValue();
    if (v.isNull())
        return QString();
    switch (DataType()) {
    case TFieldType::ftDate: return fs.dateText(v.toDate());
    case TFieldType::ftTime: return fs.timeText(v.toTime());
    default: return fs.dateTimeText(v.toDateTime());
    }
}

void TDateTimeField::setTextWith(const QString &text, const TFormatSettings &fs)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        Clear();
        return;
    }
    switch (DataType()) {
    case TFieldType::ftTime: {
        QTime tm = fs.parseTime(t);
        if (!tm.isValid())
            conversionError(QStringLiteral("time"), text);
        setAsVariant(tm);
        return;
    }
    default: {
        QDateTime dt = fs.parseDateTime(t);
        if (!dt.isValid())
            conversionError(DataType() == TFieldType::ftDate ? QStringLiteral("date")
                                                             : QStringLiteral("date and time"), text);
        setAsVariant(dt);
    }
    }
}

QString TDateTimeField::displayTextWith(const TFormatSettings &fs) const
{
    if (DisplayFormat().isEmpty() || IsNull())
        return textWith(fs);
    QString f = DisplayFormat();
    // Delphi-style "yyyy-mm-dd hh:nn": minutes are "nn", months "mm".
    if (f.contains(QLatin1Char('n'))) {
        f.replace(QLatin1String("mm"), QLatin1String("MM")).replace(QLatin1Char('n'), QLatin1Char('m'));
    }
    return QLocale::c().toString(AsDateTime(), f);
}

TBytesField::TBytesField(QObject *owner, TFieldType t) : TField(t, owner)
{
    setSize(16);
}

QVariant TBytesField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    QByteArray b = v.metaType().id() == QMetaType::QString ? v.toString().toUtf8() : v.toByteArray();
    if (Size() > 0 && b.size() > Size())
        b.truncate(Size());
    return b;
}

TBlobField::TBlobField(QObject *owner, TFieldType t) : TField(t, owner) {}

QVariant TBlobField::coerce(const QVariant &v) const
{
    if (v.isNull())
        return QVariant();
    if (v.metaType().id() == QMetaType::QString)
        return v.toString().toUtf8();
    return v.toByteArray();
}

QString TBlobField::textWith(const TFormatSettings &) const
{
    return QString::fromUtf8(AsBytes());
}

void TBlobField::setTextWith(const QString &text, const TFormatSettings &)
{
    setAsVariant(text.isEmpty() ? QVariant() : QVariant(text.toUtf8()));
}

QString TBlobField::displayTextWith(const TFormatSettings &) const
{
    return IsNull() ? QStringLiteral("(blob)") : QStringLiteral("(BLOB)");
}

QString TMemoField::displayTextWith(const TFormatSettings &) const
{
    return IsNull() ? QStringLiteral("(memo)") : QStringLiteral("(MEMO)");
}

} // namespace qz
