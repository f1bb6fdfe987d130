#include "FrameSeriesSummary.h"

#include <algorithm>

void IFrameSeriesSummary::SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const {
    for (const FrameSpan& span : spans) *maxima++ = Span(series, span.first, span.end).max;
}

namespace {
ValueSpan SpanOf(const double* data, int frames, const CSeriesSummary& summary, int first, int end) {
    ValueSpan span;
    const int last = std::min(end, frames) - 1;
    if (data != nullptr && first >= 0 && first <= last) summary.SpanMinMax(data, first, last, span.min, span.max);
    return span;
}
}  // namespace

int CSummarySpans::FrameCount() const {
    int count = 0;
    m_reader(0, [&](const double*, int frames, const CSeriesSummary&) { count = frames; });
    return count;
}

ValueSpan CSummarySpans::Span(int series, int first, int end) const {
    ValueSpan span;
    m_reader(series, [&](const double* data, int frames, const CSeriesSummary& summary) {
        span = SpanOf(data, frames, summary, first, end);
    });
    return span;
}

void CSummarySpans::SpanMaxima(int series, std::span<const FrameSpan> spans, double* maxima) const {
    m_reader(series, [&](const double* data, int frames, const CSeriesSummary& summary) {
        // The columns' spans lie far apart in memory: their reads are asked for a few columns ahead.
        constexpr size_t kAhead = 8;
        const auto prefetch = [&](const FrameSpan& span) {
            const int last = std::min(span.end, frames) - 1;
            if (data != nullptr && span.first >= 0 && span.first <= last) summary.Prefetch(data, span.first, last);
        };
        for (size_t i = 0; i < std::min(kAhead, spans.size()); ++i) prefetch(spans[i]);
        for (size_t i = 0; i < spans.size(); ++i) {
            if (i + kAhead < spans.size()) prefetch(spans[i + kAhead]);
            *maxima++ = SpanOf(data, frames, summary, spans[i].first, spans[i].end).max;
        }
    });
}

CLoadedScanSummaries::CLoadedScanSummaries(const CNoiseScan& scan) : m_scan(scan) {
    if (scan.SliceLength() <= 0) return;
    for (int i = 0; i < CNoiseScan::kSeriesCount; ++i) m_summaries[size_t(i)].Extend(scan.SeriesData(i), scan.FrameCount());
}

SeriesReader CLoadedScanSummaries::Reader() const {
    return [this](int index, const std::function<void(const double*, int, const CSeriesSummary&)>& read) {
        index = std::clamp(index, 0, CNoiseScan::kSeriesCount - 1);
        const bool held = m_scan.SliceLength() > 0;
        read(held ? m_scan.SeriesData(index) : nullptr, held ? m_scan.FrameCount() : 0, m_summaries[size_t(index)]);
    };
}
