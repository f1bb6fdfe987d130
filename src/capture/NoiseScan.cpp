#include "NoiseScan.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif


double StrongestTargetRange(const double motionDb[kRadarGateCount], const NoiseScanThresholds& thresholds) {
    // Gate by gate, a gate wins when it is above its threshold and stronger than every gate
    // before it: the winner is the first gate holding the largest dB among the gates above their
    // thresholds, provided that dB is above 0. Found in two passes without a chain of dependent
    // comparisons, which the per-frame cost of a day's load notices.
    double candidate[kRadarGateCount];
    for (int k = 0; k < kRadarGateCount; ++k)
        candidate[k] = motionDb[k] > thresholds.trigger[k] ? motionDb[k] : 0.0;
    double best = 0.0;
#if defined(__SSE2__)
    __m128d lanes = _mm_setzero_pd();
    for (int k = 0; k < kRadarGateCount; k += 2)
        lanes = _mm_max_pd(lanes, _mm_loadu_pd(candidate + k));
    best = std::max(_mm_cvtsd_f64(lanes), _mm_cvtsd_f64(_mm_unpackhi_pd(lanes, lanes)));
    if (!(best > 0.0))
        return 0.0;
    // The first gate holding it, from a mask: the winner's place is a guess for a branch.
    const __m128d wanted = _mm_set1_pd(best);
    unsigned mask = 0;
    for (int k = 0; k < kRadarGateCount; k += 2)
        mask |= unsigned(_mm_movemask_pd(_mm_cmpeq_pd(_mm_loadu_pd(candidate + k), wanted))) << k;
    const int gate = __builtin_ctz(mask);
#else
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

bool CNoiseScan::Resize(int sliceLength) {
    if (sliceLength < 0)
        sliceLength = 0;
    if (sliceLength == m_length && (m_data || sliceLength == 0))
        return true;
    m_data.reset();
    m_length = 0;
    m_staged = 0;
    m_frameCount.store(0, std::memory_order_release);
    if (sliceLength == 0)
        return true;
    // Nothing is read before it is written (see the header), so the memory is not cleared; its
    // pages are only touched as frames arrive. Aligned to a cache line for the block writes.
    const size_t bytes = (size_t(sliceLength) * kSeriesCount * sizeof(double) + 63) / 64 * 64;
    m_data.reset(static_cast<double*>(std::aligned_alloc(64, bytes)));
    if (!m_data)
        return false;
    m_length = sliceLength;
    m_alignedSeries = (size_t(sliceLength) * sizeof(double)) % 64 == 0;
    return true;
}

void CNoiseScan::BeginFile() {
    // No reader looks at or above the count, so resetting it is all a new file needs: the old
    // values there read as zeros and are overwritten frame by frame.
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_staged = 0;
    m_frameCount.store(0, std::memory_order_release);
}

bool CNoiseScan::AddReport(const RadarReport& report) {
    if (Full())
        return false;
    const int j = m_staged;
    for (int k = 0; k < kRadarGateCount; ++k) {
        m_stage[k][j] = report.motionDb[k];
        m_stage[kRadarGateCount + k][j] = report.motionlessDb[k];
    }
    m_stage[2 * kRadarGateCount][j] = StrongestTargetRange(report.motionDb, m_thresholds);
    ++m_staged;
    if (m_publishEachFrame || m_staged == kStageFrames)
        Flush();
    return true;
}

void CNoiseScan::Flush() {
    if (m_staged == 0)
        return;
    const int first = m_frameCount.load(std::memory_order_relaxed);
#if defined(__SSE2__)
    // A whole aligned block is one cache line per array: streamed past the cache, the line need
    // not be read first, which halves the memory traffic of a load.
    if (m_staged == kStageFrames && first % kStageFrames == 0 && m_alignedSeries) {
        for (int s = 0; s < kSeriesCount; ++s) {
            double* line = Series(s) + first;
            for (int j = 0; j < kStageFrames; j += 2)
                _mm_stream_pd(line + j, _mm_loadu_pd(m_stage[s] + j));
        }
        _mm_sfence();  // streamed stores are not ordered with the publishing store otherwise
    } else
#endif
    {
        for (int s = 0; s < kSeriesCount; ++s)
            std::memcpy(Series(s) + first, m_stage[s], size_t(m_staged) * sizeof(double));
    }
    // Stored before published: a reader that sees the new count finds the frames complete.
    m_frameCount.store(first + m_staged, std::memory_order_release);
    m_staged = 0;
}

bool CNoiseScan::OnRadarReport(const RadarReport& report) {
    AddReport(report);
    return !Full();
}
