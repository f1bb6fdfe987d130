#include "FrameSeriesSummary.h"

#include <algorithm>
#include <limits>

#include "NoiseScan.h"

namespace {
constexpr int kSeries = CNoiseScan::kSeriesCount;

const double* SeriesData(const CNoiseScan& scan, int series) {
    if (series < kRadarGateCount) return scan.Motion(series);
    if (series < 2 * kRadarGateCount) return scan.Motionless(series - kRadarGateCount);
    return scan.Range();
}
}  // namespace

void CMinMaxPyramid::Update() {
    const auto lock = m_scan.ReadLock();
    const int frames = m_scan.FrameCount();
    const double* data = m_scan.SliceLength() > 0 ? m_scan.Motion(0) : nullptr;
    if (data != m_data || m_scan.SliceLength() != m_length || frames < m_frames) {
        m_data = data;
        m_length = m_scan.SliceLength();
        m_frames = 0;
        Rebuild();
    }
    if (frames > m_frames) {
        const int from = m_frames;
        m_frames = frames;
        Extend(from);
    }
}

void CMinMaxPyramid::Rebuild() {
    m_levels.clear();
    for (int shift = kBaseShift; m_length > 0 && (int64_t(1) << shift) < int64_t(m_length) * 2; ++shift) {
        Level level;
        level.shift = shift;
        level.blocks = int((int64_t(m_length) + (int64_t(1) << shift) - 1) >> shift);
        level.min.assign(size_t(level.blocks) * kSeries, 0.0f);
        level.max.assign(size_t(level.blocks) * kSeries, 0.0f);
        m_levels.push_back(std::move(level));
    }
}

// Recomputes every block that holds a frame from `from` on, level by level.
void CMinMaxPyramid::Extend(int from) {
    for (size_t l = 0; l < m_levels.size(); ++l) {
        Level& level = m_levels[l];
        const int firstBlock = from >> level.shift;
        const int endBlock = int((int64_t(m_frames) + (int64_t(1) << level.shift) - 1) >> level.shift);
        for (int s = 0; s < kSeries; ++s) {
            float* mins = level.min.data() + size_t(s) * size_t(level.blocks);
            float* maxs = level.max.data() + size_t(s) * size_t(level.blocks);
            for (int b = firstBlock; b < endBlock; ++b) {
                float lo = std::numeric_limits<float>::max(), hi = std::numeric_limits<float>::lowest();
                if (l == 0) {
                    const double* values = SeriesData(m_scan, s);
                    const int end = std::min(m_frames, (b + 1) << level.shift);
                    for (int f = b << level.shift; f < end; ++f) {
                        lo = std::min(lo, float(values[f]));
                        hi = std::max(hi, float(values[f]));
                    }
                } else {
                    const Level& below = m_levels[l - 1];
                    const float* belowMin = below.min.data() + size_t(s) * size_t(below.blocks);
                    const float* belowMax = below.max.data() + size_t(s) * size_t(below.blocks);
                    for (int child = 2 * b; child < std::min(2 * b + 2, below.blocks); ++child) {
                        if ((int64_t(child) << below.shift) >= m_frames) break;
                        lo = std::min(lo, belowMin[child]);
                        hi = std::max(hi, belowMax[child]);
                    }
                }
                mins[b] = lo;
                maxs[b] = hi;
            }
        }
    }
}

ValueSpan CMinMaxPyramid::Span(int series, int first, int end) const {
    double lo = std::numeric_limits<double>::max(), hi = std::numeric_limits<double>::lowest();
    const double* values = SeriesData(m_scan, series);
    end = std::min(end, m_frames);
    int at = std::max(first, 0);
    while (at < end) {
        // The largest block that starts here and ends inside the span.
        int level = -1;
        for (int l = int(m_levels.size()) - 1; l >= 0; --l) {
            const int size = 1 << m_levels[size_t(l)].shift;
            if (at % size == 0 && at + size <= end) {
                level = l;
                break;
            }
        }
        if (level < 0) {
            lo = std::min(lo, values[at]);
            hi = std::max(hi, values[at]);
            ++at;
            continue;
        }
        const Level& chosen = m_levels[size_t(level)];
        const size_t index = size_t(series) * size_t(chosen.blocks) + size_t(at >> chosen.shift);
        lo = std::min(lo, double(chosen.min[index]));
        hi = std::max(hi, double(chosen.max[index]));
        at += 1 << chosen.shift;
    }
    if (lo > hi) return {};
    return {lo, hi};
}
