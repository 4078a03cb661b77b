#pragma once

#include "app/shell/FindCondition.h"
#include "platform/Money.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantHash>

namespace qz {

class Database;
class Transaction;

// A column that holds material codes.
struct CodeColumn {
    QString table;
    QString column;
};

// Every table that holds material codes, in the order the code change
// rewrites them: the master first, the stock, the journal, then the lines of
// every document kind (returns and packages included). A table the account
// set does not have (yet) is skipped, so a module that lands later only adds
// its line here. No work tables: they are results of one call.
const QList<CodeColumn> &materialCodeColumns();

// The material list's condition: the last query-dialog condition ("1" or
// empty = none) narrowed to a category subtree (root "00" or empty = none).
QueryCondition materialListCondition(const QueryCondition &find, const QString &categoryKey);

// The units the materials use, without repeats (the unit pick list of
// the line grids).
QStringList materialUnitCodes(Database &db);

// The rules of the material master tMaterial. Writers run in the caller's
// unit of work; refusals are MasterError with the message to show.
class MaterialMaster {
public:
    enum class EditMode { New = 1, Edit = 2 };

    explicit MaterialMaster(Database &db) : m_db(db) {}

    // CheckMaterialCode: an empty code ("此材料编号不能为空!") or a code
    // another material holds ("此材料编号已经存在请重新录入!"; in Edit mode
    // the row `id` itself does not count) is refused.
    void checkCode(const QString &code, EditMode mode, qint64 id = -1);

    // Adds a material (the editor without a caller's data set): the columns
    // by name, checked against tMaterial; the code is trimmed and checked;
    // PY, WB and WBH are computed from the name. Returns the new row's code.
    QString add(Transaction &tx, QVariantHash columns);
    // The input codes of a name as the three columns PY, WB, WBH.
    static QVariantHash inputCodeColumns(const QString &name);

    // Whether stock rows use the code (asked before a code change).
    bool usedInStock(const QString &code);
    // Document lines that use the code (asked before a delete).
    int linesUsing(const QString &code);

    // Changes a material code in every table of materialCodeColumns() in
    // one go. Refuses an empty code ("材料编号不能为空！"), a code another
    // material holds ("此编号材料已经存在，请重新录入！") and a code that stock
    // rows already carry ("此编号已有库存记录，请重新录入！").
    void changeCode(Transaction &tx, const QString &oldCode, const QString &newCode);

    // The batch price change of the material list: the sales price of the
    // current shop's stock rows of the materials the condition selects
    // becomes factor x (sales price | cost price), computed exactly and
    // rounded half to even at four places. The factor text is checked first
    // ("请输入调价系数！"). Returns the rows changed.
    enum class PriceBasis { None, Price, CostPrice };
    int changePrices(Transaction &tx, const QString &shopNo, PriceBasis basis, const QString &factorText,
                     const QueryCondition &materials);

private:
    Database &m_db;
};

} // namespace qz
