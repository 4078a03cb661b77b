#include "platform/KeptBlocks.h"

#include <malloc.h>
#include <new>
#include <vector>

namespace qz {

namespace {

// Memory the process frees is kept for what it reads next instead of being
// handed back to the system at once: fresh memory costs a page fault per
// page, on a virtual machine more than filling it, and a counter reads the
// same lists and reports again and again. (A freed run of up to 64 MB is
// kept; larger blocks are still mapped apart and handed back.)
const bool g_freedMemoryKept = [] {
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    return true;
}();

// 1024 blocks of 32 KB.
constexpr size_t MaxKeptBlocks = 1024;

// Set when the thread's kept blocks are gone (a store freed later, while
// the thread ends, frees its blocks itself).
thread_local bool t_keptGone = false;

struct KeptBlocks {
    std::vector<void *> blocks;
    ~KeptBlocks()
    {
        for (void *b : blocks)
            ::operator delete(b);
        t_keptGone = true;
    }
};

thread_local KeptBlocks t_kept;

} // namespace

void *takeKeptBlock()
{
    if (!t_keptGone && !t_kept.blocks.empty()) {
        void *b = t_kept.blocks.back();
        t_kept.blocks.pop_back();
        return b;
    }
    return ::operator new(KeptBlockBytes);
}

void giveKeptBlock(void *block)
{
    if (!t_keptGone && t_kept.blocks.size() < MaxKeptBlocks) {
        t_kept.blocks.push_back(block);
        return;
    }
    ::operator delete(block);
}

} // namespace qz
