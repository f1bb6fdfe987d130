#include "NoiseScanSummary.h"

#include <algorithm>

namespace {

class CScanWindowView final : public IWaveView {
public:
    CScanWindowView(const CNoiseScanSummary& summary, int index, const TimeWindow& window)
        : m_summary(summary), m_index(index), m_window(window) {}
    void Read(const std::function<void(const WaveWindow&)>& read) const override {
        m_summary.Read(m_index, [&](const double* series, int frames, const CSeriesSummary& summary) {
            WaveWindow window;
            window.series = series;
            window.summary = &summary;
            window.start = m_window.start;
            window.count = std::max(m_window.Count(), 0);
            window.valid = std::clamp(frames - m_window.start, 0, window.count);
            read(window);
        });
    }

private:
    const CNoiseScanSummary& m_summary;
    int m_index;
    TimeWindow m_window;
};

}  // namespace

void CNoiseScanSummary::Read(int index, const Reader& read) const {
    index = std::clamp(index, 0, CNoiseScan::kSeriesCount - 1);
    const auto lock = m_scan.ReadLock();
    Entry& entry = m_entries[size_t(index)];
    const int frames = m_scan.FrameCount();
    const uint64_t generation = m_scan.FileGeneration();
    if (!entry.built || entry.generation != generation || entry.summary.Covered() > frames) {
        entry.summary.Reset();
        entry.generation = generation;
        entry.built = true;
    }
    const double* series = m_scan.SliceLength() > 0 ? m_scan.SeriesData(index) : nullptr;
    if (series != nullptr)
        entry.summary.Extend(series, frames);
    read(series, series != nullptr ? frames : 0, entry.summary);
}

std::shared_ptr<const IWaveView> CNoiseScanSummary::View(int index, const TimeWindow& window) const {
    return std::make_shared<CScanWindowView>(*this, index, window);
}

size_t CNoiseScanSummary::Bytes() const {
    const auto lock = m_scan.ReadLock();
    size_t bytes = 0;
    for (const Entry& entry : m_entries)
        bytes += entry.summary.Bytes();
    return bytes;
}
