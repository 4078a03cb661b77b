#pragma once

// Shared types of the data-set layer: field types (numbered as the stored
// file forms number them), data-set states, event kinds and the error class.

#include <QFlags>
#include <QString>
#include <QVariant>
#include <functional>
#include <stdexcept>

namespace qz {

class TDataSet;
class TField;

// Field types. The numbers are part of the memory-table file forms.
enum class TFieldType : int {
    ftUnknown = 0, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd
};
constexpr int FieldTypeCount = 38;

// The type name of the file forms ("String", "SmallInt", ...); empty when out of range.
QString fieldTypeName(TFieldType t);
// Exact (case-sensitive) reverse of fieldTypeName; ftUnknown with ok=false when none.
TFieldType fieldTypeFromName(const QString &name, bool *ok = nullptr);

bool isBlobType(TFieldType t);       // VarBytes, Blob, Memo ... TypedBinary
bool isTextType(TFieldType t);       // String, FixedChar, WideString, Memo, FmtMemo
bool isStringType(TFieldType t);     // String, FixedChar, WideString
bool isIntegerType(TFieldType t);    // SmallInt, Integer, Word, AutoInc, LargeInt

// Whether two field names are one, letter case apart. (Names of other
// lengths never are: the length test spares the comparison of most.) Names
// are nearly always ASCII: those are compared here, a pair of letters by
// one bit; a name with any other character gets Qt's Unicode comparison.
inline bool sameFieldName(const QString &a, const QString &b)
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    const QChar *p = a.constData();
    const QChar *q = b.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = p[i].unicode(), y = q[i].unicode();
        if (x == y)
            continue;
        if ((x | y) >= 0x80)
            return a.compare(b, Qt::CaseInsensitive) == 0;
        const char16_t lower = x | 0x20;
        if ((x ^ y) != 0x20 || lower < u'a' || lower > u'z')
            return false;
    }
    return true;
}

enum class TFieldKind { fkData, fkCalculated, fkLookup, fkInternalCalc, fkAggregate };

enum class TDataSetState {
    dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
    dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening
};

inline bool isEditState(TDataSetState s)
{
    return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert;
}

// States in which a field may be written.
inline bool isFieldWriteState(TDataSetState s)
{
    switch (s) {
    case TDataSetState::dsEdit: case TDataSetState::dsInsert: case TDataSetState::dsSetKey:
    case TDataSetState::dsCalcFields: case TDataSetState::dsFilter: case TDataSetState::dsNewValue:
    case TDataSetState::dsInternalCalc:
        return true;
    default:
        return false;
    }
}

// The temporary states in which calculated values and filters are worked out.
inline bool isCalcState(TDataSetState s)
{
    return s == TDataSetState::dsCalcFields || s == TDataSetState::dsFilter || s == TDataSetState::dsInternalCalc;
}

// What a data set tells its data sources and links.
enum class TDataEvent {
    deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
    deUpdateRecord, deUpdateState, deCheckBrowseMode, deFocusControl, deDisabledStateChange
};

enum class TLocateOption { loCaseInsensitive = 0x1, loPartialKey = 0x2 };
Q_DECLARE_FLAGS(TLocateOptions, TLocateOption)

// What an error handler tells the failing operation to do.
enum class TDataAction { daFail, daAbort, daRetry };

enum class TBlobStreamMode { bmRead, bmWrite, bmReadWrite };

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// The data layer's error: raised, never shown. Windows report it.
class EDatabaseError : public std::runtime_error {
public:
    explicit EDatabaseError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// Raised by Abort(): leaves an operation quietly (an error handler's daAbort too).
class EAbort : public std::runtime_error {
public:
    EAbort() : std::runtime_error("Operation aborted") {}
};

// Event signatures (handlers are optional; an empty function is "not assigned").
using TDataSetNotifyEvent = std::function<void(TDataSet *)>;
using TDataSetErrorEvent = std::function<void(TDataSet *, const EDatabaseError &, TDataAction &)>;
using TFilterRecordEvent = std::function<void(TDataSet *, bool &accept)>;
using TFieldNotifyEvent = std::function<void(TField *)>;
using TFieldGetTextEvent = std::function<void(TField *, QString &text, bool displayText)>;
using TFieldSetTextEvent = std::function<void(TField *, const QString &text)>;

} // namespace qz

Q_DECLARE_OPERATORS_FOR_FLAGS(qz::TLocateOptions)
