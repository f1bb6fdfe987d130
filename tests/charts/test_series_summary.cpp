// The min/max summary gives exactly the extremes a scan of the span gives, for spans of every
// shape and while the series grows.
#include "SeriesSummary.h"
#include "WaveView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

void Scan(const std::vector<double>& s, int first, int last, double& mn, double& mx)
{
    mn = *std::min_element(s.begin() + first, s.begin() + last + 1);
    mx = *std::max_element(s.begin() + first, s.begin() + last + 1);
}

TEST(ChartsSeriesSummary, SpansEqualAScanWhileTheSeriesGrows)
{
    std::mt19937 rng(18);
    std::normal_distribution<double> noise(20, 5);
    std::vector<double> series(70000);
    for (size_t i = 0; i < series.size(); ++i) series[i] = i % 997 == 0 ? 90 + noise(rng) : noise(rng);  // spikes
    std::fill(series.begin() + 3000, series.begin() + 9000, 12.5);  // a flat run across many blocks

    CSeriesSummary summary;
    std::uniform_int_distribution<int> pick(0, 1 << 30);
    // Grown in steps that end inside blocks and on their edges, as a capture publishes frames.
    for (int count : {1, 63, 64, 65, 1000, 4096, 4097, 33333, 70000}) {
        summary.Extend(series.data(), count);
        EXPECT_EQ(summary.Covered(), count / CSeriesSummary::kBaseBlock * CSeriesSummary::kBaseBlock);
        for (int k = 0; k < 3000; ++k) {
            const int length = 1 + pick(rng) % (k % 3 == 0 ? 130 : count);
            const int first = pick(rng) % std::max(count - length + 1, 1);
            const int last = std::min(first + length - 1, count - 1);
            double mn, mx, scanMin, scanMax;
            summary.SpanMinMax(series.data(), first, last, mn, mx);
            Scan(series, first, last, scanMin, scanMax);
            ASSERT_EQ(mn, scanMin) << first << ".." << last << " of " << count;
            ASSERT_EQ(mx, scanMax) << first << ".." << last << " of " << count;
        }
    }
    // About a thirty-second of the series' bytes.
    EXPECT_LT(summary.Bytes(), series.size() * sizeof(double) / 16);
    summary.Reset();
    EXPECT_EQ(summary.Covered(), 0);
}

TEST(ChartsSeriesSummary, AWindowReadsZerosPastItsValidSamples)
{
    std::vector<double> series(500, -3.0);
    series[100] = 7.0;
    CSeriesSummary summary;
    summary.Extend(series.data(), 500);
    const WaveWindow window{series.data(), &summary, 90, 50, 20};  // samples 90..109 there, 110.. not yet
    double mn, mx;
    window.SpanMinMax(0, 19, mn, mx);
    EXPECT_EQ(mn, -3.0);
    EXPECT_EQ(mx, 7.0);
    window.SpanMinMax(15, 30, mn, mx);  // the edge inside the span takes in a zero
    EXPECT_EQ(mn, -3.0);
    EXPECT_EQ(mx, 0.0);
    window.SpanMinMax(25, 40, mn, mx);
    EXPECT_EQ(mn, 0.0);
    EXPECT_EQ(mx, 0.0);
    EXPECT_EQ(window.Sample(10), 7.0);
    EXPECT_EQ(window.Sample(20), 0.0);
}

}  // namespace
