/*
 * Answers minimum and maximum queries over frame spans by way of the series' summaries. A
 * SeriesReader hands the data to a callback, and it is used only inside that callback. SpanOf
 * limits a span to the frames held, and MaximaOf runs it over many spans. CLoadedScanSummaries
 * supplies such a reader for a finished scan.
 */
#include "FrameSeriesSummary.h"

#include "ShareOut.h"

#include <algorithm>
#include <vector>

// The plain fallback, one Span call per span; CSummarySpans overrides it to read the series once
// for all of them.
void IFrameSeriesSummary::SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const {
    for (const FrameSpan& span : spans) *maxima++ = Span(series, span.first, span.end).max;
}

void IFrameSeriesSummary::SeriesSpanMaxima(std::span<const int> series, std::span<const FrameSpan> spans,
                                           double* maxima) const {
    for (const int index : series) {
        SpanMaxima(index, spans, maxima);
        maxima += spans.size();
    }
}

namespace {

ValueSpan SpanOf(const SeriesData& data, int first, int end) {
    ValueSpan span;
    // SpanMinMax takes an inclusive last frame, hence the - 1. With 100 frames held, the span
    // 90..120 is read as 90 to 99; a span that starts at 100 leaves nothing and stays {0, 0}.
    const int last = std::min(end, data.frames) - 1;
    if (data.series != nullptr && first >= 0 && first <= last)
        data.summary->SpanMinMax(data.series, first, last, span.min, span.max);
    return span;
}

void MaximaOf(const SeriesData& data, std::span<const FrameSpan> spans, double* maxima) {
    // The columns' spans lie far apart in memory: their reads are asked for a few columns ahead.
    constexpr size_t kAhead = 8;
    // Repeats the limits of SpanOf, so that only frames which will be read are asked for.
    const auto prefetch = [&](const FrameSpan& span) {
        const int last = std::min(span.end, data.frames) - 1;
        if (data.series != nullptr && span.first >= 0 && span.first <= last)
            data.summary->Prefetch(data.series, span.first, last);
    };
    // The first eight spans are requested up front; the main loop then requests span i + 8 while
    // it reads span i, so each is requested once.
    for (size_t i = 0; i < std::min(kAhead, spans.size()); ++i) prefetch(spans[i]);
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i + kAhead < spans.size()) prefetch(spans[i + kAhead]);
        *maxima++ = SpanOf(data, spans[i].first, spans[i].end).max;
    }
}

}  // namespace

int CSummarySpans::FrameCount() const {
    int count = 0;
    // Series 0 stands for all, which relies on every series holding the same number of frames.
    const int first = 0;
    m_reader({&first, 1}, [&](std::span<const SeriesData> data) { count = data[0].frames; });
    return count;
}

ValueSpan CSummarySpans::Span(int series, int first, int end) const {
    ValueSpan span;
    m_reader({&series, 1}, [&](std::span<const SeriesData> data) { span = SpanOf(data[0], first, end); });
    return span;
}

void CSummarySpans::SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const {
    m_reader({&series, 1}, [&](std::span<const SeriesData> data) { MaximaOf(data[0], spans, maxima); });
}

void CSummarySpans::SeriesSpanMaxima(std::span<const int> series, std::span<const FrameSpan> spans,
                                     double* maxima) const {
    m_reader(series, [&](std::span<const SeriesData> data) {
        // Task k writes only its own row of spans.size() values, so the threads need no lock. All
        // tasks must end before the callback returns, as the data is valid no longer than that.
        ShareOut(int(data.size()), [&](int k) { MaximaOf(data[size_t(k)], spans, maxima + size_t(k) * spans.size()); });
    });
}

// Keeps a reference to the scan, which must outlive this object. The summaries cover the frames
// present now, so the scan must not grow afterwards.
CLoadedScanSummaries::CLoadedScanSummaries(const CNoiseScan& scan) : m_scan(scan) {
    if (scan.SliceLength() <= 0) return;
    for (int i = 0; i < CNoiseScan::kSeriesCount; ++i) m_summaries[size_t(i)].Extend(scan.SeriesData(i), scan.FrameCount());
}

SeriesReader CLoadedScanSummaries::Reader() const {
    // The returned reader captures this and must not be used after the object is gone.
    return [this](std::span<const int> indices, const std::function<void(std::span<const SeriesData>)>& read) {
        // An empty scan yields a null series and 0 frames, which SpanOf answers with {0, 0}.
        const bool held = m_scan.SliceLength() > 0;
        std::vector<SeriesData> data;
        data.reserve(indices.size());
        for (int index : indices) {
            index = std::clamp(index, 0, CNoiseScan::kSeriesCount - 1);
            data.push_back({held ? m_scan.SeriesData(index) : nullptr, held ? m_scan.FrameCount() : 0,
                            &m_summaries[size_t(index)]});
        }
        read(data);
    };
}
