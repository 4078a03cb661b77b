#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace qz {

class Database;
class SqlQuery;

// Document numbers: a two-letter prefix (GJ, GT, XS, XT, PD, DB, JC, WX,
// KX, TW ...), the computer's date as yymmdd (not the document's date) and
// a serial of the day, three digits and more past 999 (GJ2401051000 follows
// GJ240105999), so a number never runs into the next day's. The serial
// continues the largest of the day in the head table over all shops;
// numbers whose tail is not all digits (typed by hand) are not counted.
//
// Each head table keeps a unique key on BillNo and an index on
// (SUBSTR(BillNo, 1, 8), LENGTH(BillNo), BillNo), which the day's lookup
// reads backwards.
class DocumentNumbers {
public:
    explicit DocumentNumbers(Database &db);
    ~DocumentNumbers();

    // The number the next document of this prefix gets on `day`.
    QString NextStockDocNo(const QString &prefix, const QString &headTable, const QDate &day);

    // Inside the caller's open transaction: draws the next number and calls
    // insertHead(number), which writes the head with "INSERT ... ON CONFLICT
    // DO NOTHING" and returns whether it wrote a row. When the number was
    // taken (another counter saved it first, or a typed number the day's
    // lookup does not count), the next free number is tried; nothing is
    // rolled back, so the work before stays. Returns the number written.
    QString insertWithNewNumber(const QString &prefix, const QString &headTable, const QDate &day,
                                const std::function<bool(const QString &number)> &insertHead);

    // The number made of prefix, day and serial.
    static QString compose(const QString &prefix, const QDate &day, qlonglong serial);

private:
    qlonglong largestSerial(const QString &prefix, const QString &headTable, const QDate &day);
    Database &m_db;
    std::map<QString, std::unique_ptr<SqlQuery>> m_queries; // per head table
};

} // namespace qz
