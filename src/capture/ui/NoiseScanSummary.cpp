/*
 * Keeps a min/max summary for each series of a noise scan and brings it up to date as it is read.
 * Read, ReadSet and the windows handed out by View all reach it through Current, which starts a
 * summary of other frames again and takes in the frames it lacks. The entries change inside const
 * methods, so the scan's read lock guards them as well as the series.
 */
#include "NoiseScanSummary.h"

#include <algorithm>
#include <vector>

#include "ShareOut.h"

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
            // With 100 frames published, a window of 50 starting at 80 has 20 valid frames; one
            // starting at 120 gives -20, clamped to 0.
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

// The result refers into m_entries, a fixed array, so bringing other series up to date does not
// move it; its contents hold only while the lock does.
const CSeriesSummary& CNoiseScanSummary::Current(int index, int frames) const {
    Entry& entry = m_entries[size_t(index)];
    if (Outdated(entry, frames)) {
        entry.summary.Reset();
        entry.generation = m_scan.FileGeneration();
        entry.built = true;
    }
    if (m_scan.SliceLength() > 0)
        entry.summary.Extend(m_scan.SeriesData(index), frames);
    return entry.summary;
}

// The last test catches a frame count that went back within one file generation: a summary
// covering 500 frames cannot stand for 200.
bool CNoiseScanSummary::Outdated(const Entry& entry, int frames) const {
    return !entry.built || entry.generation != m_scan.FileGeneration() || entry.summary.Covered() > frames;
}

// An outdated summary counts as covering nothing: at 70000 frames, one covering 10000 has 60000 to
// go, below the limit of 65536, while an outdated one has all 70000 and qualifies.
bool CNoiseScanSummary::ManyToTakeIn(int index, int frames) const {
    constexpr int kMany = 1 << 16;
    const Entry& entry = m_entries[size_t(index)];
    return frames - (Outdated(entry, frames) ? 0 : entry.summary.Covered()) >= kMany;
}

void CNoiseScanSummary::Read(int index, const Reader& read) const {
    index = std::clamp(index, 0, CNoiseScan::kSeriesCount - 1);
    const auto lock = m_scan.ReadLock();
    const int frames = m_scan.FrameCount();
    const CSeriesSummary& summary = Current(index, frames);
    const double* series = m_scan.SliceLength() > 0 ? m_scan.SeriesData(index) : nullptr;
    read(series, series != nullptr ? frames : 0, summary);
}

void CNoiseScanSummary::ReadSet(std::span<const int> indices,
                                const std::function<void(std::span<const SeriesData>)>& read) const {
    std::array<SeriesData, CNoiseScan::kSeriesCount> some;
    std::vector<SeriesData> many;  // more indices than series: some repeated
    if (indices.size() > some.size())
        many.resize(indices.size());
    const std::span<SeriesData> data = many.empty() ? std::span<SeriesData>(some.data(), indices.size()) : many;
    const auto lock = m_scan.ReadLock();
    const bool held = m_scan.SliceLength() > 0;
    const int frames = m_scan.FrameCount();
    // The first read after a load builds the summaries of the whole slice: series that have many
    // frames to take in are built side by side, each by one thread, so the lock (which the
    // charts' paints wait for) is held that much shorter.
    std::array<int, CNoiseScan::kSeriesCount> building;
    // A repeated index must enter building only once, or two threads would change the same entry
    // at the same time.
    std::array<bool, CNoiseScan::kSeriesCount> taken{};
    int count = 0;
    for (const int wanted : indices) {
        const int index = std::clamp(wanted, 0, CNoiseScan::kSeriesCount - 1);
        if (held && !taken[size_t(index)] && ManyToTakeIn(index, frames))
            building[size_t(count++)] = index;
        taken[size_t(index)] = true;
    }
    if (count > 1)
        ShareOut(count, [&](int k) { Current(building[size_t(k)], frames); });
    // Series built above have nothing left to take in here; the others are brought up to date on
    // this thread.
    for (size_t i = 0; i < indices.size(); ++i) {
        const int index = std::clamp(indices[i], 0, CNoiseScan::kSeriesCount - 1);
        data[i] = {held ? m_scan.SeriesData(index) : nullptr, held ? frames : 0, &Current(index, frames)};
    }
    read(data);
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
