/*
 * Puts storage limits on the running test program for as long as an object lives: each constructor
 * sets a limit or a right and the matching destructor puts back what it found. The means differ in
 * reach: an SQLite hook and a resource limit hold for the process, a mount for a folder, and
 * capability and secure bits for the calling thread. So the thread that creates one of the last
 * two must also destroy it. Where the system refuses, nothing is thrown; the reason is kept as
 * text, or the destructor finds nothing to undo.
 */
#include "tests/support/StorageLimits.h"

#include <QDir>
#include <QFile>

#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace qz::test {

namespace {

std::atomic<int> g_pageLimit{0};

int limitPages(sqlite3 *db, const char **, const struct sqlite3_api_routines *)
{
    // A database in memory takes no room on the disk.
    const char *file = sqlite3_db_filename(db, "main");
    if (!file || !*file)
        return SQLITE_OK;
    const QByteArray pragma = "PRAGMA max_page_count = " + QByteArray::number(g_pageLimit.load());
    // A file that is no database yet, or is not one at all, is left to the
    // opener to find out.
    sqlite3_exec(db, pragma.constData(), nullptr, nullptr, nullptr);
    // An error returned from here would make the opening itself fail.
    return SQLITE_OK;
}

using Entry = void (*)();

Entry limitEntry()
{
    // SQLite registers the hook as a function without parameters but calls it with the three of
    // limitPages, hence the cast.
    return reinterpret_cast<Entry>(&limitPages);
}

// The superuser's rights to write and to read past a file's mode.
constexpr unsigned OverridingModes = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

bool capabilities(__user_cap_data_struct (&data)[2], bool set)
{
    // Version 3 spreads the capabilities over two structs of 32 bits each, hence the array of two;
    // pid 0 means the calling thread.
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(set ? SYS_capset : SYS_capget, &head, data) == 0;
}

} // namespace

PageLimitOnNewConnections::PageLimitOnNewConnections(int pages)
{
    // The number comes before the hook, which may run as soon as it is registered.
    g_pageLimit = pages;
    sqlite3_auto_extension(limitEntry());
}

PageLimitOnNewConnections::~PageLimitOnNewConnections()
{
    sqlite3_cancel_auto_extension(limitEntry());
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit now{};
    ::getrlimit(RLIMIT_FSIZE, &now);
    // "No limit" is the largest unsigned value; it becomes -1 here and turns back unchanged in the
    // destructor.
    m_soft = qint64(now.rlim_cur);
    m_hard = qint64(now.rlim_max);
    // By default this signal ends the process, so it is ignored before the limit drops and
    // restored only after the limit is back.
    m_signal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = now;
    // Only the soft limit moves: without privileges a lowered hard limit could not be raised
    // again.
    limited.rlim_cur = rlim_t(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
}

FileSizeLimit::~FileSizeLimit()
{
    const rlimit back{rlim_t(m_soft), rlim_t(m_hard)};
    ::setrlimit(RLIMIT_FSIZE, &back);
    std::signal(SIGXFSZ, m_signal);
}

SmallDisk::SmallDisk(const QString &folder, qint64 bytes) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("qz-small-disk", QFile::encodeName(folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0)
        m_whyNot = QStringLiteral("cannot mount a small disk at %1: %2").arg(folder, QString::fromLocal8Bit(strerror(errno)));
}

SmallDisk::~SmallDisk()
{
    // Only a mount that succeeded is undone. MNT_DETACH takes it out of the tree even while files
    // on it are open.
    if (m_whyNot.isEmpty())
        ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
}

ProgramsBoundByModes::ProgramsBoundByModes()
{
    // For another account nothing needs changing, so whyNot() stays empty and m_previous stays -1,
    // which tells the destructor to leave the bits alone.
    if (::geteuid() != 0)
        return;
    // The superuser's programs get every right when they start; with this
    // bit they start with none (the thread's own rights stay).
    const int bits = ::prctl(PR_GET_SECUREBITS);
    if (bits < 0 || ::prctl(PR_SET_SECUREBITS, bits | SECBIT_NOROOT) != 0) {
        m_whyNot = QStringLiteral("the superuser's programs keep their rights here: %1")
                       .arg(QString::fromLocal8Bit(strerror(errno)));
        return;
    }
    m_previous = bits;
}

ProgramsBoundByModes::~ProgramsBoundByModes()
{
    if (m_previous >= 0)
        ::prctl(PR_SET_SECUREBITS, m_previous);
}

FileModesBind::FileModesBind()
{
    __user_cap_data_struct caps[2]{};
    if (!capabilities(caps, false))
        return;
    // Keeps only the bits in effect now, so the destructor never grants a right the thread lacked,
    // and a nested object drops and restores nothing.
    m_dropped = caps[0].effective & OverridingModes;
    if (!m_dropped)
        return;
    // The permitted set is left as it is; that is what allows the destructor to raise the bits
    // again.
    caps[0].effective &= ~OverridingModes;
    m_dropped = capabilities(caps, true) ? m_dropped : 0;
}

FileModesBind::~FileModesBind()
{
    if (!m_dropped)
        return;
    __user_cap_data_struct caps[2]{};
    if (capabilities(caps, false)) {
        caps[0].effective |= m_dropped;
        capabilities(caps, true);
    }
}

QString FileModesBind::whyModesDoNotBind(const QString &folder)
{
    const QString probe = QDir(folder).filePath(QStringLiteral("modes-bind-probe"));
    QFile made(probe);
    if (!made.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot make %1").arg(probe);
    made.close();
    // Whether the probe, given `mode`, still opens for `access` while bound.
    const auto opens = [&probe](QFile::Permissions mode, int access) {
        QFile::setPermissions(probe, mode);
        // Lives for this one attempt, so the rights are back before the next mode is set.
        FileModesBind bind;
        const int fd = ::open(QFile::encodeName(probe).constData(), access | O_CLOEXEC);
        if (fd >= 0)
            ::close(fd);
        return fd >= 0;
    };
    QString why;
    if (opens(QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther, O_WRONLY))
        why = QStringLiteral("this account writes files of mode 0444 (it may override file modes and cannot put "
                             "that aside)");
    else if (opens(QFile::WriteOwner, O_RDONLY))
        why = QStringLiteral("this account reads files of mode 0200 (it may override file modes and cannot put "
                             "that aside)");
    QFile::setPermissions(probe, QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(probe);
    return why;
}

} // namespace qz::test
