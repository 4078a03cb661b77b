#pragma once

#include "app/shell/widgets/ListWindow.h"
#include "app/shell/widgets/MasterWindowSupport.h"
#include "platform/MessageService.h"

#include <functional>
#include <initializer_list>

class QLayout;
class QPushButton;
class QTabWidget;
class QToolButton;

namespace qz {

class Database;
class TDataSource;
class TQZADOQuery;
class TQZDBEDIT;
class TQZDBGrid;
class Transaction;

// What a master list changes a code with (客户档案, 车辆档案, 供应商档案,
// 美容项目 ...): the code column of the current row, the dialog's title and
// caption, the question asked before changing a code already in use, and the
// rule that tells the use and renames the code everywhere in one unit.
struct CodeChange {
    QString keyField;
    QString dialogTitle;
    QString codeCaption;
    QString inUseQuestion;
    std::function<bool(Database &db, const QString &code)> inUse;
    std::function<void(Transaction &tx, Database &db, const QString &oldCode, const QString &newCode)> rename;
};

// The base of the master lists: one table's rows in the grid DBGrid1 over
// QryMain, edited in place on the first page of the tabs below the list, new
// rows through the module's entry dialog, and the tool panel's commands
// (增加 修改 保存 删除 查询 打印 导入数据, each asking its right of the
// window's caption) over the list.
class TMasterListWindow : public TListWindow {
    Q_OBJECT
public:
    TQZADOQuery *QryMain() const { return m_query; }
    TQZDBGrid *DBGrid1() const { return m_grid; }
    QTabWidget *tabs() const { return m_tabs; }

    // 增加: the entry dialog over the list, with the right 增加.
    void AddClick();
    // 修改: the edit page with the focus in its chosen box, with the right 修改.
    void EditClick();
    // 保存: posts the row being edited.
    virtual void SaveClick();
    // 删除: the current row, after the question, with the right 删除.
    void DeleteClick();
    // 查询: the rows the find dialog's condition selects, with the right 查询.
    virtual void QueryClick();
    // 打印: the window's report over the list.
    virtual void PrintClick();

protected:
    // The list of `table`; `findPage` is the find dialog's page 查询 opens.
    TMasterListWindow(const QString &table, const QString &findPage, QWidget *parent);

    enum class Command { Add, Edit, Save, Delete, Query, Print };
    enum class TitleClick { Sorts, DoesNothing };

    TDataSource *listSource() const { return m_source; }

    // DBGrid1 over the list in `parent`: a double click edits the row.
    TQZDBGrid *makeListGrid(QWidget *parent, const QList<GridColumnDef> &columns, TitleClick title = TitleClick::Sorts);
    // The tabs below the list in `parent`.
    QTabWidget *makeEditTabs(QWidget *parent);
    // A page `caption` of the tabs (the first is the edit page) laid out by
    // `fields` from the left; the layout is put in the page at once, so the
    // boxes added to it afterwards are the page's.
    QWidget *addEditPage(const QString &caption, QLayout *fields);
    // 更改 (ChangeCodeClick) at the top right of such a page, after its boxes.
    void addChangeButton(QWidget *page);
    // A 更改 button that runs ChangeCodeClick.
    QPushButton *makeChangeButton(QWidget *parent);
    // The box 修改 puts the focus in.
    void setEditFocus(TQZDBEDIT *edit) { m_editFocus = edit; }
    // The tool panel's buttons, in this order (F5 runs 查询 where there is one).
    void addCommandButtons(std::initializer_list<Command> commands);
    // 导入数据 into the table: importing writes new rows, so it asks the
    // right to add them.
    QToolButton *addImportButton();

    // The entry dialog for a new row over the list.
    virtual void openNewEntry() = 0;
    // 更改 on the edit page.
    virtual void ChangeCodeClick() {}
    // On the first show: every row (ordered by `orderBy` when given), or
    // none without the right 查询 when the list needs it.
    void readOnFirstShow() override;
    void setFirstList(bool needsQueryRight, const QString &orderBy = QString());
    // The list read again after a code was changed.
    virtual void rereadAfterCodeChange();

    // Changes the current row's code as `steps` say: the question when the
    // code is in use, the new code asked, the row being edited posted first,
    // the rename in one unit and the list read again. A `Refusal` of the rule
    // shows its text; any other failure shows `failureText` (the database's
    // own message when empty).
    template <class Refusal>
    void changeCurrentCode(const CodeChange &steps, const QString &failureText = QString())
    {
        try {
            runCodeChange(steps);
        } catch (const Refusal &e) {
            showMessage(QString(), e.message(), MsgKind::Information, MsgOk);
        } catch (const std::exception &e) {
            showCodeChangeFailure(e, failureText);
        }
    }

private:
    void runCodeChange(const CodeChange &steps);
    static void showCodeChangeFailure(const std::exception &e, const QString &failureText);

    QString m_table;
    QString m_findPage;
    TQZADOQuery *m_query;
    TDataSource *m_source;
    TQZDBGrid *m_grid = nullptr;
    QTabWidget *m_tabs = nullptr;
    TQZDBEDIT *m_editFocus = nullptr;
    bool m_firstListNeedsRight = false;
    QString m_firstListOrder;
};

} // namespace qz
