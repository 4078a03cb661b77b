#pragma once

// The logic of the rule wizard "设定查询", without windows: the pages of
// both paths and where 上一步/下一步 lead, the checks that keep a page,
// the rows of each page as a table model over a private copy of the rule,
// the parameter scan of an SQL rule's statement and the comparison words
// offered by field kind. The rule itself changes only in apply().

#include "control/engine/QueryControl.h"
#include "control/engine/QueryRunner.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace qz {

// The parameters ":name" of a statement, in order, each once: a ":" then a
// letter or "_" and word characters; not "::" (a cast) and not inside
// '...' or "..." texts or -- and /* */ comments.
QStringList ScanSqlParameters(const QString &sql);

// The comparison words the condition page offers for a field kind.
QStringList OperatorChoices(ValueKind kind);

// "[表.字段]" -> (表, 字段), split at the first "."; nothing without
// brackets or a ".".
std::optional<QPair<QString, QString>> SplitFieldReference(const QString &reference);

// The data dictionary as the wizard offers it: the tables with Systable 0
// by display name, and the fields of one table (its display name bound).
struct DictionaryField {
    QString table, tableCaption, field, fieldCaption, type;
};
QStringList DictionaryTables(Database &db);
QList<DictionaryField> DictionaryFields(Database &db, const QString &tableCaption);

// The design password of the rules, compared without regard to ASCII case.
bool IsDesignPassword(const QString &text);

// The rows of one collection of the wizard's rule as a table: one column
// per named property (texts, numbers, Booleans as check boxes).
class CollectionTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct Column {
        QString property;
        QString caption;
        bool readOnly = false;
    };
    CollectionTableModel(TCollection *collection, QList<Column> columns, QObject *parent = nullptr);
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // A new row at the end (with the defaults the page gives), and removal.
    void addRow(const QHash<QString, QVariant> &defaults = {});
    void removeRowAt(int row);
    void moveRow(int row, int delta);
    // Rebuilds the view after the collection changed underneath.
    void refresh();
    TCollection *collection() const { return m_collection; }
    QString property(int column) const { return column >= 0 && column < m_columns.size() ? m_columns[column].property : QString(); }

private:
    bool isBool(int column) const;
    TCollection *m_collection;
    QList<Column> m_columns;
};

class RuleWizardState {
public:
    enum Page { QueryType, Tables, Fields, CalcFields, Conditions, Totals, Calls, Joins, SqlConditions, Groups, CrossTab, SqlTotals };

    // Takes a copy of `rule`; the rule is not touched until apply().
    explicit RuleWizardState(const TQZQueryControl &rule);
    TQZQueryControl &work() { return m_work; }

    // 0 "向导选择表方式", 1 "分组汇总".
    int queryKind() const { return m_work.QueryIndex == 1 ? 1 : 0; }
    void setQueryKind(int kind) { m_work.QueryIndex = kind == 1 ? 1 : 0; }

    Page page() const { return m_page; }
    static QString pageName(Page page);
    // The page 下一步 / 上一步 lead to from the current one; nothing at either end.
    std::optional<Page> nextPage() const;
    std::optional<Page> previousPage() const;
    // Moves on when the current page may be left, else returns the message
    // ("提示您必须至少选定一个数据库!", "您必须至少选定一个字段!").
    QString goNext();
    void goBack();
    // Whether the current page ends the wizard (连接 with 确定, SQL合计 with 完成).
    bool isLastPage() const { return !nextPage().has_value(); }

    // The tables page: a table once, by display name.
    bool addTable(const QString &caption);
    void removeTable(int index);
    // The fields page: a field once (table and field display names compared
    // without regard to case); shown and without aggregate when added.
    bool addField(const DictionaryField &field);

    // The pick list of a cell on the condition, total or join pages: a
    // table column offers the tables of the chosen fields, a field column
    // the chosen fields of the row's table, 比较符 the comparison words of
    // the row's field kind (found among the chosen fields by table and
    // field display name), 关系 of a condition the link words; empty where
    // nothing is offered (other columns, a row whose field is not chosen).
    QStringList cellChoices(const TCollection *collection, int row, const QString &property) const;

    // 设置参数: the statement's parameters added as rows, those there kept,
    // none twice; the new rows get the name as display name and VarChar.
    void scanParameters();

    // 确定/完成: writes the wizard's rule into `target` (its ReportData and
    // run state stay); every call's kind becomes "子报表".
    void apply(TQZQueryControl &target) const;

private:
    TQZQueryControl m_work;
    Page m_page = QueryType;
};

} // namespace qz
