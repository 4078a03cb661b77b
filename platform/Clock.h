#pragma once

#include <QDate>
#include <QDateTime>

namespace qz {

// The one place the program asks for "today" and "now" when a date is
// business data: the business date shown, the date a card expires against,
// a new account set's date, the dates a query dialog starts with, the date a
// document number takes. It follows the computer's clock unless a test sets
// it, so nothing the tests check moves across midnight.
class Clock {
public:
    static QDateTime now();
    static QDate today() { return now().date(); }

    // Stops the clock at `fixed` (a local date-time) until reset().
    static void set(const QDateTime &fixed);
    static void reset();
    static bool isSet();
};

// Sets the clock for the life of a test scope, then gives the real one back.
class FixedClock {
public:
    explicit FixedClock(const QDateTime &fixed) { Clock::set(fixed); }
    explicit FixedClock(const QDate &day) : FixedClock(QDateTime(day, QTime(12, 0))) {}
    ~FixedClock() { Clock::reset(); }
    FixedClock(const FixedClock &) = delete;
    FixedClock &operator=(const FixedClock &) = delete;
};

} // namespace qz
