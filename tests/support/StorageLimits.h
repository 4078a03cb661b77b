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
// a place that takes no file that large (a FAT stick's 4 GB, a limit of the
// account), however much room its disk has.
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

// A disk of `bytes` at `folder` (made when missing, empty: what lay there
// is hidden meanwhile) while this lives: what it has no room for fails with
// ENOSPC, "No space left on device", as on a full disk. It takes the right
// to mount a file system; whyNot() says why there is none (for a skip).
class SmallDisk {
public:
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    QString whyNot() const { return m_whyNot; }

private:
    QString m_folder;
    QString m_whyNot;
};

// Programs the calling thread starts while this lives run as any account
// does, also when the test runs as the superuser: a file or folder whose
// mode forbids them refuses them. The thread itself keeps its rights.
// whyNot() says why they cannot be bound so (for a skip).
class ProgramsBoundByModes {
public:
    ProgramsBoundByModes();
    ~ProgramsBoundByModes();
    ProgramsBoundByModes(const ProgramsBoundByModes &) = delete;
    ProgramsBoundByModes &operator=(const ProgramsBoundByModes &) = delete;
    QString whyNot() const { return m_whyNot; }

private:
    int m_previous = -1;
    QString m_whyNot;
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
