#pragma once

// A query rule of the report centre. A wizard rule (QueryIndex 0) names
// dictionary tables and fields, conditions, joins, calculated columns, totals
// and drill-down calls, and its SELECT is built at each run; an SQL rule
// (QueryIndex 1) holds a statement with :placeholders, its parameters, a
// group summary, an optional cross tab and totals.
//
// The rule is stored as a component stream ("TPF0", the rule record, one
// closing 0 byte) in the blob ReportDB of the rule table and in .QZE files;
// the Q_PROPERTYs below, in their order, are what the stream holds. The
// result table that receives a run's rows belongs to the object but is never
// part of the stream.

#include "platform/Collection.h"
#include "platform/DataSet.h"
#include "control/engine/QueryResult.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>

class QIODevice;

namespace qz {

class TQZParser;

// Names of columns, fields and parameters compare without regard to ASCII case.
bool sameRuleName(const QString &a, const QString &b);

// A collection whose items carry a FieldName, found without regard to case.
class TNamedSections : public TCollection {
    Q_OBJECT
public:
    using TCollection::TCollection;
    // Position of the first item whose FieldName equals the name; -1 when none.
    int IndexOf(const QString &name) const;
};

class TFieldSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString CFieldName MEMBER CFieldName)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString CTableName MEMBER CTableName)
    Q_PROPERTY(QString FieldType MEMBER FieldType)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(QString Sumtype MEMBER Sumtype)
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName, CFieldName, TableName, CTableName, FieldType;
    bool Visible = false;
    QString Sumtype; // Count, Sum, Avg, Max, Min or empty
};

class TFieldSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TFieldSections(QObject *owner);
    TFieldSection *Items(int i) const { return ItemAs<TFieldSection>(i); }
    TFieldSection *Add() { return static_cast<TFieldSection *>(TCollection::Add()); }
    // The first item whose CTableName and CFieldName equal the two; -1 when none.
    int IndexOfCaption(const QString &tableCaption, const QString &fieldCaption) const;
};

class TConditionSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString OperateChar MEMBER OperateChar)
    Q_PROPERTY(QString LogicalChar MEMBER LogicalChar)
    Q_PROPERTY(QString FieldValue MEMBER FieldValue)
    Q_PROPERTY(QString InputType MEMBER InputType)
public:
    using TCollectionItem::TCollectionItem;
    // Display names of the field and its table, the comparison word, the
    // link word to the next condition (并且, 或者, 结束), the value.
    QString FieldName, TableName, OperateChar, LogicalChar, FieldValue, InputType;
};

class TConditionSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TConditionSections(QObject *owner);
    TConditionSection *Items(int i) const { return ItemAs<TConditionSection>(i); }
    TConditionSection *Add() { return static_cast<TConditionSection *>(TCollection::Add()); }
};

class TJoinSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString STableName MEMBER STableName)
    Q_PROPERTY(QString SFieldName MEMBER SFieldName)
    Q_PROPERTY(QString DTableName MEMBER DTableName)
    Q_PROPERTY(QString DFieldName MEMBER DFieldName)
    Q_PROPERTY(QString LogicChar MEMBER LogicChar)
public:
    using TCollectionItem::TCollectionItem;
    // Display names of the two joined fields and the join word (等于, 大于,
    // 小于, 不等于, 左连, 右连).
    QString STableName, SFieldName, DTableName, DFieldName, LogicChar;
};

class TJoinSections : public TCollection {
    Q_OBJECT
public:
    explicit TJoinSections(QObject *owner);
    TJoinSection *Items(int i) const { return ItemAs<TJoinSection>(i); }
    TJoinSection *Add() { return static_cast<TJoinSection *>(TCollection::Add()); }
};

class TCalcFieldSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString Expression MEMBER Expression)
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName, Expression;
};

class TCalcFieldSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TCalcFieldSections(QObject *owner);
    TCalcFieldSection *Items(int i) const { return ItemAs<TCalcFieldSection>(i); }
    TCalcFieldSection *Add() { return static_cast<TCalcFieldSection *>(TCollection::Add()); }
};

class TSumFieldSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString TableName MEMBER TableName)
    Q_PROPERTY(QString FieldValue MEMBER FieldValue)
public:
    using TCollectionItem::TCollectionItem;
    // The column to total and the total kind (合计, 平均值, 记录数, 最大值, 最小值).
    QString FieldName, TableName, FieldValue;
};

class TSumFieldSections : public TCollection {
    Q_OBJECT
public:
    explicit TSumFieldSections(QObject *owner);
    TSumFieldSection *Items(int i) const { return ItemAs<TSumFieldSection>(i); }
    TSumFieldSection *Add() { return static_cast<TSumFieldSection *>(TCollection::Add()); }
};

class TConditionSQLSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString CFieldName MEMBER CFieldName)
    Q_PROPERTY(QString FieldType MEMBER FieldType)
    Q_PROPERTY(QString FieldValue MEMBER FieldValue)
    Q_PROPERTY(QString ParName MEMBER ParName)
    Q_PROPERTY(QString InputType MEMBER InputType)
public:
    using TCollectionItem::TCollectionItem;
    // The placeholder as written in the statement, its display name, its
    // type word, its value, the text that replaces the placeholder when a
    // value is given.
    QString FieldName, CFieldName, FieldType, FieldValue, ParName, InputType;
};

class TConditionSQLSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TConditionSQLSections(QObject *owner);
    TConditionSQLSection *Items(int i) const { return ItemAs<TConditionSQLSection>(i); }
    TConditionSQLSection *Add() { return static_cast<TConditionSQLSection *>(TCollection::Add()); }
};

class TGroupFieldSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString CFieldName MEMBER CFieldName)
    Q_PROPERTY(QString disFieldName MEMBER disFieldName)
    Q_PROPERTY(QString CdisFieldName MEMBER CdisFieldName)
    Q_PROPERTY(QString PreFix MEMBER PreFix)
    Q_PROPERTY(int FieldLen MEMBER FieldLen)
public:
    using TCollectionItem::TCollectionItem;
    // The key column and its display copy, the column receiving the header
    // text and its display copy, the text before the key value in the header,
    // the least width of the header column.
    QString FieldName, CFieldName, disFieldName, CdisFieldName, PreFix;
    int FieldLen = 0;
};

class TGroupFieldSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TGroupFieldSections(QObject *owner);
    TGroupFieldSection *Items(int i) const { return ItemAs<TGroupFieldSection>(i); }
    TGroupFieldSection *Add() { return static_cast<TGroupFieldSection *>(TCollection::Add()); }
};

class TGroupSumSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(QString LogicSQL MEMBER LogicSQL)
    Q_PROPERTY(QString SumType MEMBER SumType)
public:
    using TCollectionItem::TCollectionItem;
    QString FieldName, LogicSQL;
    QString SumType; // stored, but nothing fills or reads it
    // A copy keeps FieldName and LogicSQL only.
    void Assign(const TCollectionItem &source) override;
};

class TGroupSumSections : public TCollection {
    Q_OBJECT
public:
    explicit TGroupSumSections(QObject *owner);
    TGroupSumSection *Items(int i) const { return ItemAs<TGroupSumSection>(i); }
    TGroupSumSection *Add() { return static_cast<TGroupSumSection *>(TCollection::Add()); }
};

class TJCSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString JCName MEMBER JCName)
    Q_PROPERTY(QString JCCondition MEMBER JCCondition)
    Q_PROPERTY(QString JCResult MEMBER JCResult)
public:
    using TCollectionItem::TCollectionItem;
    // Column name, SQL condition and SQL value of one cross-tab column.
    QString JCName, JCCondition, JCResult;
};

class TJCSections : public TCollection {
    Q_OBJECT
public:
    explicit TJCSections(QObject *owner);
    TJCSection *Items(int i) const { return ItemAs<TJCSection>(i); }
    TJCSection *Add() { return static_cast<TJCSection *>(TCollection::Add()); }
};

class TCallSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString CallName MEMBER CallName)
    Q_PROPERTY(QString CallType MEMBER CallType)
    Q_PROPERTY(QString SCondition MEMBER SCondition)
    Q_PROPERTY(QString DCondition MEMBER DCondition)
public:
    using TCollectionItem::TCollectionItem;
    // The rule to call (form 报表中心), the kind word (子报表), the result
    // column whose value is passed, the receiving condition of the called rule.
    QString CallName, CallType, SCondition, DCondition;
};

class TCallSections : public TCollection {
    Q_OBJECT
public:
    explicit TCallSections(QObject *owner);
    TCallSection *Items(int i) const { return ItemAs<TCallSection>(i); }
    TCallSection *Add() { return static_cast<TCallSection *>(TCollection::Add()); }
};

class TDataSection : public TCollectionItem {
    Q_OBJECT
    Q_PROPERTY(QString FieldName MEMBER FieldName)
    Q_PROPERTY(int TitleLen MEMBER TitleLen)
    Q_PROPERTY(bool Visible MEMBER Visible)
    Q_PROPERTY(bool IsMoney MEMBER IsMoney)
public:
    using TCollectionItem::TCollectionItem;
    // A result column, its width (0 leaves it alone), shown or not, drawn as
    // money digit cells or not.
    QString FieldName;
    int TitleLen = 0;
    bool Visible = false;
    bool IsMoney = false;
};

class TDataSections : public TNamedSections {
    Q_OBJECT
public:
    explicit TDataSections(QObject *owner);
    TDataSection *Items(int i) const { return ItemAs<TDataSection>(i); }
    TDataSection *Add() { return static_cast<TDataSection *>(TCollection::Add()); }
};

class TQZQueryControl : public QObject {
    Q_OBJECT
    Q_CLASSINFO("qz.default.Tag", "0")
    Q_PROPERTY(int Tag MEMBER m_tag)
    Q_PROPERTY(qz::TCollection *DataSections READ dataSectionsBase)
    Q_PROPERTY(qz::TCollection *FieldSections READ fieldSectionsBase)
    Q_PROPERTY(qz::TCollection *CalcFieldSections READ calcFieldSectionsBase)
    Q_PROPERTY(qz::TCollection *JoinSections READ joinSectionsBase)
    Q_PROPERTY(qz::TCollection *Conditions READ conditionsBase)
    Q_PROPERTY(QStringList TableNameList READ TableNameList WRITE setTableNameList)
    Q_PROPERTY(qz::TCollection *SumFieldSections READ sumFieldSectionsBase)
    Q_PROPERTY(qz::TDataSet *ReportData READ ReportData WRITE setReportData)
    Q_PROPERTY(int QueryIndex MEMBER QueryIndex)
    Q_PROPERTY(qz::TCollection *SQLConditions READ sqlConditionsBase)
    Q_PROPERTY(QString AnalyzerSQL MEMBER AnalyzerSQL)
    Q_PROPERTY(QString JCKeyfields MEMBER JCKeyfields)
    Q_PROPERTY(QString JCField MEMBER JCField)
    Q_PROPERTY(QString JCResultField MEMBER JCResultField)
    Q_PROPERTY(bool JCSum MEMBER JCSum)
    Q_PROPERTY(int JCType MEMBER JCType)
    Q_PROPERTY(qz::TCollection *GroupSumSections READ groupSumSectionsBase)
    Q_PROPERTY(qz::TCollection *GroupFieldSections READ groupFieldSectionsBase)
    Q_PROPERTY(bool GSSum MEMBER GSSum)
    Q_PROPERTY(qz::TCollection *JCSections READ jcSectionsBase)
    Q_PROPERTY(qz::TCollection *CallSections READ callSectionsBase)

public:
    explicit TQZQueryControl(QObject *owner = nullptr);
    ~TQZQueryControl() override;

    TDataSections *DataSections() const { return m_dataSections; }
    TFieldSections *FieldSections() const { return m_fieldSections; }
    TCalcFieldSections *CalcFieldSections() const { return m_calcFieldSections; }
    TJoinSections *JoinSections() const { return m_joinSections; }
    TConditionSections *Conditions() const { return m_conditions; }
    TSumFieldSections *SumFieldSections() const { return m_sumFieldSections; }
    TConditionSQLSections *SQLConditions() const { return m_sqlConditions; }
    TGroupSumSections *GroupSumSections() const { return m_groupSumSections; }
    TGroupFieldSections *GroupFieldSections() const { return m_groupFieldSections; }
    TJCSections *JCSections() const { return m_jcSections; }
    TCallSections *CallSections() const { return m_callSections; }

    // The chosen tables of a wizard rule, by display name.
    QStringList TableNameList() const { return m_tableNames; }
    void setTableNameList(const QStringList &names) { m_tableNames = names; }

    // The data set positioned on the rule's row of the rule table; not part
    // of the rule's content.
    TDataSet *ReportData() const;
    void setReportData(TDataSet *dataSet);

    int QueryIndex = 0; // 0 wizard rule, 1 SQL rule
    QString AnalyzerSQL;
    QString JCKeyfields;   // cross tab: key columns, a comma list
    QString JCField;       // automatic cross tab: the column whose values become columns
    QString JCResultField; // automatic cross tab: the value placed in them
    bool JCSum = false;    // across-total column 小计 and a total per cross column
    int JCType = 0;        // 0 none, 1 automatic columns, 2 columns of JCSections
    bool GSSum = false;    // a subtotal and a blank row after each group

    // Not stored: the statement a wizard rule ran, the conditions of the last
    // run in readable form, the rows of the last run, the calculator.
    QString ResultSQL;
    QString ConditionSummary;
    QueryResult &Result() { return m_result; }
    const QueryResult &Result() const { return m_result; }
    TQZParser &Parser() const { return *m_parser; }

    // Empties every collection and TableNameList, clears the statement and
    // cross-tab texts, QueryIndex 0 and JCSum false; GSSum and JCType stay.
    void ClearRule();
    // Copies the content of another rule (what a stored rule carries);
    // ReportData, the result and the texts of the last run stay.
    void AssignRule(const TQZQueryControl &source);

    // The stored form: "TPF0", the rule record, one closing 0. Reading skips
    // child components (result fields of old streams) and raises StreamError
    // on a damaged or foreign stream, having changed nothing.
    QByteArray toBytes() const;
    void readBytes(const QByteArray &bytes);

    // The rule of the current row of ReportData (column ReportDB): cleared
    // first; a NULL blob leaves it empty. Without an open ReportData the
    // message "请设置报表的数据存储表！" is shown and false returned. A damaged
    // blob raises StreamError and leaves the rule empty.
    bool LoadRule();
    // Writes the rule into ReportDB of ReportData's current row and posts it.
    // Without a current row nothing is written (no nameless row is made).
    bool SaveRule();
    // A rule file holds the same bytes as ReportDB. A missing file leaves the
    // rule empty; a damaged one raises StreamError and leaves it empty.
    void LoadRuleFromFile(const QString &fileName);
    // Written through a temporary file and a rename; raises StreamError when
    // the file cannot be written, leaving the old one.
    void SaveRuleToFile(const QString &fileName) const;

private:
    TCollection *dataSectionsBase() const { return m_dataSections; }
    TCollection *fieldSectionsBase() const { return m_fieldSections; }
    TCollection *calcFieldSectionsBase() const { return m_calcFieldSections; }
    TCollection *joinSectionsBase() const { return m_joinSections; }
    TCollection *conditionsBase() const { return m_conditions; }
    TCollection *sumFieldSectionsBase() const { return m_sumFieldSections; }
    TCollection *sqlConditionsBase() const { return m_sqlConditions; }
    TCollection *groupSumSectionsBase() const { return m_groupSumSections; }
    TCollection *groupFieldSectionsBase() const { return m_groupFieldSections; }
    TCollection *jcSectionsBase() const { return m_jcSections; }
    TCollection *callSectionsBase() const { return m_callSections; }

    int m_tag = 0;
    TDataSections *m_dataSections;
    TFieldSections *m_fieldSections;
    TCalcFieldSections *m_calcFieldSections;
    TJoinSections *m_joinSections;
    TConditionSections *m_conditions;
    TSumFieldSections *m_sumFieldSections;
    TConditionSQLSections *m_sqlConditions;
    TGroupSumSections *m_groupSumSections;
    TGroupFieldSections *m_groupFieldSections;
    TJCSections *m_jcSections;
    TCallSections *m_callSections;
    QStringList m_tableNames;
    QPointer<QObject> m_reportData;
    QueryResult m_result;
    std::unique_ptr<TQZParser> m_parser;
};

// The rule table's name: ConnectSQL.ini in the host folder, section [版本],
// key 报表表名, read anew at each call; "tQueryReport" without the file or
// the key. A name that is not a plain identifier is refused: the result is
// empty and `error` says why.
QString ReportTableName(const QString &hostFolder, QString *error = nullptr);

} // namespace qz
