// Window arithmetic of the capture page's time axis: slice length, Ctrl+wheel zoom, drag and the
// cut that hides frames not decoded yet.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "TimeWindow.h"

namespace {

constexpr int kPlotLeft = 50;
constexpr int kPlotWidth = 700;

TEST(SliceLength, IsTheNearestFrameCountAndZeroForNoRate) {
    EXPECT_EQ(SliceLengthFrames(20, 7.0), 140);
    EXPECT_EQ(SliceLengthFrames(86400, 7.0), 604800);
    EXPECT_EQ(SliceLengthFrames(10, 2.45), 25);  // 24.5: halves away from zero
    EXPECT_EQ(SliceLengthFrames(0, 7.0), 0);
    EXPECT_EQ(SliceLengthFrames(20, 0.0), 0);
    EXPECT_EQ(SliceLengthFrames(20, -7.0), 0);
    EXPECT_EQ(SliceLengthFrames(20, std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(SliceLengthFrames(86400, 1e12), kMaxSliceFrames);
}

TEST(ZoomWindow, ForwardOnAWholeSliceOf140GivesTheFrameCountsDownToFiveSeconds) {
    TimeWindow window{0, 140};
    std::vector<int> counts;
    for (int turn = 0; turn < 10; ++turn) {
        window = ZoomTimeWindow(window, true, kPlotLeft + kPlotWidth / 2, kPlotLeft, kPlotWidth, 140, 7.0, true);
        counts.push_back(window.Count());
        EXPECT_GE(window.start, 0);
        EXPECT_LE(window.end, 140);
    }
    EXPECT_EQ(counts, (std::vector<int>{112, 90, 72, 58, 46, 37, 35, 35, 35, 35}));
}

TEST(ZoomWindow, KeepsTheFrameUnderTheCursorAndBackwardGrowsToTheSlice) {
    // Mirrored plot: the cursor at the left edge is over the newest frame of the window.
    const TimeWindow atLeft = ZoomTimeWindow({0, 140}, true, kPlotLeft, kPlotLeft, kPlotWidth, 140, 7.0, true);
    EXPECT_EQ(atLeft, (TimeWindow{28, 140}));
    const TimeWindow atRight =
        ZoomTimeWindow({0, 140}, true, kPlotLeft + kPlotWidth, kPlotLeft, kPlotWidth, 140, 7.0, true);
    EXPECT_EQ(atRight, (TimeWindow{0, 112}));
    const TimeWindow plainLeft = ZoomTimeWindow({0, 140}, true, kPlotLeft, kPlotLeft, kPlotWidth, 140, 7.0, false);
    EXPECT_EQ(plainLeft, (TimeWindow{0, 112}));

    TimeWindow window{50, 85};
    window = ZoomTimeWindow(window, false, kPlotLeft + kPlotWidth / 2, kPlotLeft, kPlotWidth, 140, 7.0, true);
    EXPECT_EQ(window.Count(), 44);
    for (int turn = 0; turn < 10; ++turn)
        window = ZoomTimeWindow(window, false, kPlotLeft + kPlotWidth / 2, kPlotLeft, kPlotWidth, 140, 7.0, true);
    EXPECT_EQ(window, (TimeWindow{0, 140}));
}

TEST(ZoomWindow, ASliceShorterThanFiveSecondsStaysInsideTheSlice) {
    // One frame per second: five seconds are more than the 3-frame slice.
    const TimeWindow window = ZoomTimeWindow({0, 3}, false, kPlotLeft, kPlotLeft, kPlotWidth, 3, 1.0, true);
    EXPECT_EQ(window, (TimeWindow{0, 3}));
}

TEST(DragWindow, MovesByFramesPerPixelAndStopsAtTheSlicesEnds) {
    const TimeWindow window{14, 126};  // 112 frames over 700 pixels
    // 50 pixels are 8 frames; mirrored, a drag to the right goes to later frames.
    EXPECT_EQ(DragTimeWindow(window, 14, 300, 350, kPlotWidth, 140, true), (TimeWindow{22, 134}));
    EXPECT_EQ(DragTimeWindow(window, 14, 300, 350, kPlotWidth, 140, false), (TimeWindow{6, 118}));
    EXPECT_EQ(DragTimeWindow(window, 14, 300, 1000, kPlotWidth, 140, true), (TimeWindow{28, 140}));
    EXPECT_EQ(DragTimeWindow(window, 14, 300, -400, kPlotWidth, 140, true), (TimeWindow{0, 112}));
    // The whole slice shown: nowhere to go.
    EXPECT_EQ(DragTimeWindow({0, 140}, 0, 300, 600, kPlotWidth, 140, true), (TimeWindow{0, 140}));
}

TEST(DecodedCut, HidesExactlyThePointsOfFramesNotDecodedYet) {
    struct Case {
        TimeWindow window;
        int frameCount;
        bool mirror;
        int x;
    };
    const Case cases[] = {
        // Mirrored: frame i of the window is drawn at left + width - i * width / n.
        {{0, 140}, 0, true, kPlotLeft + kPlotWidth},
        {{0, 140}, 70, true, kPlotLeft + 350},
        {{0, 140}, 71, true, kPlotLeft + 345},
        {{0, 140}, 140, true, kPlotLeft},
        {{0, 140}, 500, true, kPlotLeft - 1},  // pinned: everything shows
        {{100, 140}, 10, true, kPlotLeft + kPlotWidth + 1},
        {{0, 140}, 70, false, kPlotLeft + 350},
        {{0, 140}, 1, false, kPlotLeft + 5},
        {{0, 140}, 0, false, kPlotLeft},
    };
    for (const Case& c : cases) {
        const DecodedCut cut = DecodedFramesCut(c.window, c.frameCount, kPlotLeft, kPlotWidth, c.mirror);
        EXPECT_EQ(cut.x, c.x) << c.window.start << ".." << c.window.end << " count " << c.frameCount;
    }
    const DecodedCut half = DecodedFramesCut({0, 140}, 70, kPlotLeft, kPlotWidth, true);
    EXPECT_TRUE(half.Hides(kPlotLeft + 349));
    EXPECT_FALSE(half.Hides(kPlotLeft + 350));
    // A day's slice across a wide plot needs more than 32 bits in the product.
    const DecodedCut day = DecodedFramesCut({0, 604800}, 0, 0, 5000, true);
    EXPECT_EQ(day.x, 5000);
}

TEST(WindowSeconds, CountsFromTheWindowStart) {
    EXPECT_NEAR(WindowSampleSeconds({0, 140}, 13, 7.0), 13 / 7.0, 1e-12);
    EXPECT_NEAR(WindowSampleSeconds({70, 140}, 0, 7.0), 10.0, 1e-12);
    EXPECT_EQ(WindowSampleSeconds({0, 140}, 13, 0.0), 0.0);
}

}  // namespace
