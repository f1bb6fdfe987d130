#include "NoiseScan.h"

#include <algorithm>
#include <cstring>
#include <system_error>

#include "VectorCode.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

#include "memory_advice.h"


NoiseScanThresholds MakeNoiseScanThresholds(const double triggerDb[kRadarGateCount], double rangeResolution) {
    NoiseScanThresholds thresholds;
    for (int g = 0; g < kRadarGateCount; ++g)
        thresholds.trigger[g] = triggerDb[g] + kThresholdToleranceDb;
    thresholds.rangeResolution = rangeResolution;
    return thresholds;
}

double StrongestTargetRange(const double motionDb[kRadarGateCount], const NoiseScanThresholds& thresholds) {
    // Gate by gate, a gate wins when it is above its threshold and stronger than every gate
    // before it: the winner is the first gate holding the largest dB among the gates above their
    // thresholds, provided that dB is above 0. Found without a chain of dependent comparisons,
    // which the per-frame cost of a day's load notices.
#if QUENTA_VECTOR_SSE2
    // The candidates stay in registers: stored as single values and loaded back in pairs they
    // would stall on every load.
    constexpr int kPairs = kRadarGateCount / 2;
    __m128d candidate[kPairs];
    for (int p = 0; p < kPairs; ++p) {
        const __m128d db = _mm_loadu_pd(motionDb + 2 * p);
        candidate[p] = _mm_and_pd(_mm_cmpgt_pd(db, _mm_loadu_pd(thresholds.trigger + 2 * p)), db);
    }
    __m128d lanes = _mm_setzero_pd();
    for (int p = 0; p < kPairs; ++p)
        lanes = _mm_max_pd(lanes, candidate[p]);
    const double best = std::max(_mm_cvtsd_f64(lanes), _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes)));
    if (!(best > 0.0))
        return 0.0;
    // The first gate holding it, from a mask: the winner's place is a guess for a branch.
    const __m128d wanted = _mm_set1_pd(best);
    unsigned mask = 0;
    for (int p = 0; p < kPairs; ++p)
        mask |= unsigned(_mm_movemask_pd(_mm_cmpeq_pd(candidate[p], wanted))) << (2 * p);
    const int gate = __builtin_ctz(mask);
#else
    double candidate[kRadarGateCount];
    for (int k = 0; k < kRadarGateCount; ++k)
        candidate[k] = motionDb[k] > thresholds.trigger[k] ? motionDb[k] : 0.0;
    double best = 0.0;
    for (int k = 0; k < kRadarGateCount; ++k)
        best = candidate[k] > best ? candidate[k] : best;
    if (!(best > 0.0))
        return 0.0;
    int gate = 0;
    while (candidate[gate] != best)
        ++gate;
#endif
    return gate * thresholds.rangeResolution;
}

namespace {
constexpr size_t kHugePage = 2 << 20;
constexpr size_t kLargeArrays = 16 * kHugePage;
}  // namespace

CNoiseScan::~CNoiseScan() {
    Drain();
    JoinPrefault();
}

void CNoiseScan::JoinPrefault() {
    if (m_prefault.joinable())
        m_prefault.join();
}

bool CNoiseScan::Resize(int sliceLength) {
    if (sliceLength < 0)
        sliceLength = 0;
    if (sliceLength == m_length && (m_data || sliceLength == 0))
        return true;
    Drain();
    JoinPrefault();
    // Readers drawing from the arrays hold the lock: they see either the old arrays or the new.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fileGeneration.fetch_add(1, std::memory_order_relaxed);
    m_data.reset();
    m_length = 0;
    m_accepted = 0;
    m_frameCount.store(0, std::memory_order_release);
    if (sliceLength == 0)
        return true;
    // Nothing is read before it is written (see the header), so the memory is not cleared.
    // Aligned to a cache line for the block writes; arrays of many megabytes (a day's slice is
    // 160 MB) ask for large pages and are committed at once (below), so that a first load does
    // not spend its time in tens of thousands of page faults.
    const size_t needed = size_t(sliceLength) * kSeriesCount * sizeof(double);
    const size_t align = needed >= kLargeArrays ? kHugePage : 64;
    const size_t bytes = (needed + align - 1) / align * align;
    m_data.reset(static_cast<double*>(std::aligned_alloc(align, bytes)));
    if (!m_data)
        return false;
    if (align == kHugePage) {
        AdviseHugePages(m_data.get(), bytes);
        // The system commits the pages without writing them, so the writer may store frames
        // meanwhile; a system that cannot leaves the writer's stores to fault them in.
        try {
            m_prefault = std::thread([block = m_data.get(), bytes] { PrefaultPages(block, bytes); });
        } catch (const std::system_error&) {
        }
    }
    m_length = sliceLength;
    m_alignedSeries = (size_t(sliceLength) * sizeof(double)) % 64 == 0;
    return true;
}

void CNoiseScan::BeginFile() {
    // No reader looks at or above the count, so resetting it is all a new file needs: the old
    // values there read as zeros and are overwritten frame by frame.
    Drain();
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_accepted = 0;
    m_frameCount.store(0, std::memory_order_release);
    m_fileGeneration.fetch_add(1, std::memory_order_relaxed);
}

void CNoiseScan::SetPublishEachFrame(bool on) {
    Drain();
    m_publishEachFrame = on;
}

bool CNoiseScan::AddReport(const RadarReport& report) {
    if (Full())
        return false;
    if (!m_blocks) {
        m_blocks.reset(static_cast<double*>(
            std::aligned_alloc(64, size_t(kBlocks) * kBlockFrames * kRowValues * sizeof(double))));
        if (!m_blocks) {
            double row[kRowValues];
            std::memcpy(row, report.motionDb, sizeof(report.motionDb));
            std::memcpy(row + kRadarGateCount, report.motionlessDb, sizeof(report.motionlessDb));
            StoreRows(row, 1, m_accepted++);
            return true;
        }
    }
    double* row = BlockRows(m_fillBlock) + size_t(m_filled) * kRowValues;
    std::memcpy(row, report.motionDb, sizeof(report.motionDb));
    std::memcpy(row + kRadarGateCount, report.motionlessDb, sizeof(report.motionlessDb));
    ++m_filled;
    ++m_accepted;
    if (m_publishEachFrame || m_filled == kBlockFrames)
        HandOff();
    return true;
}

void CNoiseScan::Flush() { Drain(); }

void CNoiseScan::StoreRows(const double* rows, int count, int first) {
    for (int done = 0; done < count;) {
        const int frame = first + done;
        // Up to the next whole cache line of every array.
        const int n = std::min(kStageFrames - frame % kStageFrames, count - done);
        double stage[kSeriesCount][kStageFrames];
        for (int j = 0; j < n; ++j) {
            const double* row = rows + size_t(done + j) * kRowValues;
            for (int k = 0; k < kRowValues; ++k)
                stage[k][j] = row[k];
            stage[kRowValues][j] = StrongestTargetRange(row, m_thresholds);
        }
#if QUENTA_VECTOR_SSE2
        // A whole aligned block is one cache line per array: streamed past the cache, the line
        // need not be read first, which halves the memory traffic of a load.
        if (n == kStageFrames && m_alignedSeries) {
            for (int s = 0; s < kSeriesCount; ++s) {
                double* line = Series(s) + frame;
                for (int j = 0; j < kStageFrames; j += 2)
                    _mm_stream_pd(line + j, _mm_loadu_pd(stage[s] + j));
            }
        } else
#endif
        {
            for (int s = 0; s < kSeriesCount; ++s)
                std::memcpy(Series(s) + frame, stage[s], size_t(n) * sizeof(double));
        }
        done += n;
    }
#if QUENTA_VECTOR_SSE2
    _mm_sfence();  // streamed stores are not ordered with the publishing store otherwise
#endif
    // Stored before published: a reader that sees the new count finds the frames complete.
    m_frameCount.store(first + count, std::memory_order_release);
}

namespace {

// Until done(value): a short spin first, since the other side usually answers within
// microseconds, then a sleep on the value.
template <class Done>
int Await(std::atomic<int>& value, int spins, Done done) {
    int now = value.load(std::memory_order_acquire);
    for (int spin = 0; !done(now) && spin < spins; ++spin) {
#if QUENTA_VECTOR_SSE2
        _mm_pause();
#endif
        now = value.load(std::memory_order_acquire);
    }
    while (!done(now)) {
        value.wait(now, std::memory_order_acquire);
        now = value.load(std::memory_order_acquire);
    }
    return now;
}

}  // namespace

void CNoiseScan::HandOff() {
    if (m_filled == 0)
        return;
    const int first = m_accepted - m_filled;
    if (!m_publishEachFrame && !m_helper.joinable()) {
        try {
            m_helper = std::thread([this] { HelperLoop(); });
        } catch (const std::system_error&) {
            // Without a helper the writer stores the blocks itself.
        }
    }
    if (!m_helper.joinable()) {
        StoreRows(BlockRows(m_fillBlock), m_filled, first);
        m_filled = 0;
        return;
    }
    BlockState& state = m_blockState[m_fillBlock];
    state.first = first;
    state.frames.store(m_filled, std::memory_order_release);
    state.frames.notify_one();
    m_fillBlock = (m_fillBlock + 1) % kBlocks;
    m_filled = 0;
    Await(m_blockState[m_fillBlock].frames, 256, [](int frames) { return frames == 0; });
}

void CNoiseScan::HelperLoop() {
    for (int block = 0;; block = (block + 1) % kBlocks) {
        BlockState& state = m_blockState[block];
        const int frames = Await(state.frames, 8192, [](int value) { return value != 0; });
        if (frames > 0)
            StoreRows(BlockRows(block), frames, state.first);
        state.frames.store(0, std::memory_order_release);
        state.frames.notify_one();
        if (frames < 0)
            return;
    }
}

void CNoiseScan::Drain() {
    if (!m_helper.joinable()) {
        if (m_filled > 0)
            StoreRows(BlockRows(m_fillBlock), m_filled, m_accepted - m_filled);
        m_filled = 0;
        return;
    }
    HandOff();
    BlockState& end = m_blockState[m_fillBlock];  // free: HandOff waited for it
    end.frames.store(-1, std::memory_order_release);
    end.frames.notify_one();
    m_helper.join();
    m_fillBlock = 0;
    m_filled = 0;
}

bool CNoiseScan::OnRadarReport(const RadarReport& report) {
    AddReport(report);
    return !Full();
}
