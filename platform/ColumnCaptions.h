#pragma once

#include <QString>

namespace qz {

// The captions the windows give the columns, so that a message naming a
// field names it as the window shows it (客户名称), never by its column
// name (CName, or PostgreSQL's folded cname).

// Adds captions from a text of lines "Column caption" (any table) or
// "table.Column caption" (that table only, before the former); blank
// lines and lines starting with "#" are skipped. Names in any case.
void registerColumnCaptions(const QString &text);
// The caption of a table's column: the table's own, else the column's,
// else the column as the program spells it (spelledIdentifier).
QString columnCaption(const QString &table, const QString &column);
// A field a message is about: a column name (a plain identifier) becomes
// its caption, any other text (a caption already) stays as it is.
QString shownFieldName(const QString &field);

} // namespace qz
