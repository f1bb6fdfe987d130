// The heat map's core: spans through the scan's min/max summaries against a plain scan of the frames; columns that together cover the window; the colour scale's ends and order.
#include <gtest/gtest.h>

#include <QRgb>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "FrameScanner.h"
#include "FrameSeriesSummary.h"
#include "HeatMapColors.h"
#include "HeatMapPainter.h"
#include "NoiseScan.h"

namespace {

void AddFrames(CNoiseScan& scan, int count, std::mt19937& random) {
    std::uniform_int_distribution<int32_t> energy(0, 2000000);
    std::vector<uint8_t> bytes(size_t(count) * kReportFrameSize);
    for (int i = 0; i < count; ++i) {
        RadarReport report;
        for (int g = 0; g < kRadarGateCount; ++g) {
            report.motionEnergy[g] = energy(random);
            report.motionlessEnergy[g] = energy(random) / 10;
        }
        EncodeReportFrame(report, bytes.data() + size_t(i) * kReportFrameSize);
    }
    CFrameScanner scanner;
    scanner.Feed(bytes.data(), bytes.size(), scan);
}

const double* Series(const CNoiseScan& scan, int s) {
    return s < 16 ? scan.Motion(s) : s < 32 ? scan.Motionless(s - 16) : scan.Range();
}

// Every span of a table of awkward bounds (block edges, single frames, the whole) against a scan.
void ExpectSpansMatch(const CNoiseScan& scan, const IFrameSeriesSummary& summary) {
    const int n = summary.FrameCount();
    ASSERT_EQ(n, scan.FrameCount());
    std::vector<std::pair<int, int>> spans = {{0, n}, {0, 1}, {n - 1, n}, {15, 17}, {16, 32}, {1, n - 1}};
    std::mt19937 random(7);
    for (int i = 0; i < 40; ++i) {
        const int a = int(random() % unsigned(n)), b = int(random() % unsigned(n));
        spans.emplace_back(std::min(a, b), std::max(a, b) + 1);
    }
    for (const auto& [first, end] : spans) {
        if (first < 0 || end > n || first >= end) continue;
        for (int s : {0, 7, 16, 31, 32}) {
            const double* values = Series(scan, s);
            const auto [lo, hi] = std::minmax_element(values + first, values + end);
            const ValueSpan span = summary.Span(s, first, end);
            EXPECT_DOUBLE_EQ(span.min, *lo) << s << " " << first << ".." << end;
            EXPECT_DOUBLE_EQ(span.max, *hi) << s << " " << first << ".." << end;
        }
    }
}

}  // namespace

TEST(HeatMapSummary, SpansOfALoadedScanEqualAPlainScanOfItsFrames) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(1000));
    std::mt19937 random(1);
    AddFrames(scan, 700, random);  // frames past the last whole block, and room left in the slice
    const CLoadedScanSummaries summaries(scan);
    const CSummarySpans spans(summaries.Reader());
    ExpectSpansMatch(scan, spans);
    // Spans reaching past the frames held take only those; spans of none give nothing.
    const ValueSpan tail = spans.Span(3, 690, 5000);
    const auto [lo, hi] = std::minmax_element(scan.Motion(3) + 690, scan.Motion(3) + 700);
    EXPECT_DOUBLE_EQ(tail.min, *lo);
    EXPECT_DOUBLE_EQ(tail.max, *hi);
    EXPECT_EQ(spans.Span(3, 700, 800).max, 0.0);
    CNoiseScan empty;
    const CLoadedScanSummaries none(empty);
    EXPECT_EQ(CSummarySpans(none.Reader()).FrameCount(), 0);
}

TEST(HeatMapSummary, SeveralSeriesReadTogetherGiveEachSeriesOwnMaxima) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(1000));
    std::mt19937 random(2);
    AddFrames(scan, 700, random);
    const CLoadedScanSummaries summaries(scan);
    const CSummarySpans spans(summaries.Reader());
    // Every series once and one twice, over columns of a window reaching past the frames held.
    std::vector<int> series(CNoiseScan::kSeriesCount);
    for (int s = 0; s < CNoiseScan::kSeriesCount; ++s) series[size_t(s)] = s;
    series.push_back(5);
    std::vector<FrameSpan> columns;
    for (int column = 0; column < 37; ++column) columns.push_back(ColumnFrames({100, 900}, column, 37, true));
    std::vector<double> together(series.size() * columns.size());
    spans.SeriesSpanMaxima(series, columns, together.data());
    for (size_t k = 0; k < series.size(); ++k) {
        std::vector<double> alone(columns.size());
        spans.SpanMaxima(series[k], columns, alone.data());
        EXPECT_TRUE(std::equal(alone.begin(), alone.end(), together.begin() + std::ptrdiff_t(k * columns.size())))
            << "series " << series[k];
    }
}

TEST(HeatMapColumns, CoverTheWindowInOrderWithAtLeastOneFramePerColumn) {
    struct Case {
        TimeWindow window;
        int width;
        bool mirror;
    };
    for (const Case& c : {Case{{0, 140}, 300, true}, Case{{35, 1000}, 300, false}, Case{{0, 7}, 50, true}}) {
        int expectedNext = c.window.start;
        for (int i = 0; i < c.width; ++i) {
            const int column = c.mirror ? c.width - 1 - i : i;
            const FrameSpan span = ColumnFrames(c.window, column, c.width, c.mirror);
            EXPECT_GE(span.end, span.first + 1);
            EXPECT_LE(span.first, expectedNext);  // no frame skipped (narrow windows repeat frames)
            expectedNext = std::max(expectedNext, span.end);
        }
        EXPECT_EQ(expectedNext, c.window.end);
    }
    EXPECT_EQ(RowGate(0, 160), 15);
    EXPECT_EQ(RowGate(159, 160), 0);
}

// CIE lightness L* of an sRGB colour.
double Lightness(QRgb rgb) {
    const auto linear = [](int c) {
        const double v = c / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double y = 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
    return y > 0.008856 ? 116 * std::cbrt(y) - 16 : 903.3 * y;
}

TEST(HeatMapColors, LightnessRisesEvenlyFromDarkToLight) {
    EXPECT_EQ(HeatMapDbColor(-10, 0, 100), HeatMapColor(0));
    EXPECT_EQ(HeatMapDbColor(250, 0, 100), HeatMapColor(1));
    EXPECT_EQ(HeatMapColor(std::nan("")), HeatMapColor(0));
    double last = -1;
    for (int i = 0; i <= 100; ++i) {
        const double lightness = Lightness(HeatMapColor(i / 100.0));
        EXPECT_GT(lightness, last) << i;
        last = lightness;
    }
    // Equal steps of the scale are close to equal steps of lightness.
    for (int i = 0; i < 10; ++i) {
        const double step = Lightness(HeatMapColor((i + 1) / 10.0)) - Lightness(HeatMapColor(i / 10.0));
        EXPECT_GT(step, 6.0) << i;
        EXPECT_LT(step, 11.0) << i;
    }
}
