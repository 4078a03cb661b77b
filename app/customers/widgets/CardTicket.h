#pragma once

#include <QString>

#include <functional>

class QWidget;

namespace qz {

class ReportDocument;
class TDataSet;

// The tickets of the card dialogs, from the program's report folder.
class CardTicket {
public:
    explicit CardTicket(const QString &fileName) : m_fileName(fileName) {}
    QString path() const;
    // Whether the template is there (打印小票 and 报表设计 wait for it).
    bool available() const;
    // Prints the template over the data set without preview; false when
    // it does not load or prepares no page.
    bool print(TDataSet *master) const;
    // Opens the designer on the template; a save writes the file.
    void design(QWidget *owner) const;

    // Where a prepared ticket goes (tests write a PDF); the default prints
    // on the default printer.
    using Output = std::function<bool(const ReportDocument &)>;
    static void setOutput(Output out);

private:
    QString m_fileName;
};

} // namespace qz
