#include "memory_advice.h"

#include <algorithm>

#if defined(__linux__)
#include <sys/mman.h>
#endif

void AdviseHugePages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    madvise(block, bytes, MADV_HUGEPAGE);
#else
    (void)block;
    (void)bytes;
#endif
}

bool PrefaultPages(void* block, size_t bytes, const std::atomic<bool>* stop) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // One large page at a time: the process's memory map stays locked for each call, and
    // whatever maps memory meanwhile (a thread's stack, a large allocation) waits for it.
    constexpr size_t kStep = 2u << 20;
    auto* bytesAt = static_cast<char*>(block);
    for (size_t done = 0; done < bytes; done += kStep) {
        if (stop != nullptr && stop->load(std::memory_order_relaxed))
            return true;
        if (madvise(bytesAt + done, std::min(kStep, bytes - done), MADV_POPULATE_WRITE) != 0)
            return false;
    }
    return true;
#else
    (void)block;
    (void)bytes;
    (void)stop;
    return false;
#endif
}
