#include "memory_advice.h"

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

bool PrefaultPages(void* block, size_t bytes) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    return madvise(block, bytes, MADV_POPULATE_WRITE) == 0;
#else
    (void)block;
    (void)bytes;
    return false;
#endif
}
