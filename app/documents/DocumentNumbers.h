#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <map>
#include <memory>

namespace qz {

class Database;
class PgRows;
class SqlQuery;
class Transaction;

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

    // Writes the head under the number unless the number is taken (an
    // INSERT ... ON CONFLICT DO NOTHING); true when it wrote it.
    using WriteHead = std::function<bool(const QString &number)>;

    // Inside the caller's unit of work: draws the next number and has
    // writeHead write the head under it. Counters draw the numbers of one
    // prefix and day one after the other: the series stays locked until the
    // unit ends, so no other counter draws the same number meanwhile. When
    // the number is taken still (a typed one the day's lookup does not
    // count), the next free number is tried, a bounded number of times; the
    // work before stays and the unit goes on. Returns the number written.
    QString insertWithNewNumber(Transaction &tx, const QString &prefix, const QString &headTable, const QDate &day,
                                const WriteHead &writeHead);

    // Inside the caller's unit of work: writeHead(number). False when the
    // number is stored already (in any letter case; nothing was written, the
    // unit goes on); a write skipped for any other key, and any failure,
    // is thrown.
    bool tryInsert(Transaction &tx, const QString &headTable, const QString &number, const WriteHead &writeHead);

    // The number made of prefix, day and serial.
    static QString compose(const QString &prefix, const QDate &day, qlonglong serial);

private:
    // The day's largest serial; from `firstRows` where the day's first
    // numbers were read already (see serialsQuery).
    qlonglong largestSerial(const QString &prefix, const QString &headTable, const QDate &day,
                            const PgRows *firstRows = nullptr);
    // The day's numbers, largest first; `limit` of them, or all.
    QString serialsQuery(const QString &headTable, const QString &dayHead, int limit) const;
    Database &m_db;
    std::map<QString, std::unique_ptr<SqlQuery>> m_queries; // per head table
};

} // namespace qz
