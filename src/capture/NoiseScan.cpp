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

// StrongestTargetRange of eight frames, motionDb[gate][frame].
void StagedRanges(const double motionDb[][8], const NoiseScanThresholds& thresholds, double range[8]) {
    // StrongestTargetRange across eight frames at once, gate by gate: a gate takes a frame over
    // when it is above its threshold and above every nearer gate's dB, so the winner is again the
    // first gate holding the largest dB above its threshold, and a frame no gate takes has 0.0.
#if QUENTA_VECTOR_SSE2
    // Four pairs of frames side by side, so that the gates' dependent steps of one pair overlap
    // with those of the others.
    __m128d best[4], gate[4];
    for (int p = 0; p < 4; ++p)
        best[p] = gate[p] = _mm_setzero_pd();
    for (int g = 0; g < kRadarGateCount; ++g) {
        const __m128d trigger = _mm_set1_pd(thresholds.trigger[g]), index = _mm_set1_pd(double(g));
        // Unrolled, so that the pairs stay in registers instead of going through memory each gate.
#pragma GCC unroll 4
        for (int p = 0; p < 4; ++p) {
            const __m128d db = _mm_load_pd(motionDb[g] + 2 * p);
            const __m128d candidate = _mm_and_pd(_mm_cmpgt_pd(db, trigger), db);
            const __m128d taken = _mm_cmpgt_pd(candidate, best[p]);
            best[p] = _mm_max_pd(candidate, best[p]);
            gate[p] = _mm_or_pd(_mm_and_pd(taken, index), _mm_andnot_pd(taken, gate[p]));
        }
    }
    const __m128d resolution = _mm_set1_pd(thresholds.rangeResolution);
    for (int p = 0; p < 4; ++p) {
        const __m128d found = _mm_cmpgt_pd(best[p], _mm_setzero_pd());
        _mm_store_pd(range + 2 * p, _mm_and_pd(found, _mm_mul_pd(gate[p], resolution)));
    }
#else
    for (int j = 0; j < 8; ++j) {
        double frame[kRadarGateCount];
        for (int g = 0; g < kRadarGateCount; ++g)
            frame[g] = motionDb[g][j];
        range[j] = StrongestTargetRange(frame, thresholds);
    }
#endif
}

constexpr size_t kHugePage = 2 << 20;
constexpr size_t kLargeArrays = 16 * kHugePage;
}  // namespace

CNoiseScan::~CNoiseScan() { JoinPrefault(); }

void CNoiseScan::JoinPrefault() {
    // Only arrays about to be freed are still being committed: what is left of them is not worth
    // waiting for.
    m_endPrefault.store(true, std::memory_order_relaxed);
    for (std::thread& thread : m_prefault)
        if (thread.joinable())
            thread.join();
}

bool CNoiseScan::Resize(int sliceLength) {
    if (sliceLength < 0)
        sliceLength = 0;
    if (sliceLength == m_length && (m_data || sliceLength == 0))
        return true;
    JoinPrefault();
    // Readers drawing from the arrays hold the lock: they see either the old arrays or the new.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_fileGeneration.fetch_add(1, std::memory_order_relaxed);
    m_data.reset();
    m_length = 0;
    m_main.accepted = m_main.stored = 0;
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
        // The system clears every page it commits, which for a day's slice takes a few tens of
        // milliseconds on one core: the block is committed in parts side by side, by as many
        // threads as it takes to be done before a load usually starts (a load started earlier
        // waits for the steps under way when it creates its threads).
        const size_t threads = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, kPrefaultThreads);
        const size_t part = (bytes / threads + kHugePage - 1) / kHugePage * kHugePage;
        m_endPrefault.store(false, std::memory_order_relaxed);
        m_prefaultCreated.store(false, std::memory_order_relaxed);
        for (size_t i = 0; i < threads && i * part < bytes; ++i) {
            char* block = reinterpret_cast<char*>(m_data.get()) + i * part;
            const size_t length = std::min(part, bytes - i * part);
            try {
                m_prefault[i] = std::thread([this, block, length] {
                    // Creating a thread maps its stack, which waits for every commit step under
                    // way: none begins before the last thread is created.
                    m_prefaultCreated.wait(false, std::memory_order_acquire);
                    PrefaultPages(block, length, &m_endPrefault);
                });
            } catch (const std::system_error&) {
            }
        }
        m_prefaultCreated.store(true, std::memory_order_release);
        m_prefaultCreated.notify_all();
    }
    m_length = sliceLength;
    m_alignedSeries = (size_t(sliceLength) * sizeof(double)) % 64 == 0;
    return true;
}

void CNoiseScan::BeginFile() {
    // No reader looks at or above the count, so resetting it is all a new file needs: the old
    // values there read as zeros and are overwritten frame by frame.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_main.accepted = m_main.stored = 0;
    m_frameCount.store(0, std::memory_order_release);
    m_fileGeneration.fetch_add(1, std::memory_order_relaxed);
}

void CNoiseScan::SetPublishEachFrame(bool on) {
    if (on == m_publishEachFrame)
        return;
    Flush();
    m_publishEachFrame = on;
    if (!on)
        RestageLine();
}

void CNoiseScan::RestageLine() {
    // So that the line goes out whole once the rest of its frames are staged.
    const int lineStart = m_main.stored - m_main.stored % kStageFrames;
    for (int s = 0; s < kSeriesCount; ++s)
        for (int frame = lineStart; frame < m_main.stored; ++frame)
            m_main.values[s][frame - lineStart] = Series(s)[frame];
}

bool CNoiseScan::AddReport(const RadarReport& report) {
    if (Full())
        return false;
    if (!m_publishEachFrame) {
        Stage(m_main, report);
        if (m_main.accepted % kPublishFrames == 0)
            Publish();
        return true;
    }
    const int frame = m_main.accepted++;
    for (int g = 0; g < kRadarGateCount; ++g) {
        Series(g)[frame] = report.motionDb[g];
        Series(kRadarGateCount + g)[frame] = report.motionlessDb[g];
    }
    Series(kRangeSeries)[frame] = StrongestTargetRange(report.motionDb, m_thresholds);
    m_main.stored = m_main.accepted;
    Publish();
    return true;
}

void CNoiseScan::Stage(StagedFrames& frames, const RadarReport& report) {
    const int slot = frames.accepted++ % kStageFrames;
    for (int g = 0; g < kRadarGateCount; ++g) {
        frames.values[g][slot] = report.motionDb[g];
        frames.values[kRadarGateCount + g][slot] = report.motionlessDb[g];
    }
    if (slot == kStageFrames - 1)
        StoreStaged(frames);
}

void CNoiseScan::Flush() {
    if (m_main.stored != m_main.accepted)
        StoreStaged(m_main);
    if (m_frameCount.load(std::memory_order_relaxed) != m_main.stored)
        Publish();
}

void CNoiseScan::StoreStaged(StagedFrames& frames) {
    const int lineStart = frames.accepted - 1 - (frames.accepted - 1) % kStageFrames;
    StagedRanges(frames.values, m_thresholds, frames.values[kRangeSeries]);
#if QUENTA_VECTOR_SSE2
    // A whole aligned line per series: streamed past the cache, the line need not be read
    // first, which halves the memory traffic of a load.
    if (m_alignedSeries && frames.stored == lineStart && frames.accepted - lineStart == kStageFrames) {
        for (int s = 0; s < kSeriesCount; ++s) {
            double* line = Series(s) + lineStart;
            for (int j = 0; j < kStageFrames; j += 2)
                _mm_stream_pd(line + j, _mm_load_pd(frames.values[s] + j));
        }
        frames.stored = frames.accepted;
        return;
    }
#endif
    // Only frames not stored yet: a published frame is never written again, and the frames
    // before a part writer's first belong to the writer.
    const int from = frames.stored - lineStart;
    for (int s = 0; s < kSeriesCount; ++s)
        std::memcpy(Series(s) + frames.stored, frames.values[s] + from,
                    size_t(frames.accepted - frames.stored) * sizeof(double));
    frames.stored = frames.accepted;
}

CNoiseScan::CPartWriter::CPartWriter(CNoiseScan& scan, int first) : m_scan(scan), m_first(first) {
    m_staged.accepted = m_staged.stored = first;
}

bool CNoiseScan::CPartWriter::Full() const { return m_staged.accepted >= m_scan.m_length; }

bool CNoiseScan::CPartWriter::OnRadarReport(const RadarReport& report) {
    if (Full())
        return false;
    m_scan.Stage(m_staged, report);
    return !Full();
}

CNoiseScan::StoredPart CNoiseScan::CPartWriter::Finish() {
    if (m_staged.stored != m_staged.accepted)
        m_scan.StoreStaged(m_staged);
#if QUENTA_VECTOR_SSE2
    _mm_sfence();  // the streamed stores reach memory before the writer takes the frames over
#endif
    return {m_first, m_staged.accepted - m_first, Full()};
}

void CNoiseScan::TakePart(const StoredPart& part) {
    Flush();
    if (part.first != m_main.stored) {
        for (int s = 0; s < kSeriesCount; ++s)
            std::memmove(Series(s) + m_main.stored, Series(s) + part.first, size_t(part.frames) * sizeof(double));
    }
    m_main.accepted = m_main.stored = m_main.stored + part.frames;
    if (!m_publishEachFrame)
        RestageLine();
    Publish();
}

void CNoiseScan::Publish() {
#if QUENTA_VECTOR_SSE2
    _mm_sfence();  // streamed stores are not ordered with the publishing store otherwise
#endif
    // Stored before published: a reader that sees the new count finds the frames complete.
    m_frameCount.store(m_main.stored, std::memory_order_release);
}

bool CNoiseScan::OnRadarReport(const RadarReport& report) {
    AddReport(report);
    return !Full();
}
