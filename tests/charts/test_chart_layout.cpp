/*
 * Checks the geometry behind a chart window: splitting the client area into axis bands and a plot,
 * keeping points clear of the plot's edges, and changing the value range by auto-scaling, wheel
 * zoom and dragging. Rectangles are half-open, so right and bottom lie one past the last pixel.
 * The functions work in place on the caller's band sizes, points or range, so a later call in a
 * test starts from what the earlier one left.
 */
#include "ChartLayout.h"

#include "chart_test_print.h"

#include <gtest/gtest.h>

namespace {

TEST(ChartsLayout, BandsSurroundThePlotAndHiddenBandsLoseTheirSize)
{
    const int visible[kBandCount] = {1, 0, 0, 1};
    // Not const, because the call writes 0 back for each hidden band and the second layout below
    // reads the same array.
    int size[kBandCount] = {50, 40, 20, 24};
    const QMargins margins[kBandCount] = {QMargins(0, 0, 4, 0), {}, {}, QMargins(2, 1, 0, 0)};
    const BandLayout layout = ComputeBandLayout(400, 300, visible, size, margins);
    // The left band of 50 starts the plot at x 50 and the bottom band of 24 leaves 300 - 24 = 276
    // rows. Margins shrink only the band's own rectangle, so the left band ends at 50 - 4 = 46
    // while the plot stays at 50.
    EXPECT_EQ(layout.plot, (WaveRect{50, 0, 400, 276}));
    EXPECT_EQ(layout.band[kLeftBand], (WaveRect{0, 0, 46, 276}));
    EXPECT_EQ(layout.band[kBottomBand], (WaveRect{52, 277, 400, 300}));
    EXPECT_TRUE(layout.band[kRightBand].IsEmpty());
    EXPECT_EQ(size[kRightBand], 0);
    EXPECT_EQ(size[kTopBand], 0);

    // Shown again without a new size, the band stays at width 0.
    const int allVisible[kBandCount] = {1, 1, 1, 1};
    const BandLayout again = ComputeBandLayout(400, 300, allVisible, size, margins);
    EXPECT_EQ(again.plot, (WaveRect{50, 0, 400, 276}));
}

TEST(ChartsLayout, BandsLargerThanClientLeaveEmptyPlot)
{
    const int visible[kBandCount] = {1, 1, 0, 0};
    int size[kBandCount] = {50, 50, 0, 0};
    const QMargins margins[kBandCount] = {};
    EXPECT_TRUE(ComputeBandLayout(60, 30, visible, size, margins).plot.IsEmpty());
}

struct FitCase {
    const char* name;
    QPoint in;
    bool mirror;
    int lineWidth;
    std::vector<QPoint> out;
};

// A line of width 5 is kept 3 pixels from the last inside pixel and one of width 1 is kept 1
// pixel: 49 - 3 = 46, 109 - 1 = 108. Mirroring reflects x within the plot, 10 + 110 - 20 = 100. A
// point at x 110 is already outside, so it is removed instead of pulled in.
TEST(ChartsLayout, PointsKeepLineWidthClearanceFromEdges)
{
    const WaveRect plot{10, 0, 110, 50};
    const FitCase cases[] = {
        {"bottom w5 four rows up", {60, 49}, false, 5, {{60, 46}}},
        {"top w5", {60, 0}, false, 5, {{60, 3}}},
        {"left w5", {10, 20}, false, 5, {{13, 20}}},
        {"right w1", {109, 20}, false, 1, {{108, 20}}},
        {"inside untouched", {60, 20}, false, 5, {{60, 20}}},
        {"mirrored", {20, 20}, true, 1, {{100, 20}}},
        {"outside dropped", {110, 20}, false, 1, {}},
    };
    for (const FitCase& c : cases) {
        std::vector<QPoint> points{c.in};
        FitPointsToPlot(points, plot, c.mirror, c.lineWidth);
        EXPECT_EQ(points, c.out) << c.name;
    }
}

// A quarter of the span is added at each end: 20 / 4 = 5 gives -5..25. The result tells whether
// the range changed, and a zero span leaves it alone, since it would otherwise collapse to
// nothing.
TEST(ChartsLayout, AutoScaleIncludesZeroAndWidensByHalf)
{
    double lo = -32767, hi = 32767;
    EXPECT_TRUE(AutoScaleRange(0.0, 20.0, lo, hi));  // samples 10..20, 0 included
    EXPECT_DOUBLE_EQ(lo, -5.0);
    EXPECT_DOUBLE_EQ(hi, 25.0);
    EXPECT_FALSE(AutoScaleRange(0.0, 20.0, lo, hi));  // already 1.5 x span wide
    double a = -1, b = 1;
    EXPECT_FALSE(AutoScaleRange(0.0, 0.0, a, b));  // all samples 0
    EXPECT_EQ(a, -1.0);
    EXPECT_EQ(b, 1.0);
}

TEST(ChartsLayout, WheelZoomAboutCursorValue)
{
    const WaveRect plot{0, 0, 200, 100};
    double lo = -10, hi = 10;
    ZoomRangeAt(lo, hi, plot, 50, true);
    EXPECT_DOUBLE_EQ(lo, -8.0);
    EXPECT_DOUBLE_EQ(hi, 8.0);
    lo = -10, hi = 10;
    ZoomRangeAt(lo, hi, plot, 50, false);
    EXPECT_DOUBLE_EQ(lo, -12.5);
    EXPECT_DOUBLE_EQ(hi, 12.5);
    lo = 0, hi = 100;
    ZoomRangeAt(lo, hi, plot, 0, true);  // at the top the maximum stays put
    EXPECT_DOUBLE_EQ(hi, 100.0);
    EXPECT_DOUBLE_EQ(lo, 20.0);
}

// Distance counts by size, not sign: -10 is still short of the first limit, while -2 meets the
// later one.
TEST(ChartsLayout, DragNeedsElevenPixelsFirstThenTwo)
{
    EXPECT_FALSE(DragStepDue(5, true));
    EXPECT_FALSE(DragStepDue(-10, true));
    EXPECT_TRUE(DragStepDue(11, true));
    EXPECT_TRUE(DragStepDue(-2, false));
    EXPECT_FALSE(DragStepDue(1, false));
    double lo = 0, hi = 100;
    ShiftRangeByRows(lo, hi, {0, 0, 10, 50}, 5);  // 2 per row: dragging down raises the range
    EXPECT_DOUBLE_EQ(lo, 10.0);
    EXPECT_DOUBLE_EQ(hi, 110.0);
}

}  // namespace
