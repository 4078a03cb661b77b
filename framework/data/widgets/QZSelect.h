#pragma once

// "请选择资料": picks a row of a look-up list described by a bill structure
// — optional search conditions first, then a result grid with an
// incremental search — and puts the chosen row's value into the field that
// asked. Reached from the ellipsis button of a grid or data edit whose data
// set is a bill structure (ShowSelect) and from flat edits of the select
// kind (SelectFieldValue). The rules live in framework/data/QzSelectRules.h.

#include "framework/data/widgets/Base.h"
#include "framework/data/widgets/QzDBGrid.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>

class QLineEdit;
class QMenu;
class QStackedWidget;
class QWidget;

namespace qz {

class TDataSource;
class TField;
class TQZADOQuery;
class TQZBitBtn;
class TQZCustomDBGrid;
class TQZDBEDIT;
class TQZDBGrid;
class TQZCustomDBVGrid;
class TQZDBVGrid;
class TQZLabel;
class TQZPanel;
class TQZRctStr;

class TFrmSelect : public TFrmBase {
    Q_OBJECT
public:
    enum PageState { ConditionPage = 1, FindPage = 2 };

    // `field` is the asking field (null with a result field name); `grid`
    // the asking grid when a grid asked.
    TFrmSelect(TField *field, TQZCustomDBGrid *grid, const QString &code, const QString &resultField = QString(),
               QWidget *parent = nullptr);
    ~TFrmSelect() override;

    QString Code() const { return m_code; }
    int Page() const { return m_page; }
    TQZRctStr *MMTCondition() const { return m_conditions; }
    TQZADOQuery *TblSelect() const { return m_select; }
    TQZDBGrid *DBGrid() const { return m_grid; }
    TQZDBGrid *dbgCondition() const { return m_conditionGrid; }
    TQZDBVGrid *dbvgrid() const { return m_vgrid; }
    QLineEdit *EdtFind() const { return m_find; }
    TQZLabel *LblTip() const { return m_tip; }
    TQZPanel *PnlHot() const { return m_hot; }
    TQZBitBtn *BtnAdd() const { return m_btnAdd; }
    TQZBitBtn *BtnEdit() const { return m_btnEdit; }
    TQZBitBtn *BtnSave() const { return m_btnSave; }
    TQZBitBtn *BtnAddRct() const { return m_btnAddRct; }
    TQZBitBtn *BtnOk() const { return m_btnOk; }
    TQZBitBtn *BtnPre() const { return m_btnPre; }
    TQZBitBtn *BtnNext() const { return m_btnNext; }
    QString SearchField() const { return m_searchField; }
    // The captions of the search-field menu, and its number of columns.
    QStringList SearchItems() const { return m_searchItems; }
    int SearchMenuColumnCount() const;
    QMenu *SearchMenu() const { return m_searchMenu; }
    // The value chosen for SelectFieldValue.
    QVariant ResultValue() const { return m_result; }

    // The settings file's geometry for this code ("选择窗口" + code).
    void RestoreGeometry();
    void SaveWindow();

    // What showing does: the structure's conditions, then the first page.
    void Prepare();
    // "下一步>>[F12]": the condition, the result query, its columns and menu.
    void FindStep();
    // "<<上一步[F12]".
    void PriorStep();
    // A search-field menu item by its caption.
    void ChooseSearchField(const QString &caption);
    // F6: the next input-code mode and its column.
    void SwitchImeMode();
    // Each change of the search edit.
    void SearchTextChanged(const QString &text);
    // "确定[Enter]" and "加入[+]".
    void OkClick();
    void AddRctClick();

    // The companion windows the buttons open, installed by the module that
    // builds them: "增加" (new material) and the quantity dialog.
    static std::function<void(TField *, const QString &, const QString &)> &newMaterialHook();

protected:
    bool FormKeyDown(QKeyEvent *event) override;
    void DoShowing() override;

private:
    void buildSearchMenu();
    void sortBy(const QString &field);
    // The search field's texts in the list's order, made on the first
    // keystroke after the list or its order changed.
    const QStringList &searchTexts();
    void conditionValueButton();
    TField *callerField() const { return m_field; }

    QPointer<TField> m_field;
    QPointer<TQZCustomDBGrid> m_callerGrid;
    QString m_code;
    QString m_resultField;
    QVariant m_result;
    QString m_searchField;
    int m_page = ConditionPage;
    bool m_prepared = false;
    QStringList m_searchItems;
    QStringList m_searchFields;
    QStringList m_searchTexts;
    QString m_searchTextsField;
    bool m_searchTextsValid = false;

    TQZRctStr *m_conditions;
    TQZADOQuery *m_select;
    TDataSource *m_conditionSource;
    TDataSource *m_selectSource;
    QStackedWidget *m_pages;
    TQZBitBtn *m_btnAdd, *m_btnEdit, *m_btnClose, *m_btnSave;
    TQZLabel *m_tip;
    QLineEdit *m_find;
    TQZBitBtn *m_btnFields;
    TQZDBGrid *m_grid;
    TQZDBVGrid *m_vgrid;
    TQZPanel *m_hot;
    TQZBitBtn *m_btnAddRct, *m_btnOk, *m_btnPre;
    TQZDBGrid *m_conditionGrid;
    TQZBitBtn *m_btnNext;
    QMenu *m_searchMenu;
    QWidget *m_searchMenuBody = nullptr;
};

// The ellipsis button of a grid or data edit: acts only when the control's
// data set is a bill structure (a plain data set is left alone). The
// field's section gives the kind: none → "请先设置数据浏览结构!!"; "BPYWB"
// → the input-code name look-up; "BGetDate" → the date picker; any other
// kind is a structure code whose selection dialog opens.
void ShowSelect(TQZCustomDBGrid *grid);
void ShowSelect(TQZDBEDIT *edit);
void ShowSelect(TQZCustomDBVGrid *grid);
// The value of `fieldName` in the row picked from the look-up of structure
// `code`; nothing when the dialog was not closed with a choice.
std::optional<QVariant> SelectFieldValue(const QString &fieldName, const QString &code);

// The material name picker: an empty name clears the field; one match puts
// its code into the field, several open "请选择品种", none clears the field
// and opens the new-material form with the name (its hook). The text
// handler runs on each change.
void SelectMaterialByName(const QString &name, const QString &model, TField *field);

} // namespace qz
