#pragma once

// The companions of the selection dialog for material look-ups: the
// quantity dialog "请输入数量" and the material name picker "请选择品种".

#include "framework/data/widgets/Base.h"
#include "framework/data/widgets/QzDBGrid.h"

#include <QList>
#include <QPointer>

namespace qz {

class TDataSource;
class TField;
class TQZCustomDBGrid;
class TQZDBGrid;
class TQzMemTable;
class tQZDBLabelEdit;
struct MaterialMatch;

// "请输入数量": edits the grid's current record through labelled edits of
// the grid's columns ItemCode (disabled), ItemName (disabled), Model, Qty,
// MaxQty, minQty, DisCount, Price, Bprice (read-only as the columns are)
// and, on the form "FrmRpSOutItem", Charger and Class. F2, or Enter in the
// last edit, posts and closes; closing otherwise cancels a pending edit.
class TFrmAddItemRct : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmAddItemRct(TQZCustomDBGrid *grid, QWidget *parent = nullptr);
    const QList<tQZDBLabelEdit *> &Edits() const { return m_edits; }
    // "确定[F2]": posts the record and closes.
    void Confirm();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void DoShown() override;
    void closeEvent(QCloseEvent *event) override;

private:
    QPointer<TQZCustomDBGrid> m_grid;
    QList<tQZDBLabelEdit *> m_edits;
    tQZDBLabelEdit *m_focus = nullptr;
    bool m_confirmed = false;
};

// Opens the quantity dialog for the grid when its selected field is ItemCode.
void ShowAddItemRct(TQZCustomDBGrid *grid);

// "请选择品种": the materials found by name; Enter or a double click puts
// the row's code into the field and closes.
class TFrmSelectItemName : public TFrmBase {
    Q_OBJECT
public:
    TFrmSelectItemName(const QList<MaterialMatch> &matches, TField *field, QWidget *parent = nullptr);
    ~TFrmSelectItemName() override;
    TQZDBGrid *Grid() const { return m_grid; }
    TQzMemTable *Rows() const { return m_rows; }
    void Choose();

private:
    QPointer<TField> m_field;
    TQzMemTable *m_rows;
    TDataSource *m_source;
    TQZDBGrid *m_grid;
};

} // namespace qz

namespace qz {

class TQZDBVGrid;
class TQZRctStr;
class TQZBitBtn;

// "新件": a new material laid out over three vertical grids (DBVBase, Base2,
// dbvPlus) from the structure "EMaterial", saved with its name row in one
// unit of work; the asking field then takes its code.
class TFrmNewMaterial : public TFrmBase {
    Q_OBJECT
public:
    explicit TFrmNewMaterial(QWidget *parent = nullptr);
    ~TFrmNewMaterial() override;

    // Loads the structure; with a code its stored row, with a field a new
    // record of the field's text (code) and `name`.
    void Prepare(TField *field, const QString &code, const QString &name);
    // "保存": true when saved (the form then closes).
    bool Save();
    // "增加": an empty new record.
    void AddNew();

    TQZRctStr *Table() const { return m_table; }
    TQZDBVGrid *Grid(int i) const { return m_grids.value(i); }

protected:
    bool FormKeyDown(QKeyEvent *event) override;

private:
    QPointer<TField> m_field;
    TQZRctStr *m_table;
    TDataSource *m_source;
    QList<TQZDBVGrid *> m_grids;
};

// Opens the new-material form modally.
void ShowNewMaterial(TField *field, const QString &code, const QString &name);

} // namespace qz
