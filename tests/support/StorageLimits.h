#pragma once

// Ways a test meets a full disk or a file it may not write, without a
// small file system of its own and also when it runs as the superuser.

#include <QString>

namespace qz::test {

// Every SQLite connection to a file opened while this lives may grow it
// to `pages` pages at the most (PRAGMA max_page_count; a file already
// larger may not grow at all): past that the engine refuses with its own
// "database or disk is full", as on a disk without room.
class PageLimitOnNewConnections {
public:
    explicit PageLimitOnNewConnections(int pages);
    ~PageLimitOnNewConnections();
    PageLimitOnNewConnections(const PageLimitOnNewConnections &) = delete;
    PageLimitOnNewConnections &operator=(const PageLimitOnNewConnections &) = delete;
};

// The process writes no file past `bytes` while this lives (a write there
// fails with EFBIG, "File too large", and no signal ends the process): as
// a disk that has no room left for it.
class FileSizeLimit {
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    qint64 m_soft = 0;
    qint64 m_hard = 0;
    void (*m_signal)(int) = nullptr;
};

// The calling thread writes and reads as any account does while this
// lives: a file or folder whose mode forbids writing or reading refuses it,
// also to the superuser (whose rights to override file modes are put aside
// meanwhile, and back after). Threads started meanwhile inherit it.
class FileModesBind {
public:
    FileModesBind();
    ~FileModesBind();
    FileModesBind(const FileModesBind &) = delete;
    FileModesBind &operator=(const FileModesBind &) = delete;
    // Empty when files of mode 0444 and 0200 are now refused to this thread
    // (writing and reading); why not (for a skip) otherwise.
    static QString whyModesDoNotBind(const QString &folder);

private:
    unsigned m_dropped = 0; // the capability bits put aside
};

} // namespace qz::test
