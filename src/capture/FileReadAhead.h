#pragma once
// Reads a file on a thread of its own, a few blocks ahead of the caller, so that the caller's work
// on one block runs while the next ones are read. The blocks come back in file order on the
// calling thread.
//
// Two costs decide whether this pays:
// - the hand-over: the side that runs out (no block read yet, no buffer free) spins briefly, then
//   sleeps until the other side is half a ring further, so a wake-up is paid per half ring and not
//   per block;
// - the caches: a buffer the caller has read is held in the caller's core; a read into it from
//   another core (far away on some machines) would wait for each line to be taken back. The
//   thread therefore reads into a buffer of its own and moves each block into the ring with
//   streaming stores, which leave no copy in any cache to take back.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>

class CFileReadAhead {
public:
    struct Block {
        const uint8_t* data = nullptr;
        size_t size = 0;  // 0: the end of the file, or a read error (see ReadError)
    };

    // Starts reading file from its current position, blockSize bytes per read (a multiple of 64)
    // into a ring of blockCount buffers (at least 2). The file stays the caller's and must stay
    // open until this object is destroyed; nothing else may use it meanwhile. Throws
    // std::system_error when no thread can be started.
    CFileReadAhead(std::FILE* file, size_t blockSize, size_t blockCount);
    // Ends the reading (after the read under way) and waits for the thread.
    ~CFileReadAhead();
    CFileReadAhead(const CFileReadAhead&) = delete;
    CFileReadAhead& operator=(const CFileReadAhead&) = delete;

    // The next block; the one returned before is given back, so its data must no longer be used.
    // After the end it keeps returning an empty block.
    Block Next();
    // Whether the file ended early because a read failed; valid once Next returned an empty block.
    bool ReadError() const { return m_readError; }

private:
    // One side's count of blocks (read, or given back), and the count at which the other side,
    // asleep, wants to be woken.
    struct alignas(64) Progress {
        std::atomic<uint32_t> count{0};
        std::atomic<uint32_t> wakeAt{0};
    };

    void Run();
    uint8_t* Slot(uint32_t index) const { return m_ring + size_t(index % m_blockCount) * m_blockSize; }

    std::FILE* const m_file;
    const size_t m_blockSize;
    const uint32_t m_blockCount;
    const uint32_t m_batch;                      // blocks a sleeping side waits for
    const std::unique_ptr<uint8_t[]> m_storage;  // the ring, then the thread's own buffer
    uint8_t* const m_ring;                       // in m_storage, on a 64-byte boundary
    uint8_t* const m_staging;
    const std::unique_ptr<size_t[]> m_sizes;
    bool m_readError = false;  // written before the empty block is published

    Progress m_read;      // the thread's
    Progress m_returned;  // the caller's
    std::atomic<bool> m_cancel{false};
    uint32_t m_taken = 0;  // the caller's: blocks handed out
    std::thread m_thread;
};
