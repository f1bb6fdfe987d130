#include "NoiseScan.h"

#include <cstring>

double StrongestTargetRange(const double motionDb[kRadarGateCount], const NoiseScanThresholds& thresholds) {
    double best = 0.0;
    double range = 0.0;
    for (int k = 0; k < kRadarGateCount; ++k) {
        if (motionDb[k] > thresholds.trigger[k] && motionDb[k] > best) {
            best = motionDb[k];
            range = k * thresholds.rangeResolution;
        }
    }
    return range;
}

bool CNoiseScan::Resize(int sliceLength) {
    if (sliceLength < 0)
        sliceLength = 0;
    if (sliceLength == m_length && (m_data || sliceLength == 0))
        return true;
    m_data.reset();
    m_length = 0;
    m_written = 0;
    m_frameCount.store(0, std::memory_order_release);
    if (sliceLength == 0)
        return true;
    // calloc: the zeros come from fresh pages, nothing is written before a frame arrives.
    m_data.reset(static_cast<double*>(std::calloc(size_t(sliceLength) * kSeriesCount, sizeof(double))));
    if (!m_data)
        return false;
    m_length = sliceLength;
    return true;
}

void CNoiseScan::BeginFile() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    m_frameCount.store(0, std::memory_order_release);
    if (m_written > 0) {
        for (int s = 0; s < kSeriesCount; ++s)
            std::memset(Series(s), 0, size_t(m_written) * sizeof(double));
    }
    m_written = 0;
}

bool CNoiseScan::AddReport(const RadarReport& report) {
    const int i = m_frameCount.load(std::memory_order_relaxed);
    if (i >= m_length)
        return false;
    for (int k = 0; k < kRadarGateCount; ++k) {
        Series(k)[i] = report.motionDb[k];
        Series(kRadarGateCount + k)[i] = report.motionlessDb[k];
    }
    Series(2 * kRadarGateCount)[i] = StrongestTargetRange(report.motionDb, m_thresholds);
    if (i + 1 > m_written)
        m_written = i + 1;
    m_frameCount.store(i + 1, std::memory_order_release);
    return true;
}

bool CNoiseScan::OnRadarReport(const RadarReport& report) {
    AddReport(report);
    return !Full();
}
