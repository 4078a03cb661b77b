#pragma once

#include "platform/DataSetTypes.h"

#include <QtGlobal>
#include <atomic>

namespace qz {

// A restore called off by its 取消. It is no failure of the data: the set
// stays as it was, and what the restore made beside it is gone.
class RestoreCancelled : public EAbort {
};

// How far a restore has come, and whether it is to stop. The restore
// counts and looks for the stop on the thread it runs on; the window reads
// the counts and calls cancel() from its own.
class RestoreProgress {
public:
    virtual ~RestoreProgress() = default;

    // The rows brought in from the backup so far.
    qint64 rowsCopied() const { return m_rows; }
    // The operators whose passwords the backup kept as text and the
    // restore has hashed so far.
    qint64 operatorsConverted() const { return m_operators; }

    // Asks the restore to stop at its next step; nothing it made is kept.
    void cancel() { m_cancelled = true; }
    bool cancelled() const { return m_cancelled; }

    // For the restore: records a count, then stops it (throws
    // RestoreCancelled) when it has been called off.
    void setRowsCopied(qint64 rows);
    void setOperatorsConverted(qint64 operators);
    // Throws RestoreCancelled when the restore has been called off.
    void stopWhenCancelled() const;

protected:
    // Called on the restore's thread after every count recorded.
    virtual void counted() {}

private:
    std::atomic<qint64> m_rows{0};
    std::atomic<qint64> m_operators{0};
    std::atomic<bool> m_cancelled{false};
};

} // namespace qz
