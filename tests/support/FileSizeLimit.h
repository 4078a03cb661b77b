#pragma once

// A place that takes no file past a size (a FAT stick's 4 GB, a limit of
// the account), without such a place: while a FileSizeLimit lives, no file
// of this process grows past the given size. The write that crosses it is
// cut there by the kernel and the next one fails with EFBIG, "File too
// large" (the SIGXFSZ the kernel sends with it is ignored meanwhile), which
// the program names as a file too large for its folder, not as a full disk
// (that is SmallDisk of StorageLimits.h). Only regular files are limited,
// so the test's output goes on.

#include <csignal>
#include <sys/resource.h>

namespace qz::test {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &m_previous);
        rlimit lowered = m_previous;
        lowered.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_previous);
        std::signal(SIGXFSZ, m_handler);
    }
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_previous{};
    void (*m_handler)(int) = SIG_DFL;
};

} // namespace qz::test
