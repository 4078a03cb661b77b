/*
 * Keeps the label records in a memory table and fills it from repeated codes, serial runs or a
 * saved file. Serial numbers are computed on integers with a decimal scale, so no binary rounding
 * gets into a code: the start text is parsed, whole units are added, and each sum is written back
 * in its shortest form. Requests are checked before the first record is appended, and a file is
 * read into a second table before the list is touched.
 */
#include "framework/forms/QzCodeBarList.h"

#include "framework/data/QzMemTable.h"
#include "platform/Field.h"
#include "platform/Money.h"

#include <QBuffer>
#include <QFile>

namespace qz {

namespace {

// The methods below pick fields by position in this array, so reordering it would change both the
// table layout and the field each value lands in.
const char *const kFields[] = {"itemcode", "itemname", "saleprice", "remark"};

// An exact decimal: value / 10^scale. At most 36 digits fit an __int128.
struct Decimal {
    __int128 value = 0;
    int scale = 0;
};

// Thirty digits keep a value below 10^30, while __int128 reaches about 1.7 * 10^38. Even with 30
// decimals, a step of 10^30 times the form's largest count, 99999, stays near 10^35.
constexpr int kMaxDigits = 30;

// Accepts an optional sign, digits and at most one point, with blanks around them. "12.50" gives
// value 1250 and scale 2. Leading zeros count towards the digit limit, and `out` is written only
// on success.
bool parseDecimal(const QString &text, Decimal &out)
{
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-')))
        negative = t[i++] == QLatin1Char('-');
    int digits = 0;
    bool point = false;
    __int128 v = 0;
    int scale = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        // A second point fails this test, falls through to the digit check and is refused there.
        if (c == QLatin1Char('.') && !point) {
            point = true;
            continue;
        }
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
        if (++digits > kMaxDigits)
            return false;
        v = v * 10 + (c.unicode() - '0');
        if (point)
            ++scale;
    }
    // Refuses text without a single digit, such as "", "-" or ".".
    if (digits == 0)
        return false;
    out.value = negative ? -v : v;
    out.scale = scale;
    return true;
}

// Expects a value that is not negative, since the loop would give an empty string for one below
// zero; decimalText passes the magnitude and adds the sign itself.
QString digitsOf(__int128 v)
{
    if (v == 0)
        return QStringLiteral("0");
    QString s;
    while (v > 0) {
        s.prepend(QChar(char16_t('0' + int(v % 10))));
        v /= 10;
    }
    return s;
}

// The shortest form: no leading zeros, no trailing fraction zeros, no "-0".
QString decimalText(Decimal d)
{
    const bool negative = d.value < 0;
    __int128 v = negative ? -d.value : d.value;
    // Value 1250 with scale 2 becomes 125 with scale 1, later written "12.5". Zeros before the
    // point stay, because the loop ends at scale 0.
    while (d.scale > 0 && v % 10 == 0) {
        v /= 10;
        --d.scale;
    }
    QString s = digitsOf(v);
    if (d.scale > 0) {
        // Pads so that a digit stands before the point: value 5 with scale 2 becomes "005" and
        // then "0.05".
        if (s.size() <= d.scale)
            s.prepend(QString(d.scale - s.size() + 1, QLatin1Char('0')));
        s.insert(s.size() - d.scale, QLatin1Char('.'));
    }
    if (negative && v != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

__int128 pow10(int n)
{
    __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

CodeBarList::CodeBarList() : m_table(std::make_unique<TQzMemTable>())
{
    m_table->setObjectName(QStringLiteral("tblitemcode"));
    defineTable(*m_table);
}

CodeBarList::~CodeBarList() = default;

// Used for the list's own table and for the one load reads into, so both have the same fields and
// write the same header line.
void CodeBarList::defineTable(TQzMemTable &table)
{
    table.FieldDefs().Add(QString::fromLatin1(kFields[0]), TFieldType::ftString, CodeLength);
    table.FieldDefs().Add(QString::fromLatin1(kFields[1]), TFieldType::ftString, 30);
    table.FieldDefs().Add(QString::fromLatin1(kFields[2]), TFieldType::ftCurrency);
    table.FieldDefs().Add(QString::fromLatin1(kFields[3]), TFieldType::ftString, 60);
    table.CreateTable();
    table.Open();
}

QStringList CodeBarList::serialCodes(const QString &start, int count, QString *why)
{
    Decimal d;
    if (!parseDecimal(start, d)) {
        if (why)
            *why = QStringLiteral("“%1”不是有效的数字!").arg(start.trimmed());
        return {};
    }
    QStringList codes;
    // One whole unit at the start's scale. "1.5" is value 15 with scale 1, so the step is 10 and
    // the codes run 1.5, 2.5, 3.5.
    const __int128 step = pow10(d.scale);
    for (int i = 0; i < count; ++i) {
        const QString code = decimalText({d.value + step * i, d.scale});
        // The length includes a sign and a point. A start of eighteen nines passes for the first
        // code, but the second has 19 characters, and the codes collected so far are dropped.
        if (code.size() > CodeLength) {
            if (why)
                *why = QStringLiteral("条码“%1”超过%2位!").arg(code).arg(CodeLength);
            return {};
        }
        codes << code;
    }
    return codes;
}

bool CodeBarList::addFixed(const QString &code, int count, const QString &name, const QString &price, QString *why)
{
    if (code.isEmpty() || count <= 0)
        return true;
    // Parsed once, before any record is appended, so a bad price adds nothing. A blank price
    // leaves saleprice unassigned instead of storing a zero.
    std::optional<Money> amount;
    if (!price.trimmed().isEmpty()) {
        QString reason;
        amount = Money::parse(price, &reason);
        if (!amount) {
            if (why)
                *why = QStringLiteral("销售价“%1”不是有效的金额: %2").arg(price.trimmed(), reason);
            return false;
        }
    }
    for (int i = 0; i < count; ++i) {
        m_table->Append();
        m_table->FieldByName(QString::fromLatin1(kFields[0]))->setAsString(code);
        m_table->FieldByName(QString::fromLatin1(kFields[1]))->setAsString(name);
        if (amount)
            m_table->FieldByName(QString::fromLatin1(kFields[2]))->setAsCurrency(*amount);
        m_table->Post();
    }
    return true;
}

bool CodeBarList::addSerial(const QString &start, int count, QString *why)
{
    // With a count of 0 or less out of the way, an empty result from serialCodes can only mean a
    // refusal.
    if (start.isEmpty() || count <= 0)
        return true;
    const QStringList codes = serialCodes(start, count, why);
    if (codes.isEmpty())
        return false;
    for (const QString &code : codes) {
        m_table->Append();
        m_table->FieldByName(QString::fromLatin1(kFields[0]))->setAsString(code);
        m_table->Post();
    }
    return true;
}

void CodeBarList::clear()
{
    m_table->EmptyTable();
}

bool CodeBarList::save(const QString &fileName, QString *why)
{
    // Database and standard exceptions end here and reach the caller as false with their text in
    // `why`.
    try {
        m_table->SaveToFile(fileName, mtfSaveData);
        return true;
    } catch (const EDatabaseError &e) {
        if (why)
            *why = e.message();
    } catch (const std::exception &e) {
        if (why)
            *why = QString::fromUtf8(e.what());
    }
    return false;
}

bool CodeBarList::load(const QString &fileName, QString *why)
{
    auto fail = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("不能打开文件“%1”!").arg(fileName));

    // A label list begins with the header line our own save writes; anything
    // else is a foreign file and is not read into the list.
    TQzMemTable fresh;
    defineTable(fresh);
    QBuffer expected;
    expected.open(QIODevice::WriteOnly);
    // Saving the empty table yields just the header, so the expected line follows any change to
    // the field definitions. Trimming drops the line end on both sides of the comparison.
    fresh.SaveToCSVStream(&expected, mtfSaveData);
    const QByteArray header = expected.data().trimmed();
    QByteArray first;
    // Blank lines before the header are skipped, and an empty file ends with an empty line that
    // does not match.
    while (!file.atEnd() && first.isEmpty())
        first = file.readLine(4096).trimmed();
    if (first != header)
        return fail(QStringLiteral("“%1”不是条码文件!").arg(fileName));
    // The header has been consumed by the check, and the loader needs the file from its beginning.
    file.seek(0);

    try {
        fresh.LoadFromCSVStream(&file);
    } catch (const EDatabaseError &e) {
        return fail(QStringLiteral("文件“%1”已损坏: %2").arg(fileName, e.message()));
    } catch (const std::exception &e) {
        return fail(QStringLiteral("文件“%1”已损坏: %2").arg(fileName, QString::fromUtf8(e.what())));
    }
    if (fresh.FieldCount() != 4)
        return fail(QStringLiteral("“%1”不是条码文件!").arg(fileName));
    // The old records go only now, after the last check that can refuse the file. The cursor then
    // returns to the first record.
    m_table->EmptyTable();
    m_table->CopyRecords(&fresh, m_table.get());
    m_table->First();
    return true;
}

} // namespace qz
