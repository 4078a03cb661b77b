#pragma once

// Reading back a .docx in tests: its zip entries, and the paragraphs and
// table rows of word/document.xml.

#include <QBuffer>
#include <QMap>
#include <QStringList>
#include <QXmlStreamReader>

#include "framework/data/QzZip.h"

namespace qz::test {


// The entries of a zip held in memory, by name.
inline QMap<QString, QByteArray> unzip(QByteArray bytes)
{
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    zip::ZipReader zip(&buffer);
    QMap<QString, QByteArray> out;
    for (bool more = zip.first(); more; more = zip.next()) {
        QByteArray data;
        zip.readCurrent(&data);
        out.insert(zip.currentName(), data);
    }
    return out;
}

// What a reader of document.xml sees: "P:" + text per paragraph outside
// tables, one "T:" line per table row with the cell texts joined by "|".
inline QStringList readBody(const QByteArray &xml)
{
    QStringList out;
    QXmlStreamReader r(xml);
    int tableDepth = 0;
    QStringList cells;
    QString text;
    while (!r.atEnd()) {
        r.readNext();
        const QStringView n = r.name();
        if (r.isStartElement()) {
            if (n == u"tbl")
                ++tableDepth;
            else if (n == u"tr")
                cells.clear();
            else if (n == u"p")
                text.clear();
            else if (n == u"t")
                text += r.readElementText();
            else if (n == u"br")
                text += QLatin1Char('\n');
            else if (n == u"tab")
                text += QLatin1Char('\t');
        } else if (r.isEndElement()) {
            if (n == u"tbl")
                --tableDepth;
            else if (n == u"tr")
                out << QStringLiteral("T:") + cells.join(QLatin1Char('|'));
            else if (n == u"p") {
                if (tableDepth)
                    cells << text;
                else
                    out << QStringLiteral("P:") + text;
            }
        }
    }
    if (r.hasError())
        out << QStringLiteral("ERROR:") + r.errorString();
    return out;
}


} // namespace qz::test
