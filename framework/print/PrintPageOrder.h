#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace qz {

// What the print dialog asks for: which pages, how many copies, collated.
struct PrintRequest {
    enum class Range { All, Current, Pages };
    Range range = Range::All;
    int from = 0; // for Range::Pages
    int to = 0;
    int copies = 1;
    bool collate = true;
};

// The pages to print in order (numbers from 1): the range (all, the page
// shown, or from…to within the pages), each page repeated once per copy
// in a row when not collated, the whole range repeated per copy when
// collated. One copy always counts as collated.
QList<int> printPageOrder(const PrintRequest &request, int pageCount, int currentPage);

// Checks the two range edits: digits only, 1 <= from <= to <= pages.
// Gives the message to show, or nothing when the range is good.
std::optional<QString> checkPrintRange(const QString &from, const QString &to, int pageCount);

} // namespace qz
