#pragma once

// The grid printer's rich-text export: a document in code page 936 with
// real table rows, a page break every RowsPerPage rows and per span page,
// each page starting with the column titles again.

#include "framework/print/GridPrint.h"

namespace qz {

class TDataSet;

// What goes above and below the list when head or foot panels are set:
// their lines replace GridHeadExpr / GridFootExpr.
struct GridRtfInput {
    GridPrintSettings settings;
    QList<GridPrintColumn> columns;
    TDataSet *data = nullptr;
    QStringList fontFamilies; // the screen's fonts (empty: the installed ones)
};

// The document's bytes; the data set is walked from its first record and
// left on its first record.
QByteArray gridRtf(const GridRtfInput &input);
// Text in the document: GBK bytes, RTF's special characters escaped,
// characters outside GBK as \uN?.
QByteArray rtfText(const QString &text);
// Writes the document through a temporary file; false with the error text.
bool writeGridRtf(const GridRtfInput &input, const QString &fileName, QString *error);

} // namespace qz
