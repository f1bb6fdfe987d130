#pragma once
// Min/max summaries (CSeriesSummary) of a noise scan's series, from which the capture page draws
// windows of any length in O(plot columns) straight from the scan's arrays: a series' summary is
// built the first time it is read, extended as frames are published and built again after a new
// file or new arrays. A 16-gate picture of the slice reads the same summaries (one Read per gate).
//
// Threads: every Read holds the scan's read lock, which a new file waits for, so the frames read
// stay those frames until read returns; reads from several threads take turns on that lock.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "FrameSeriesSummary.h"
#include "NoiseScan.h"
#include "SeriesSummary.h"
#include "TimeWindow.h"
#include "WaveView.h"

class CNoiseScanSummary {
public:
    explicit CNoiseScanSummary(const CNoiseScan& scan) : m_scan(scan) {}
    CNoiseScanSummary(const CNoiseScanSummary&) = delete;
    CNoiseScanSummary& operator=(const CNoiseScanSummary&) = delete;

    // Calls read with series index's data (CNoiseScan::SeriesData), the frames published and the
    // summary covering them, under the scan's read lock. index 0..CNoiseScan::kSeriesCount-1.
    using Reader = std::function<void(const double* series, int frames, const CSeriesSummary& summary)>;
    void Read(int index, const Reader& read) const;
    // The same for several series at once, under one hold of the lock: read gets one SeriesData per
    // index, in order.
    void ReadSet(std::span<const int> indices, const std::function<void(std::span<const SeriesData>)>& read) const;

    // A chart wave's view of frames window.start .. window.end of series index; frames not
    // published yet read as 0.0. The view refers to this summary, which must outlive it.
    std::shared_ptr<const IWaveView> View(int index, const TimeWindow& window) const;

    // Bytes the summaries hold.
    size_t Bytes() const;

private:
    // Under the scan's read lock: the summary of series index, brought up to frames.
    const CSeriesSummary& Current(int index, int frames) const;

    const CNoiseScan& m_scan;
    // Under the scan's read lock.
    struct Entry {
        CSeriesSummary summary;
        uint64_t generation = 0;
        bool built = false;
    };
    // Under the scan's read lock: the entry's summary is of other frames and starts again.
    bool Outdated(const Entry& entry, int frames) const;
    // Under the scan's read lock: bringing series index up to frames has many frames to take in.
    bool ManyToTakeIn(int index, int frames) const;
    mutable std::array<Entry, CNoiseScan::kSeriesCount> m_entries;
};
