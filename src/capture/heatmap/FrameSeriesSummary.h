#pragma once
// Smallest and largest value of a noise-scan series over a span of frames, answered through the
// series' min/max summaries (CSeriesSummary) in a few steps whatever the span's length, so a
// picture of a day's slice costs per pixel, not per frame. Series are numbered as the scan keeps
// them: motion gates 0..15, motionless gates 16..31, the strongest-target range 32.
#include <array>
#include <functional>
#include <span>

#include "NoiseScan.h"
#include "SeriesSummary.h"

struct ValueSpan {
    double min = 0;
    double max = 0;
};

struct FrameSpan {
    int first = 0;
    int end = 0;  // one past the last frame
};

class IFrameSeriesSummary {
public:
    virtual ~IFrameSeriesSummary() = default;
    // Frames the series hold now.
    virtual int FrameCount() const = 0;
    // Over frames first .. end-1 (limited to the frames held); {0, 0} when that leaves none.
    virtual ValueSpan Span(int series, int first, int end) const = 0;
    // The largest value of each span into maxima (as Span(...).max), in one go: a picture's columns.
    virtual void SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const;
    // The same for each of several series, into consecutive rows of spans.size() maxima.
    virtual void SeriesSpanMaxima(std::span<const int> series, std::span<const FrameSpan> spans, double* maxima) const;
};

// A series' data, its frame count and its summary.
struct SeriesData {
    const double* series = nullptr;
    int frames = 0;
    const CSeriesSummary* summary = nullptr;
};

// The data of the series numbered indices (in that order) handed to a callback while they stay
// valid, all under one hold of the scan: the capture page's CNoiseScanSummary::ReadSet, which the
// charts share.
using SeriesReader =
    std::function<void(std::span<const int> indices, const std::function<void(std::span<const SeriesData>)>& read)>;

class CSummarySpans final : public IFrameSeriesSummary {
public:
    explicit CSummarySpans(SeriesReader reader) : m_reader(std::move(reader)) {}
    int FrameCount() const override;
    ValueSpan Span(int series, int first, int end) const override;
    // One read of the series for all spans.
    void SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const override;
    // One read of all the series, shared out among worker threads: the spans of a picture's
    // columns lie far apart, so a series' maxima wait on memory, and several threads wait
    // side by side.
    void SeriesSpanMaxima(std::span<const int> series, std::span<const FrameSpan> spans, double* maxima) const override;

private:
    SeriesReader m_reader;
};

// Summaries of a scan that no longer changes (a whole file loaded), built once: for drawing
// without the capture page (`quenta-cli analyze --png`).
class CLoadedScanSummaries {
public:
    explicit CLoadedScanSummaries(const CNoiseScan& scan);
    SeriesReader Reader() const;

private:
    const CNoiseScan& m_scan;
    std::array<CSeriesSummary, CNoiseScan::kSeriesCount> m_summaries;
};
