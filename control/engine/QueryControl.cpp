/*
 * Holds a report rule in memory and moves it between a byte stream, a table's blob field and a
 * file. LoadRule and LoadRuleFromFile both end in readBytes, which reads into a scratch rule and
 * hands it over with AssignRule; SaveRule and SaveRuleToFile both start from toBytes. LoadRule and
 * SaveRule need an active data set given through setReportData first. The sections are collections
 * owned by the rule, and names in them are compared through sameRuleName. ReportTableName stands
 * apart and reads the rule table's name from the ini file.
 */
#include "control/engine/QueryControl.h"

#include "control/engine/QzParser.h"
#include "framework/controls/QzFormUtils.h"
#include "platform/ClassRegistry.h"
#include "platform/CodeRule.h"
#include "platform/ComponentStream.h"
#include "platform/DataSet.h"
#include "platform/Field.h"
#include "platform/MessageService.h"
#include "platform/ValueStream.h"
#include "platform/WholeFile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QRegularExpression>

namespace qz {

namespace {

const QLatin1String RuleClass("TQZQueryControl");
// LoadRule and SaveRule both use this field; RenameFieldCaptionsInRules spells the same name out
// for itself, so a change has to be made there too.
const QLatin1String RuleBlobField("ReportDB");
const QString NoRuleTable = QStringLiteral("请设置报表的数据存储表！");
// Bounds the recursion of skipRecord, so a damaged stream cannot nest records until the stack runs
// out.
constexpr int MaxChildDepth = 32;
// A rule is a few kilobytes; anything near this is not a rule file.
constexpr qint64 MaxRuleFileSize = 64 * 1024 * 1024;

// The optional flags byte before a record (and the child position it may announce).
void skipRecordFlags(ValueReader &r)
{
    // The tag is looked at before anything is consumed, since the byte is optional: 0xF2 is read
    // together with the integer after it, 0xF1 is read alone, and 0x06 is left for the next read.
    if ((quint8(r.peekTag()) & 0xF0) == 0xF0) {
        if (r.readByte() & 0x02)
            r.readInteger();
    }
}

// A component record the rule does not keep: a result field of an old
// stream, or any class unknown here. Its properties and children are read
// over, every length still checked.
void skipRecord(ValueReader &r, int depth)
{
    if (depth > MaxChildDepth)
        r.fail(QStringLiteral("components nested too deep"));
    skipRecordFlags(r);
    r.readShortString(); // class
    r.readShortString(); // name
    // A record carries two lists, its properties and then its children, each with an end mark of
    // its own. Both marks have to be read, or the reader stands in the wrong place for the next
    // record.
    while (!r.endOfList()) {
        r.readShortString();
        r.skipValue();
    }
    r.readListEnd();
    while (!r.endOfList())
        skipRecord(r, depth + 1);
    r.readListEnd();
}

// Reads the records of a stream up to its closing 0 into `into`; a record
// of another class than the rule's is skipped.
void readRuleRecords(ValueReader &r, TQZQueryControl &into)
{
    // Tells a stream that holds only the closing 0 from one with a rule in it; the former is
    // refused.
    bool any = false;
    while (!r.endOfList()) {
        r.readSignature();
        skipRecordFlags(r);
        const QString className = r.readName();
        r.readName(); // the component name is not part of the rule
        // At this level another class fails the read; only the child records further down are
        // skipped. Several rule records in a row are all read into the same object.
        if (className.compare(RuleClass, Qt::CaseInsensitive) != 0)
            r.fail(QStringLiteral("class %1 found where %2 was expected").arg(className, RuleClass));
        ComponentReader reader(r);
        reader.readProperties(&into);
        // Child components (fields of a result written with the rule) are
        // never part of the rule.
        while (!r.endOfList())
            skipRecord(r, 1);
        r.readListEnd();
        any = true;
    }
    r.readListEnd();
    if (!any)
        r.fail(QStringLiteral("no rule in the stream"));
}

} // namespace

bool sameRuleName(const QString &a, const QString &b)
{
    // Both sides are folded, so neither caller has to normalise its name first.
    return foldCodeCase(a) == foldCodeCase(b);
}

int TNamedSections::IndexOf(const QString &name) const
{
    // Reads FieldName as a Qt property, so one loop serves the different item classes. Of items
    // with the same name the first is found.
    for (int i = 0; i < Count(); ++i)
        if (sameRuleName(Items(i)->property("FieldName").toString(), name))
            return i;
    return -1;
}

TFieldSections::TFieldSections(QObject *owner)
    : TNamedSections(&TFieldSection::staticMetaObject, factoryOf<TFieldSection>(), owner) {}

int TFieldSections::IndexOfCaption(const QString &tableCaption, const QString &fieldCaption) const
{
    // Table and field must both match, since two tables may show a field by the same name.
    // RenameFieldCaptions uses the index to tell a field from another one that already has the
    // name.
    for (int i = 0; i < Count(); ++i)
        if (sameRuleName(Items(i)->CTableName, tableCaption) && sameRuleName(Items(i)->CFieldName, fieldCaption))
            return i;
    return -1;
}

TConditionSections::TConditionSections(QObject *owner)
    : TNamedSections(&TConditionSection::staticMetaObject, factoryOf<TConditionSection>(), owner) {}
TJoinSections::TJoinSections(QObject *owner)
    : TCollection(&TJoinSection::staticMetaObject, factoryOf<TJoinSection>(), owner) {}
TCalcFieldSections::TCalcFieldSections(QObject *owner)
    : TNamedSections(&TCalcFieldSection::staticMetaObject, factoryOf<TCalcFieldSection>(), owner) {}
TSumFieldSections::TSumFieldSections(QObject *owner)
    : TCollection(&TSumFieldSection::staticMetaObject, factoryOf<TSumFieldSection>(), owner) {}
TConditionSQLSections::TConditionSQLSections(QObject *owner)
    : TNamedSections(&TConditionSQLSection::staticMetaObject, factoryOf<TConditionSQLSection>(), owner) {}
TGroupFieldSections::TGroupFieldSections(QObject *owner)
    : TNamedSections(&TGroupFieldSection::staticMetaObject, factoryOf<TGroupFieldSection>(), owner) {}
TGroupSumSections::TGroupSumSections(QObject *owner)
    : TCollection(&TGroupSumSection::staticMetaObject, factoryOf<TGroupSumSection>(), owner) {}
TJCSections::TJCSections(QObject *owner)
    : TCollection(&TJCSection::staticMetaObject, factoryOf<TJCSection>(), owner) {}
TCallSections::TCallSections(QObject *owner)
    : TCollection(&TCallSection::staticMetaObject, factoryOf<TCallSection>(), owner) {}
TDataSections::TDataSections(QObject *owner)
    : TNamedSections(&TDataSection::staticMetaObject, factoryOf<TDataSection>(), owner) {}

void TGroupSumSection::Assign(const TCollectionItem &source)
{
    // A field added to this section has to be copied here too, or a copy of the section comes out
    // without it. An item of another class is left to the base class.
    if (auto *s = qobject_cast<const TGroupSumSection *>(&source)) {
        FieldName = s->FieldName;
        LogicSQL = s->LogicSQL;
        return;
    }
    TCollectionItem::Assign(source);
}

// ---------------------------------------------------------------- the rule

TQZQueryControl::TQZQueryControl(QObject *owner)
    : QObject(owner),
      m_dataSections(new TDataSections(this)),
      m_fieldSections(new TFieldSections(this)),
      m_calcFieldSections(new TCalcFieldSections(this)),
      m_joinSections(new TJoinSections(this)),
      m_conditions(new TConditionSections(this)),
      m_sumFieldSections(new TSumFieldSections(this)),
      m_sqlConditions(new TConditionSQLSections(this)),
      m_groupSumSections(new TGroupSumSections(this)),
      m_groupFieldSections(new TGroupFieldSections(this)),
      m_jcSections(new TJCSections(this)),
      m_callSections(new TCallSections(this)),
      m_parser(std::make_unique<TQZParser>())
{
    // Streams may name the rule class (a rule read through TQZStream).
    static const bool registered = (ClassRegistry::global().add<TQZQueryControl>(), true);
    // The static's initialiser runs at the first construction only, so the class is registered
    // once however many rules are made.
    Q_UNUSED(registered);
}

TQZQueryControl::~TQZQueryControl() = default;

TDataSet *TQZQueryControl::ReportData() const
{
    // The unchecked downcast holds because setReportData takes nothing but a TDataSet.
    return static_cast<TDataSet *>(m_reportData.data());
}

void TQZQueryControl::setReportData(TDataSet *dataSet)
{
    // Only remembers the data set; no rule is read until LoadRule is called.
    m_reportData = dataSet;
}

void TQZQueryControl::ClearRule()
{
    // GSSum and JCType are not reset here and keep their values through a clear, which readBytes
    // takes into account. The data set stays attached as well.
    for (TCollection *c : std::initializer_list<TCollection *>{
             m_dataSections, m_fieldSections, m_calcFieldSections, m_joinSections, m_conditions, m_sumFieldSections,
             m_sqlConditions, m_groupSumSections, m_groupFieldSections, m_jcSections, m_callSections})
        c->Clear();
    m_tableNames.clear();
    AnalyzerSQL.clear();
    JCField.clear();
    JCResultField.clear();
    JCKeyfields.clear();
    QueryIndex = 0;
    JCSum = false;
}

void TQZQueryControl::AssignRule(const TQZQueryControl &s)
{
    if (&s == this)
        return;
    // Every part of the rule that a load should bring in must be copied here, because readBytes
    // fills a scratch rule and passes it on through this method. Unlike ClearRule it covers GSSum
    // and JCType. The data set is not copied: each rule keeps its own.
    m_fieldSections->Assign(*s.m_fieldSections);
    m_joinSections->Assign(*s.m_joinSections);
    m_sumFieldSections->Assign(*s.m_sumFieldSections);
    m_conditions->Assign(*s.m_conditions);
    m_tableNames = s.m_tableNames;
    m_calcFieldSections->Assign(*s.m_calcFieldSections);
    m_sqlConditions->Assign(*s.m_sqlConditions);
    QueryIndex = s.QueryIndex;
    AnalyzerSQL = s.AnalyzerSQL;
    m_groupFieldSections->Assign(*s.m_groupFieldSections);
    m_groupSumSections->Assign(*s.m_groupSumSections);
    m_dataSections->Assign(*s.m_dataSections);
    GSSum = s.GSSum;
    JCKeyfields = s.JCKeyfields;
    JCField = s.JCField;
    JCResultField = s.JCResultField;
    JCSum = s.JCSum;
    JCType = s.JCType;
    m_jcSections->Assign(*s.m_jcSections);
    m_callSections->Assign(*s.m_callSections);
}

QByteArray TQZQueryControl::toBytes() const
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    ValueWriter w(&buffer);
    ComponentWriter writer(w);
    // Only the rule: the rows of a run are never written with it.
    writer.writeRoot(this);
    // The closing 0 of the record list, up to which readRuleRecords reads.
    w.writeListEnd();
    // Has to come before the return, so that nothing the writer still holds is missing from the
    // bytes.
    w.flush();
    return bytes;
}

void TQZQueryControl::readBytes(const QByteArray &bytes)
{
    // Emptied before the stream is looked at, so empty bytes give an empty rule. When the read
    // below fails, the rule stays empty too and takes nothing from the stream.
    ClearRule();
    if (bytes.isEmpty())
        return;
    // Read whole into a scratch rule first: a damaged stream changes nothing.
    TQZQueryControl scratch;
    // AssignRule copies these two from the scratch rule, so it starts with the present values; a
    // stream that does not name them then leaves them as they were.
    scratch.GSSum = GSSum;
    scratch.JCType = JCType;
    // QBuffer takes a pointer to an array it may change, which the const argument cannot give.
    QByteArray copy = bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    {
        ValueReader r(&buffer);
        readRuleRecords(r, scratch);
    }
    AssignRule(scratch);
}

bool TQZQueryControl::LoadRule()
{
    ClearRule();
    TDataSet *ds = ReportData();
    // Only a missing or closed data set gives false, with a message. A table without rows or a
    // NULL field counts as loaded and leaves the rule empty, while a damaged stream raises out of
    // readBytes.
    if (!ds || !ds->Active()) {
        inform(QString(), NoRuleTable);
        return false;
    }
    if (ds->IsEmpty())
        return true;
    TField *field = ds->FieldByName(RuleBlobField);
    if (field->IsNull())
        return true;
    readBytes(field->AsBytes());
    return true;
}

bool TQZQueryControl::SaveRule()
{
    TDataSet *ds = ReportData();
    if (!ds || !ds->Active()) {
        inform(QString(), NoRuleTable);
        return false;
    }
    // A row already being edited or inserted is used as it stands, and the Post below then writes
    // its other pending changes along with the rule.
    const bool editing = ds->State() == TDataSetState::dsEdit || ds->State() == TDataSetState::dsInsert;
    if (!editing) {
        // Without a current row there is no rule to write into; a row is
        // never made here, as it would have no name.
        if (ds->IsEmpty())
            return false;
        ds->Edit();
    }
    ds->FieldByName(RuleBlobField)->setAsBytes(toBytes());
    ds->Post();
    return true;
}

void TQZQueryControl::LoadRuleFromFile(const QString &fileName)
{
    // A file that does not exist leaves an empty rule and raises nothing. The other failures raise
    // StreamError, with the old rule already gone by then.
    ClearRule();
    QFile file(fileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw StreamError(QStringLiteral("Cannot open %1: %2").arg(fileName, file.errorString()));
    // Checked before readAll, so an oversized file is never taken into memory.
    if (file.size() > MaxRuleFileSize)
        throw StreamError(QStringLiteral("%1 is too large for a rule file").arg(fileName));
    const QByteArray bytes = file.readAll();
    // Refused here because readBytes would accept no bytes as an empty rule.
    if (bytes.isEmpty())
        throw StreamError(QStringLiteral("%1 is empty").arg(fileName));
    readBytes(bytes);
}

void TQZQueryControl::SaveRuleToFile(const QString &fileName) const
{
    // The bytes are complete before the file is touched, so a failure while packing the rule
    // leaves the file alone.
    const QByteArray bytes = toBytes();
    const FileSaveFailure failure = WholeFile::save(fileName, bytes);
    if (failure.failed())
        throw StreamError(failure.message());
}

QString ReportTableName(const QString &hostFolder, QString *error)
{
    const QString ini = hostFolder.isEmpty() ? QStringLiteral("ConnectSQL.ini")
                                             : QDir(hostFolder).filePath(QStringLiteral("ConnectSQL.ini"));
    const QString name = ReadIniValue(ini, QStringLiteral("版本"), QStringLiteral("报表表名"),
                                      QStringLiteral("tQueryReport"))
                             .toString()
                             .trimmed();
    // The name goes into statements as an identifier: a plain one only.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]{0,62}$"));
    // Takes 1 to 63 letters, digits and underscores, not starting with a digit: "tQueryReport"
    // passes, "dbo.tQueryReport" fails on the point and a blank entry fails as well. The caller
    // sees a refusal as an empty name, with the reason in `error` when it passed one.
    if (!plain.match(name).hasMatch()) {
        if (error)
            *error = QStringLiteral("报表表名[%1]不是有效的表名").arg(name);
        return QString();
    }
    // Cleared on success, so a message from an earlier call does not linger.
    if (error)
        error->clear();
    return name;
}

} // namespace qz
