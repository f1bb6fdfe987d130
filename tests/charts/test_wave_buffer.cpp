/*
 * Checks the sample buffer behind a wave: how appended values become the shown frame, how that
 * frame is reduced to a polyline for a plot, and how a plot column is traced back to a sample. A
 * frame length must be set before samples are taken. Appends then either scroll the frame or, with
 * whole frames on, wait as pending until a full frame has arrived. Drawing and hit testing read
 * only the shown frame, and drawing also reports its smallest and largest sample. Expected rows
 * come from one helper that repeats the value-to-row formula.
 */
#include "WaveBuffer.h"

#include "chart_test_print.h"

#include <gtest/gtest.h>

#include <numeric>
#include <random>
#include <tuple>

namespace {

std::vector<double> Range(double first, int count)
{
    std::vector<double> v(count);
    std::iota(v.begin(), v.end(), first);
    return v;
}

// AppendSamples takes a pointer and an int count, so an empty vector arrives as count 0, possibly
// with a null pointer.
void Append(CWaveBuffer& buffer, const std::vector<double>& values)
{
    buffer.AppendSamples(values.data(), static_cast<int>(values.size()));
}

// One run on a buffer of frame length 4: the appends in order, then the frame and the pending
// count expected after the last of them.
struct AppendCase {
    const char* name;
    int wholeFrames;
    std::vector<std::vector<double>> appends;
    std::vector<double> shown;
    int pending;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const AppendCase& c, std::ostream* os) { *os << c.name; }

class ChartsWaveBufferAppend : public testing::TestWithParam<AppendCase> {};

TEST_P(ChartsWaveBufferAppend, ShowsNewestSamples)
{
    const AppendCase& c = GetParam();
    CWaveBuffer buffer;
    buffer.SetFrameLength(4);
    buffer.SetWholeFrames(c.wholeFrames);
    for (const auto& values : c.appends) Append(buffer, values);
    EXPECT_EQ(buffer.GetSamples(), c.shown);
    EXPECT_EQ(buffer.GetPendingCount(), c.pending);
}

// With whole frames on, 1..10 completes 1..4 and 5..8; the second is shown and 9, 10 stay pending
// until 11, 12 complete the next frame. With it off nothing waits: 5, 6 push out 1, 2 and leave 3,
// 4, 5, 6. The names become part of the test names, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChartsWaveBufferAppend,
    testing::Values(
        AppendCase{"PartFrameWaits", 1, {{1, 2, 3}}, {0, 0, 0, 0}, 3},
        AppendCase{"CompletedFrameShowsExactlyIt", 1, {{1, 2, 3}, {4, 5}}, {1, 2, 3, 4}, 1},
        AppendCase{"TwoAndHalfFramesShowSecond", 1, {Range(1, 10)}, {5, 6, 7, 8}, 2},
        AppendCase{"HalfFrameJoinsNextAppend", 1, {Range(1, 10), {11, 12}}, {9, 10, 11, 12}, 0},
        AppendCase{"MoreThanNKeepsNewest", 0, {Range(1, 6)}, {3, 4, 5, 6}, 0},
        AppendCase{"FewerThanNShifts", 0, {Range(1, 4), {5, 6}}, {3, 4, 5, 6}, 0},
        AppendCase{"EmptyAppendChangesNothing", 0, {{}}, {0, 0, 0, 0}, 0}),
    [](const testing::TestParamInfo<AppendCase>& info) { return info.param.name; });

TEST(ChartsWaveBuffer, WithoutFrameLengthTakesAndDrawsNothing)
{
    CWaveBuffer buffer;
    Append(buffer, {1, 2, 3});
    EXPECT_TRUE(buffer.GetSamples().empty());
    std::vector<QPoint> points;
    // Started at 1 so that the zeros expected below must have been written by the call, even
    // though there is nothing to draw.
    double lo = 1, hi = 1;
    buffer.BuildPolyline({0, 0, 100, 50}, 0, 10, points, lo, hi);
    EXPECT_TRUE(points.empty());
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 0.0);
    int index = 0, y = 0;
    double value = 0;
    EXPECT_FALSE(buffer.HitTest({0, 0, 100, 50}, 0, 10, 5, index, value, y));
}

TEST(ChartsWaveBuffer, SameFrameLengthKeepsSamplesNewOneZeroes)
{
    CWaveBuffer buffer;
    buffer.SetFrameLength(4);
    buffer.SetWholeFrames(1);
    Append(buffer, {1, 2, 3, 4, 5});
    // Setting the same length again is not a plain no-op: the shown frame survives, but the
    // pending 5 is dropped.
    buffer.SetFrameLength(4);
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(buffer.GetPendingCount(), 0);
    buffer.SetFrameLength(3);
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{0, 0, 0}));
    // Lengths below 1 are raised to 1, so after the first call the buffer has at least one sample.
    buffer.SetFrameLength(0);
    EXPECT_EQ(buffer.GetFrameLength(), 1);
}

TEST(ChartsWaveBuffer, ClearZeroesAndDropsPending)
{
    CWaveBuffer buffer;
    buffer.SetFrameLength(2);
    buffer.SetWholeFrames(1);
    Append(buffer, {1, 2, 3});
    buffer.Clear();
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{0, 0}));
    // If the pending 3 had survived Clear, this 4 would complete the frame and show 3, 4. Zeros
    // prove that it was dropped.
    Append(buffer, {4});
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{0, 0}));
}

// Row of value v in a plot of height h over yMin .. yMax, as the polyline computes it.
int Row(double v, double yMin, double yMax, int h) { return std::clamp(NearestInt(h * (yMax - v) / (yMax - yMin)), 0, h - 1); }

// Samples 1 and 2 of a three-sample wave, and the one of them that their shared column must draw.
struct BucketCase {
    double a, b;
    double plotted;
};

// The sample farther from zero represents its column, so a dip is not hidden by a smaller peak: -7
// beats 3. On equal magnitude the negative one wins in either order, as the first and last cases
// show.
TEST(ChartsWaveBufferPolyline, BucketKeepsLargerMagnitudeTieGoesToSmaller)
{
    // Three samples over two columns: column 1 holds samples 1 and 2.
    for (const BucketCase& c : {BucketCase{-5, 5, -5}, BucketCase{-3, 7, 7}, BucketCase{-7, 3, -7}, BucketCase{5, -5, -5}}) {
        CWaveBuffer buffer;
        buffer.SetFrameLength(3);
        Append(buffer, {0, c.a, c.b});
        std::vector<QPoint> points;
        double lo, hi;
        buffer.BuildPolyline({0, 0, 2, 21}, -10, 10, points, lo, hi);
        ASSERT_EQ(points.size(), 2u);
        EXPECT_EQ(points[1], QPoint(1, Row(c.plotted, -10, 10, 21))) << c.a << " " << c.b;
        // The reported extremes cover the samples themselves, not just the plotted ones: for -3
        // and 7 the column draws 7, yet lo is -3. The 0 comes from sample 0.
        EXPECT_EQ(lo, std::min(0.0, std::min(c.a, c.b)));
        EXPECT_EQ(hi, std::max(0.0, std::max(c.a, c.b)));
    }
}

// A flat wave needs only its two end points. The right edge is exclusive, so the last column of
// 10..60 is 59, and the row is 50 * (10 - 3) / 10 = 35 below the top, at y 55. The extremes are
// both 3, as zero is not added here.
TEST(ChartsWaveBufferPolyline, ConstantCurveGivesFirstAndLastColumn)
{
    CWaveBuffer buffer;
    buffer.SetFrameLength(100);
    Append(buffer, std::vector<double>(100, 3.0));
    std::vector<QPoint> points;
    double lo, hi;
    buffer.BuildPolyline({10, 20, 60, 70}, 0, 10, points, lo, hi);
    const int y = 20 + Row(3.0, 0, 10, 50);
    EXPECT_EQ(points, (std::vector<QPoint>{{10, y}, {59, y}}));
    EXPECT_EQ(lo, 3.0);
    EXPECT_EQ(hi, 3.0);
}

TEST(ChartsWaveBufferPolyline, AFlatWaveDrawsLikeAnyOtherAfterEveryChange)
{
    // A flat wave is remembered as flat between paints; each change must be seen.
    const WaveRect plot{0, 0, 37, 40};
    const auto draw = [&plot](CWaveBuffer& buffer) {
        std::vector<QPoint> points;
        double lo, hi;
        buffer.BuildPolyline(plot, -5, 50, points, lo, hi);
        return std::make_tuple(points, lo, hi);
    };
    // The reference is a new buffer with no earlier paint to remember, so a stale flat state in
    // the reused buffer shows up as a difference.
    const auto fresh = [&draw](const std::vector<double>& samples) {
        CWaveBuffer buffer;
        buffer.SetFrameLength(static_cast<int>(samples.size()));
        Append(buffer, samples);
        return draw(buffer);
    };
    std::vector<double> varied = Range(-3, 500);
    varied[250] = 200;
    CWaveBuffer buffer;
    buffer.SetFrameLength(500);
    EXPECT_EQ(draw(buffer), fresh(std::vector<double>(500, 0.0)));
    Append(buffer, std::vector<double>(500, 30.0));
    EXPECT_EQ(draw(buffer), fresh(std::vector<double>(500, 30.0)));
    EXPECT_EQ(std::get<0>(draw(buffer)).size(), 2u);
    Append(buffer, varied);
    EXPECT_EQ(draw(buffer), fresh(varied));
    buffer.Clear();
    EXPECT_EQ(draw(buffer), fresh(std::vector<double>(500, 0.0)));
    // Whole frames are off, so this scrolls the zeros by one place and leaves a wave that is flat
    // except for its last sample. A check that looked only at the start would miss it.
    Append(buffer, {7.0});  // one new sample at the end
    std::vector<double> lastDiffers(500, 0.0);
    lastDiffers.back() = 7.0;
    EXPECT_EQ(draw(buffer), fresh(lastDiffers));
    buffer.SetFrameLength(3);
    Append(buffer, {-0.0, 0.0, 0.0});  // the same value with other bits is not flat
    EXPECT_EQ(draw(buffer), fresh({-0.0, 0.0, 0.0}));
}

// Column 1 is left out because it repeats the row of column 0. Column 2 has to be emitted before
// the step; without it the line would slope from column 0 to column 3 instead of staying level and
// then rising. Value 0 computes to row 11 and is clamped to 10, the last row.
TEST(ChartsWaveBufferPolyline, HeightChangeEmitsPendingColumnFirst)
{
    // 0 0 0 5 on four columns: the run of zeros ends with its last column before the step.
    CWaveBuffer buffer;
    buffer.SetFrameLength(4);
    Append(buffer, {0, 0, 0, 5});
    std::vector<QPoint> points;
    double lo, hi;
    buffer.BuildPolyline({0, 0, 4, 11}, 0, 10, points, lo, hi);
    EXPECT_EQ(points, (std::vector<QPoint>{{0, 10}, {2, 10}, {3, Row(5, 0, 10, 11)}}));
}

TEST(ChartsWaveBufferPolyline, FewSamplesSpreadOverWidthAndOutOfRangeIsPinned)
{
    CWaveBuffer buffer;
    buffer.SetFrameLength(3);
    Append(buffer, {50, -50, 50});
    std::vector<QPoint> points;
    double lo, hi;
    buffer.BuildPolyline({0, 0, 11, 10}, 0, 10, points, lo, hi);
    // Three samples over 11 columns stand (11 - 1) / (3 - 1) = 5 apart, so the outer ones reach
    // both edges. 50 lies above the range and is pinned to row 0, -50 below it to row 9.
    EXPECT_EQ(points, (std::vector<QPoint>{{0, 0}, {5, 9}, {10, 0}}));
}

// About 605 samples share each column, so a reduction that skipped samples could lose the single
// spike. The noise within -1..1 stays near row 150 while 90 maps to 300 * 10 / 200 = row 15, so a
// point on that row can only come from the spike.
TEST(ChartsWaveBufferPolyline, LongWaveReducesToTwoPointsPerColumnAndKeepsSpikes)
{
    const int n = 604800;
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<double> samples(n);
    for (double& s : samples) s = noise(random);
    samples[n / 2] = 90.0;
    CWaveBuffer buffer;
    buffer.SetFrameLength(n);
    Append(buffer, samples);
    std::vector<QPoint> points;
    double lo, hi;
    const WaveRect plot{0, 0, 1000, 300};
    buffer.BuildPolyline(plot, -100, 100, points, lo, hi);
    EXPECT_LE(points.size(), 2u * 1000u);
    EXPECT_EQ(hi, 90.0);
    EXPECT_EQ(lo, *std::min_element(samples.begin(), samples.end()));
    const int spikeRow = Row(90.0, -100, 100, 300);
    EXPECT_TRUE(std::any_of(points.begin(), points.end(), [&](const QPoint& p) { return p.y() == spikeRow; }));
    // Points must run from left to right, or the line would double back on itself. Equal x is
    // allowed, since a column may give two points.
    for (size_t i = 1; i < points.size(); ++i) EXPECT_GE(points[i].x(), points[i - 1].x());
}

struct HitCase {
    std::vector<double> span;  // samples 4, 5, 6 around column 5
    int index;
    double value;
};

// The samples are walked in order, and each that sets a new maximum, or else a new minimum,
// becomes the hit. For 1, 3, 2 the first two raise the maximum and 2 then sets the unset minimum,
// so index 6 wins although 3 is larger. For 2, 2, 2 the second sets the minimum and the third sets
// nothing, so index 5 stays.
TEST(ChartsWaveBufferHitTest, LastSampleSettingNewExtremeWins)
{
    // The running minimum starts unset, so the first sample that sets no new maximum sets it.
    for (const HitCase& c : {HitCase{{1, 3, 2}, 6, 2}, HitCase{{3, 1, 2}, 5, 1}, HitCase{{2, 2, 2}, 5, 2},
                             HitCase{{1, 2, 3}, 6, 3}, HitCase{{3, 4, 5}, 6, 5}}) {
        CWaveBuffer buffer;
        buffer.SetFrameLength(10);
        std::vector<double> samples(10, 0.0);
        // With ten samples on ten columns, column 5 looks at its own sample and one neighbour on
        // each side, so the span is placed at 4..6.
        std::copy(c.span.begin(), c.span.end(), samples.begin() + 4);
        Append(buffer, samples);
        int index = -1, y = -1;
        double value = 0;
        ASSERT_TRUE(buffer.HitTest({0, 0, 10, 11}, 0, 10, 5, index, value, y));
        EXPECT_EQ(index, c.index);
        EXPECT_EQ(value, c.value);
        EXPECT_EQ(y, Row(c.value, 0, 10, 11));
    }
}

// Valid columns run from left to right - 1, so 9 is the last to succeed and 10 fails. A frame
// still holding its initial zeros can be hit; only the column decides here.
TEST(ChartsWaveBufferHitTest, ColumnOutsidePlotFails)
{
    CWaveBuffer buffer;
    buffer.SetFrameLength(10);
    int index, y;
    double value;
    EXPECT_FALSE(buffer.HitTest({0, 0, 10, 11}, 0, 10, -1, index, value, y));
    EXPECT_FALSE(buffer.HitTest({0, 0, 10, 11}, 0, 10, 10, index, value, y));
    EXPECT_TRUE(buffer.HitTest({0, 0, 10, 11}, 0, 10, 9, index, value, y));
}

}  // namespace
