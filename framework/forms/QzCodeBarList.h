#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace qz {

class TQzMemTable;

// The label list of the bar-code form without its window: the memory table
// tblitemcode (itemcode, itemname, saleprice, remark) and the two
// generators. Every operation checks its input before it appends, so a
// refused request leaves the list as it was; the refusal's text comes back
// for the window to show.
class CodeBarList {
public:
    static constexpr int CodeLength = 18;

    CodeBarList();
    ~CodeBarList();

    TQzMemTable &table() { return *m_table; }

    // Defines the four fields on a closed table and opens it.
    static void defineTable(TQzMemTable &table);

    // Serial codes: the start read as an exact decimal number, plus 0 .. count-1,
    // each written without leading zeros or trailing fraction zeros ("0099" x 3:
    // 99, 100, 101). Empty when the start is not a number or a code would not
    // fit the code field; `why` then says so.
    static QStringList serialCodes(const QString &start, int count, QString *why = nullptr);

    // 生成 of the fixed group: `count` records of code, name and price. An
    // empty code appends nothing and is no error. False with `why` when the
    // price is not an amount.
    bool addFixed(const QString &code, int count, const QString &name, const QString &price, QString *why = nullptr);
    // 生成 of the serial group. An empty start appends nothing and is no error.
    bool addSerial(const QString &start, int count, QString *why = nullptr);

    void clear();
    // Writes the list in the memory table's CSV form (data only).
    bool save(const QString &fileName, QString *why = nullptr);
    // Reads a list into a fresh table first; only a file that reads whole
    // and is a label list replaces the records.
    bool load(const QString &fileName, QString *why = nullptr);

private:
    std::unique_ptr<TQzMemTable> m_table;
};

} // namespace qz
