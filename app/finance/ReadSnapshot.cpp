/*
 * Holds a transaction open around a group of reads and rolls it back at the end.
 */
#include "app/finance/ReadSnapshot.h"

namespace qz {

ReadSnapshot::ReadSnapshot(Database &db) : m_tx(db)
{
    // PostgreSQL accepts the isolation level only before the transaction's first query.
    if (db.engine() == Engine::PostgreSQL)
        db.exec(QStringLiteral("SET TRANSACTION ISOLATION LEVEL REPEATABLE READ, READ ONLY"));
}

ReadSnapshot::~ReadSnapshot()
{
    // An exception leaving a destructor would end the program.
    try {
        if (m_tx.isOpen())
            m_tx.rollback();
    } catch (...) {
    }
}

} // namespace qz
