#pragma once

// The rules of the selection dialog that need no window: the condition its
// search rows make, the search-field menu's columns, what the chosen row
// copies into the asking field, and the material look-ups of its companion
// dialogs (name picker, new material). Values are bound; the tables and
// columns a condition names are checked against the schema.

#include <QList>
#include <QString>
#include <QVariantList>
#include <optional>

namespace qz {

class Database;
class TDataSet;
class TField;
class TQZRctStr;
struct TQZSysControl;

// One search row of the dialog's condition page.
struct SelectConditionRow {
    QString FieldName;
    QString TableName;
    QString OperateChar; // 等于, 不等于, 大于, 小于, 小于等于, 大于等于, 前几位字符为, 后几位字符为, 包含于
    QString FieldValue;
    QString FieldType; // Datetime, Varchar, Char, Boolean or another type word
};

// A condition with its ? placeholders and the values they take.
struct SelectCondition {
    QString text;
    QVariantList values;
};

// The condition of the rows that have a value, joined by " and ". A table or
// column the schema does not have, or an unknown operator word, raises
// EDatabaseError with the message to show.
SelectCondition BuildSelectCondition(Database &db, const QList<SelectConditionRow> &rows);

// The rows a look-up of structure `code` may fetch: the settings' limit when
// they list the code, else no limit (-1).
int SelectTopRows(const TQZSysControl &settings, const QString &code);

// How many columns the search-field menu has for `items` entries, and
// whether entry `index` (0-based) starts a new one: from the fifteenth entry
// on, every fifteenth starts a column.
bool SearchMenuBreaksAt(int index);
int SearchMenuColumns(int items);

// The input-code column the F6 modes search, and the tip shown for it;
// nothing for the standard mode.
struct ImeSearchField {
    QString field;
    QString tip;
};
std::optional<ImeSearchField> ImeSearchFieldFor(int imeMode);

// "确定": `target` (in a data set the caller may edit) takes the value of the
// same-named field of the chosen row of `rows`, its text handler runs; for
// "BWorker" the row's Name follows the same way; for a grid and "BStock"
// StockIndex is copied too where both sides have it.
void CopySelectedValue(TDataSet *rows, TField *target, const QString &code, bool fromGrid);

// "加入[+]": a record is appended to the target's data set unless it is
// being edited; the field takes the row's value (text handler), then
// Location and Costprice (with their handlers) and StockIndex (without)
// where both sides have them. False when the row has no such field.
bool AddSelectedRecord(TDataSet *rows, TField *target);

// A material found by name.
struct MaterialMatch {
    QString code, name, model;
};
// The materials (at most 200) whose name contains `name`, and when
// `useModel` with a model given, of that model too.
QList<MaterialMatch> FindMaterialsByName(Database &db, const QString &name, const QString &model, bool useModel);

// The values of a new material before it is saved: ItemCode trimmed,
// PartsCode and Model in capitals, an empty ItemCode from PartsCode, and
// LevelCode the part of ItemCode after its first blank (at most 30
// characters) or ItemCode.
void PrepareNewMaterial(TDataSet *material);

// Saves a new material in one unit of work: its name row in tMaterialName
// (input codes from `codes`: PY, WBH, WB) and the record through the
// structure (the row of its ItemCode). False with the translated error in
// `errorText`; nothing is written then.
struct InputCodesOf {
    QString py, wbh, wb;
};
bool SaveNewMaterial(TQZRctStr *material, const InputCodesOf &codes, QString *errorText);

} // namespace qz
