#pragma once

#include "platform/Database.h"

namespace qz {

// Several reads that must agree with each other (one statement built of
// many sums): they run in one transaction that is never committed. On
// PostgreSQL it is a read-only snapshot (REPEATABLE READ); on SQLite the
// transaction keeps writers of other counters out until the reads are done.
class ReadSnapshot {
public:
    explicit ReadSnapshot(Database &db);
    ~ReadSnapshot();
    ReadSnapshot(const ReadSnapshot &) = delete;
    ReadSnapshot &operator=(const ReadSnapshot &) = delete;

private:
    Transaction m_tx;
};

} // namespace qz
