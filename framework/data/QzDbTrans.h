#pragma once

// The exporters that write a data set's records to a file: delimited text,
// an HTML table and a dBase table. The text and HTML exporters follow a
// list of columns (field, title, visible) in order, as a grid shows them;
// the dBase exporter copies every field. Each file is written through a
// temporary file and a rename, so a failed export leaves no half file, and
// the data set stands on the record that was current before.

#include <QChar>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>
#include <stdexcept>

namespace qz {

class TDataSet;

// One column of an export: the field it shows, its title and whether the
// grid shows it.
struct TQZExportColumn {
    QString fieldName;
    QString title;
    bool visible = true;
};

// A failed export, in the words shown to the user.
class TQZDBToTextError : public std::runtime_error {
public:
    explicit TQZDBToTextError(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
    QString message() const { return m_text; }

private:
    QString m_text;
};

inline constexpr char16_t NoGridText[] = u"网格参数不存在";
inline constexpr char16_t DatasetNotActiveText[] = u"Dataset is not active";

// Quote, the value with every Quote doubled, Quote.
QString QuoteValue(const QString &value, QChar quote);
// Every value quoted, joined with the delimiter; an empty list gives "".
QString JoinQuotedValues(const QStringList &values, QChar delimiter, QChar quote);
// Removes the extension of the file-name part (from its last "." on); a
// dot in a folder name is not an extension.
void CutFileExt(QString &fileName);
// CutFileExt, then "." and ext.
void SetFileExt(QString &fileName, const QString &ext);

// Delimited text: one line per record (CRLF), every value quoted with '"',
// no header line, UTF-8. A name without extension gets ".txt". Large-object
// columns write their size in bytes and their data into a side file with
// the extension "mem" (written only when it holds any byte).
class TQZDatasetToText {
public:
    QChar Delimiter = QLatin1Char('\t');
    // Returns the name actually written (with ".txt" when it had none).
    QString SaveToFile(TDataSet *dataSet, const QList<TQZExportColumn> &columns, const QString &fileName) const;
};

// An HTML page holding one table: a header row of titles and a row per
// record. Header and Footer replace the standard head and tail when not
// empty. Texts are escaped; the page is UTF-8.
class TQZDataSetToHTML {
public:
    QStringList Header;
    QStringList Footer;
    // Called for every header (row 1) and data cell (rows 2, 3, ...) with
    // the written column number from 1; may change the attributes put into
    // the cell's opening tag and the cell's (escaped) text.
    std::function<void(int cellRow, int cellColumn, const QString &fieldName, QString &customAttrs,
                       QString &cellData)>
        OnFormatCell;
    // The locale whose currency format money cells take.
    QLocale Locale;

    void SaveToFile(TDataSet *dataSet, const QList<TQZExportColumn> &columns, const QString &fileName) const;
};

// A dBase table with every field of the data set: texts in GBK (with a
// ".cpg" file saying so), field names cut to 10 bytes and made unique.
// Binary large objects have no dBase column and are left out.
class TQZDataSetToDBF {
public:
    TDataSet *DataSet = nullptr;
    void SaveToFile(const QString &fileName) const;
};

// The dBase field names for the given names: GBK, at most 10 bytes (no
// character split), unique without regard to ASCII case.
QStringList DbfFieldNames(const QStringList &names);

} // namespace qz
