#pragma once

#include "app/shell/widgets/ABase.h"
#include "app/shell/widgets/ABusinessBase.h"
#include "app/shell/widgets/HeadLinesEditor.h"
#include "app/shell/widgets/KeyedListWindow.h"

#include <QList>

class QLineEdit;

namespace qz {

class TDataSet;
class TField;
class TDataSource;
class TQZADOQuery;
class TQZDBGrid;
class TQzMemTable;
struct LineMasterKind;

// The editor of a master record with line tables (packages, quick item
// sets) on the head-and-lines editor: the head and the lines in memory
// tables, each field's rule, and the save of the whole record in one unit
// (LineMasterStore). The first grid is the editor's own; a second line
// table gets a grid below it.
class LineMasterEditor : public THeadLinesEditor {
    Q_OBJECT
public:
    struct Column {
        const char *field;
        const char *title;
    };
    enum class LinePicker { ServiceItems, StockItems };
    struct Grid {
        const char *name;
        LinePicker picker;
        QList<Column> columns;
        int kindLine; // index in LineMasterKind::lines
    };

    LineMasterEditor(const LineMasterKind &kind, const QString &caption, const QList<Column> &headFields,
                     const QList<Grid> &grids, QWidget *parent);
    ~LineMasterEditor() override;

    QString &OldCode = OpeningKey; // the stored record being edited; "" for a new one

    // The line table of a grid (in the order of the grids given).
    TQzMemTable *lines(int grid) const { return m_lines.at(grid); }
    TQZDBGrid *grid(int i) const { return m_grids.at(i); }

    // Fills the memory tables from the stored record OldCode and puts the
    // head into edit (a new record for an empty code).
    void LoadRecord() override;
    // Saves; false (after its message) when nothing was saved.
    bool SaveRecord() override;
    void PrintClick();

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    void buildTable(TQzMemTable *table, const QString &sqlTable);
    void fillTable(TQzMemTable *table, const QString &sqlTable);
    void bindRules(TQzMemTable *table, int grid);
    // The 单位 column offers the units the stock rows use.
    void fillUnitList();
    void lineCodeTyped(int grid, TField *field, const QString &code);
    bool copyIntoLine(int grid, TDataSet *line, const QString &code);
    void pickInto(int grid);

    const LineMasterKind &m_kind;
    QList<Grid> m_gridDefs;
    TQzMemTable *m_print = nullptr;
    QList<TQzMemTable *> m_lines;
    QList<TQZDBGrid *> m_grids;
    bool m_loading = false;
};

// The package editor "服务套餐编辑".
class TFrmAMultiTypeEdit : public LineMasterEditor {
    Q_OBJECT
public:
    explicit TFrmAMultiTypeEdit(QWidget *parent = nullptr);
};

// The quick item set editor "快速美容项目".
class TFrmASItemQsEdit : public LineMasterEditor {
    Q_OBJECT
public:
    explicit TFrmASItemQsEdit(QWidget *parent = nullptr);
};

// The list of a master with line tables: the records above, the current
// record's lines below (read only here: lines change in the editor).
class LineMasterList : public TKeyedListWindow {
    Q_OBJECT
public:
    LineMasterList(const LineMasterKind &kind, const QString &caption, const QList<LineMasterEditor::Column> &columns,
                   const QList<QList<LineMasterEditor::Column>> &lineColumns, QWidget *parent);

    TQZADOQuery *QryMain() const { return m_query; }
    TQZADOQuery *lineQuery(int i) const { return m_lineQueries.at(i); }

    void BtnPrintClick() override;

protected:
    virtual LineMasterEditor *makeEditor() = 0;
    void openList(const QString &where, const QVariantList &values) override;
    QString currentKey() const override;
    void editRecord(const QString &code) override;
    void removeRecord(Transaction &tx, const QString &code) override;

private:
    void openLines();

    const LineMasterKind &m_kind;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    QList<TQZADOQuery *> m_lineQueries;
};

// The package list "服务套餐".
class TFrmAMultiTypeBrow : public LineMasterList {
    Q_OBJECT
public:
    explicit TFrmAMultiTypeBrow(QWidget *parent = nullptr);

protected:
    LineMasterEditor *makeEditor() override { return new TFrmAMultiTypeEdit(this); }
};

// The quick item set list "快速美容项目".
class TFrmASItemQsBrow : public LineMasterList {
    Q_OBJECT
public:
    explicit TFrmASItemQsBrow(QWidget *parent = nullptr);

protected:
    LineMasterEditor *makeEditor() override { return new TFrmASItemQsEdit(this); }
};

} // namespace qz
