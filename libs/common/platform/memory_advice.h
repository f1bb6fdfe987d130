#pragma once
// Hints to the operating system about large blocks of memory.
#include <atomic>
#include <cstddef>

// Asks for the block (page-aligned, size a multiple of 2 MiB) to be backed by large pages where
// the system offers them: a block of hundreds of megabytes then costs a few hundred page faults
// instead of tens of thousands the first time it is written. A hint only; nothing changes where
// it is not supported.
void AdviseHugePages(void* block, size_t bytes);

// Makes the system back the whole block with memory now, without writing to it (its contents stay
// whatever they are), so that later writes take no page faults. May run on one thread while
// others write the block. Ends early, between large pages, once *stop (may be null) is set. False
// where the system cannot do it; nothing has changed then.
bool PrefaultPages(void* block, size_t bytes, const std::atomic<bool>* stop = nullptr);
