#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <stdexcept>

namespace qz {

// The document could not be written (a file that cannot be created, a full
// disk).
class EDocxError : public std::runtime_error {
public:
    explicit EDocxError(const QString &message) : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// A Word document (.docx) built in order from paragraphs and table rows:
// consecutive rows form one table with single borders, a paragraph ends it.
// Line breaks in a text become line breaks in the document; characters a
// document cannot hold (control characters) are left out.
//
//   TQzDocxWriter doc;
//   doc.AddParagraph(title);
//   doc.AddTableRow(captions);
//   for (...) doc.AddTableRow(cells);
//   doc.SaveToFile(path);
class TQzDocxWriter {
public:
    void AddParagraph(const QString &text);
    // A row of the current table (a new table when the last thing added was
    // a paragraph). A table has as many columns as its widest row; shorter
    // rows are padded with empty cells.
    void AddTableRow(const QStringList &cells);

    int TableCount() const { return m_tables; }

    // word/document.xml of the document.
    QByteArray DocumentXml() const;
    // The whole .docx file.
    QByteArray ToBytes() const;
    // Writes the file through a temporary file and a rename; raises
    // EDocxError when it cannot.
    void SaveToFile(const QString &fileName) const;

private:
    struct Block {
        bool table = false;
        QStringList paragraph;      // one text for a paragraph
        QList<QStringList> rows;    // a table's rows
    };
    QList<Block> m_blocks;
    int m_tables = 0;
};

} // namespace qz
