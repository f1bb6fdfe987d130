#include "FileReadAhead.h"

#include <algorithm>
#include <cstring>

#include "VectorCode.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kSpins = 64;  // about a microsecond: a block in flight often arrives meanwhile

void Relax() {
#if QUENTA_VECTOR_SSE2
    _mm_pause();
#endif
}

// Counts wrap; a is at or past b while less than half the range lies between them.
bool Reached(uint32_t a, uint32_t b) {
    return static_cast<int32_t>(a - b) >= 0;
}

// Publishes a side's new count, and wakes the other side if it sleeps until this count (or always).
void Publish(std::atomic<uint32_t>& count, const std::atomic<uint32_t>& wakeAt, uint32_t value, bool always) {
    count.store(value, std::memory_order_seq_cst);
    if (always || Reached(value, wakeAt.load(std::memory_order_seq_cst))) count.notify_one();
}

// Returns once ready(count) holds for the other side's count. After a short spin it sleeps, asking
// to be woken when the count reaches wakeValue; the other side's count must get there (or the
// other side wake it regardless) once ready can hold.
template <class Ready>
void Await(const std::atomic<uint32_t>& count, std::atomic<uint32_t>& wakeAt, uint32_t wakeValue,
           Ready ready) {
    for (size_t spin = 0; spin < kSpins; ++spin) {
        if (ready(count.load(std::memory_order_acquire))) return;
        Relax();
    }
    wakeAt.store(wakeValue, std::memory_order_seq_cst);
    for (;;) {
        const uint32_t seen = count.load(std::memory_order_seq_cst);
        if (ready(seen)) return;
        count.wait(seen, std::memory_order_acquire);
    }
}

// dst and src on 16-byte boundaries.
void CopyPastCaches(uint8_t* dst, const uint8_t* src, size_t size) {
    size_t i = 0;
#if QUENTA_VECTOR_SSE2
    for (; i + 64 <= size; i += 64) {
        const __m128i* from = reinterpret_cast<const __m128i*>(src + i);
        __m128i* to = reinterpret_cast<__m128i*>(dst + i);
        _mm_stream_si128(to, _mm_load_si128(from));
        _mm_stream_si128(to + 1, _mm_load_si128(from + 1));
        _mm_stream_si128(to + 2, _mm_load_si128(from + 2));
        _mm_stream_si128(to + 3, _mm_load_si128(from + 3));
    }
    // Streaming stores are ordered by nothing else; the fence makes them visible before the count.
    _mm_sfence();
#endif
    std::memcpy(dst + i, src + i, size - i);
}

uint8_t* AlignedTo64(uint8_t* p) {
    return p + ((64 - reinterpret_cast<uintptr_t>(p) % 64) % 64);
}

}  // namespace

CFileReadAhead::CFileReadAhead(std::FILE* file, size_t blockSize, size_t blockCount)
    : m_file(file), m_blockSize(blockSize),
      m_blockCount(static_cast<uint32_t>(std::max<size_t>(blockCount, 2))),
      m_batch(std::max<uint32_t>(1, m_blockCount / 2)),
      m_storage(new uint8_t[(m_blockCount + 1) * m_blockSize + 64]), m_ring(AlignedTo64(m_storage.get())),
      m_staging(m_ring + m_blockCount * m_blockSize), m_sizes(new size_t[m_blockCount]),
      m_thread([this] { Run(); }) {}

CFileReadAhead::~CFileReadAhead() {
    m_cancel.store(true, std::memory_order_seq_cst);
    // Wakes the thread should it sleep; the count means nothing once cancelled.
    Publish(m_returned.count, m_returned.wakeAt, m_taken + m_blockCount, true);
    m_thread.join();
}

void CFileReadAhead::Run() {
    for (uint32_t n = 0;; ++n) {
        // Slot n is free once block n - blockCount has been given back.
        const uint32_t needed = n - m_blockCount + 1;
        Await(m_returned.count, m_returned.wakeAt, needed + m_batch - 1, [&](uint32_t returned) {
            return m_cancel.load(std::memory_order_relaxed) || Reached(returned, needed);
        });
        if (m_cancel.load(std::memory_order_relaxed)) return;
        const size_t got = std::fread(m_staging, 1, m_blockSize, m_file);
        CopyPastCaches(Slot(n), m_staging, got);
        m_sizes[n % m_blockCount] = got;
        if (got == 0) m_readError = std::ferror(m_file) != 0;
        Publish(m_read.count, m_read.wakeAt, n + 1, got == 0);
        if (got == 0) return;
    }
}

CFileReadAhead::Block CFileReadAhead::Next() {
    Publish(m_returned.count, m_returned.wakeAt, m_taken, false);
    Await(m_read.count, m_read.wakeAt, m_taken + m_batch, [&](uint32_t read) { return read != m_taken; });
    const size_t size = m_sizes[m_taken % m_blockCount];
    if (size == 0) return {};
    return {Slot(m_taken++), size};
}
