/*
 * Stores and announces each count before looking for a cancel, so counted() still sees the last
 * count when RestoreCancelled follows.
 */
#include "app/shell/RestoreProgress.h"

namespace qz {

void RestoreProgress::setRowsCopied(qint64 rows)
{
    m_rows = rows;
    counted();
    stopWhenCancelled();
}

void RestoreProgress::setOperatorsConverted(qint64 operators)
{
    m_operators = operators;
    counted();
    stopWhenCancelled();
}

void RestoreProgress::stopWhenCancelled() const
{
    if (m_cancelled)
        throw RestoreCancelled();
}

} // namespace qz
