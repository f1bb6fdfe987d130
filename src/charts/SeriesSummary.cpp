/*
 * Answers minimum and maximum queries over long sample spans without reading every sample. Extend
 * condenses complete blocks of kBaseBlock samples into level 0 and pairs of entries into each
 * level above; SpanMinMax combines those entries with the raw samples at the span's ends, and
 * Prefetch visits the same memory beforehand. All levels share one store, which Plan allocates and
 * moves. Summarised blocks are not read again by Extend, so samples changed in place need a Reset
 * first.
 */
#include "SeriesSummary.h"

#include <algorithm>
#include <new>

#include "VectorCode.h"
#include "memory_advice.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

// count must be at least 1, as p[0] seeds both results.
void SeriesMinMax(const double* p, int count, double& outMin, double& outMax)
{
    // Two lanes wide on SSE2 with independent accumulators: the part blocks of every column read
    // here are the bulk of a long window's drawing.
    int j = 0;
#if QUENTA_VECTOR_SSE2
    if (count >= 8) {
        __m128d mn0 = _mm_set1_pd(p[0]), mn1 = mn0, mx0 = mn0, mx1 = mn0;
        // A count of 11 takes two rounds here, and the last loop handles samples 8 to 10.
        for (; j + 4 <= count; j += 4) {
            const __m128d a = _mm_loadu_pd(p + j), b = _mm_loadu_pd(p + j + 2);
            // Operand order matters: these instructions return the second operand when either is
            // NaN, so a NaN sample leaves the accumulator alone, just as the comparisons in the
            // last loop do. A NaN in p[0] stays in the result.
            mn0 = _mm_min_pd(a, mn0);
            mx0 = _mm_max_pd(a, mx0);
            mn1 = _mm_min_pd(b, mn1);
            mx1 = _mm_max_pd(b, mx1);
        }
        const __m128d mn = _mm_min_pd(mn0, mn1), mx = _mm_max_pd(mx0, mx1);
        outMin = std::min(_mm_cvtsd_f64(mn), _mm_cvtsd_f64(_mm_unpackhi_pd(mn, mn)));
        outMax = std::max(_mm_cvtsd_f64(mx), _mm_cvtsd_f64(_mm_unpackhi_pd(mx, mx)));
    } else
#endif
    {
        outMin = outMax = p[0];
        j = 1;
    }
    for (; j < count; ++j) {
        outMin = p[j] < outMin ? p[j] : outMin;
        outMax = p[j] > outMax ? p[j] : outMax;
    }
}

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
// Stores from this size on are laid on large pages; smaller ones would mostly waste the page.
constexpr size_t kLargeStore = kLargePage / 2;
}  // namespace

void CSeriesSummary::Reset()
{
    m_levels.clear();
    m_store.reset();
    m_storeBytes = 0;
}

// Lays out the levels for a capacity in blocks and carries the existing entries over. The capacity
// must not be less than the present one, or the old levels would not fit; Extend sees to that.
void CSeriesSummary::Plan(size_t blocks)
{
    std::vector<Level> levels;
    size_t entries = 0;
    // Capacities halve down to 1: five blocks give levels of 5, 2 and 1 entries at offsets 0, 5
    // and 7. Zero blocks give one empty level and no store.
    for (size_t capacity = blocks;; capacity /= 2) {
        levels.push_back({entries, 0, capacity});
        entries += capacity;
        if (capacity < 2) break;
    }
    const size_t needed = entries * sizeof(Extremes);
    const size_t align = needed >= kLargeStore ? kLargePage : 64;
    // aligned_alloc wants a multiple of the alignment; a need of 1.5 MiB becomes one page of 2
    // MiB.
    const size_t bytes = (needed + align - 1) / align * align;
    std::unique_ptr<Extremes[], FreeStore> store;
    if (bytes > 0) {
        store.reset(static_cast<Extremes*>(std::aligned_alloc(align, bytes)));
        // Thrown before any member changes, so the old summary stays usable.
        if (!store) throw std::bad_alloc();
    }
    // Advised before the copy below first touches the memory, as pages are assigned at first
    // touch.
    if (align == kLargePage) AdviseHugePages(store.get(), bytes);
    for (size_t k = 0; k < m_levels.size(); ++k) {
        levels[k].size = m_levels[k].size;
        std::copy_n(LevelEntries(k), m_levels[k].size, store.get() + levels[k].offset);
    }
    m_levels = std::move(levels);
    m_store = std::move(store);
    m_storeBytes = bytes;
}

void CSeriesSummary::Extend(const double* series, int count)
{
    // An incomplete last block is left out; SpanMinMax reads its samples from the series.
    const size_t blocks = size_t(std::max(count, 0) / kBaseBlock);
    // Even an empty plan has a level 0, which the lines below index.
    if (m_levels.empty()) Plan(0);
    if (blocks <= m_levels[0].size) return;
    // A growing series (a capture going on) is planned for twice the blocks it has, so that it
    // moves its store a few times only.
    if (blocks > m_levels[0].capacity) Plan(std::max(blocks, 2 * m_levels[0].capacity));
    // Taken after Plan, which may have moved the store.
    Extremes* base = m_store.get() + m_levels[0].offset;
    for (size_t b = m_levels[0].size; b < blocks; ++b)
        SeriesMinMax(series + b * kBaseBlock, kBaseBlock, base[b].min, base[b].max);
    m_levels[0].size = blocks;
    // Each level above holds the pairs of the one below that are complete.
    for (size_t k = 1; k < m_levels.size(); ++k) {
        const Extremes* below = LevelEntries(k - 1);
        Extremes* level = m_store.get() + m_levels[k].offset;
        // Levels are filled from below because each size derives from the one just updated. Five
        // blocks give two entries, then one; the odd block waits for its partner.
        const size_t size = m_levels[k - 1].size / 2;
        for (size_t b = m_levels[k].size; b < size; ++b)
            level[b] = {std::min(below[2 * b].min, below[2 * b + 1].min),
                        std::max(below[2 * b].max, below[2 * b + 1].max)};
        m_levels[k].size = size;
    }
}

// first and last are both inclusive, with 0 <= first <= last inside the series.
void CSeriesSummary::SpanMinMax(const double* series, int first, int last, double& outMin, double& outMax) const
{
    // Whole blocks from firstBlock to endBlock (exclusive) come from the levels, the rest from the series.
    const int coveredBlocks = m_levels.empty() ? 0 : int(m_levels[0].size);
    // The start is rounded up and the end down to whole blocks: with B for kBaseBlock, samples B +
    // 1 to 4B - 1 give blocks 2 and 3, provided they are summarised.
    const int firstBlock = (first + kBaseBlock - 1) / kBaseBlock;
    const int endBlock = std::min((last + 1) / kBaseBlock, coveredBlocks);
    if (firstBlock >= endBlock) {
        SeriesMinMax(series + first, last - first + 1, outMin, outMax);
        return;
    }
    double mn = series[first], mx = mn;
    const auto take = [&](double lo, double hi) {
        mn = lo < mn ? lo : mn;
        mx = hi > mx ? hi : mx;
    };
    double lo = 0, hi = 0;
    if (first < firstBlock * kBaseBlock) {
        SeriesMinMax(series + first, firstBlock * kBaseBlock - first, lo, hi);
        take(lo, hi);
    }
    // Besides a partial block, this tail holds any samples added since the last Extend.
    if (endBlock * kBaseBlock <= last) {
        SeriesMinMax(series + endBlock * kBaseBlock, last + 1 - endBlock * kBaseBlock, lo, hi);
        take(lo, hi);
    }
    size_t a = size_t(firstBlock), b = size_t(endBlock);
    // An odd a is the right half of a pair whose left half lies outside the span, so it is taken
    // here; an odd b means the same for the last block. The rest moves up a level. Blocks 3 to 7
    // (a = 3, b = 8) need just entry 3 of level 0 and entry 1 of level 2.
    for (size_t k = 0; a < b; ++k, a /= 2, b /= 2) {
        const Extremes* level = LevelEntries(k);
        if (a & 1) {
            take(level[a].min, level[a].max);
            ++a;
        }
        if (b & 1) {
            --b;
            take(level[b].min, level[b].max);
        }
    }
    outMin = mn;
    outMax = mx;
}

namespace {
inline void PrefetchLine(const void* p)
{
#if defined(__GNUC__) || defined(__clang__)
    // Requests a read with no need to stay cached; being a hint, it cannot alter results.
    __builtin_prefetch(p, 0, 0);
#elif QUENTA_VECTOR_SSE2
    _mm_prefetch(static_cast<const char*>(p), _MM_HINT_NTA);
#else
    (void)p;
#endif
}

// Every cache line of count samples from p.
void PrefetchSamples(const double* p, int count)
{
    constexpr int kLineSamples = 64 / sizeof(double);
    const char* from = reinterpret_cast<const char*>(p);
    const char* to = reinterpret_cast<const char*>(p + count - 1);
    for (; from <= to; from += kLineSamples * sizeof(double)) PrefetchLine(from);
    // p may start in mid-line, so the stride can miss the last line: three samples from byte 56 of
    // a line end in the next one.
    PrefetchLine(to);
}
}  // namespace

// Keep the block arithmetic in step with SpanMinMax, or the wrong lines are fetched.
void CSeriesSummary::Prefetch(const double* series, int first, int last) const
{
    // The same walk as SpanMinMax, touching nothing.
    const int coveredBlocks = m_levels.empty() ? 0 : int(m_levels[0].size);
    const int firstBlock = (first + kBaseBlock - 1) / kBaseBlock;
    const int endBlock = std::min((last + 1) / kBaseBlock, coveredBlocks);
    if (firstBlock >= endBlock) {
        PrefetchSamples(series + first, last - first + 1);
        return;
    }
    if (first < firstBlock * kBaseBlock) PrefetchSamples(series + first, firstBlock * kBaseBlock - first);
    if (endBlock * kBaseBlock <= last)
        PrefetchSamples(series + endBlock * kBaseBlock, last + 1 - endBlock * kBaseBlock);
    size_t a = size_t(firstBlock), b = size_t(endBlock);
    for (size_t k = 0; a < b; ++k, a /= 2, b /= 2) {
        const Extremes* level = LevelEntries(k);
        if (a & 1) PrefetchLine(&level[a++]);
        if (b & 1) PrefetchLine(&level[--b]);
    }
}

// The allocated size including rounding, 0 while there is no store; the level table is not
// counted.
size_t CSeriesSummary::Bytes() const { return m_storeBytes; }
