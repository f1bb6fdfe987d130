/*
 * Converts pixel movements over a plot into whole-frame windows, and frame counts back into pixels
 * and seconds. The functions keep no state: each takes the current window and returns a new value.
 * A mirrored plot has its earliest frame at the right, which flips the sign of each conversion.
 */
#include "TimeWindow.h"

#include <algorithm>
#include <cmath>

namespace {

// Halves away from zero, as every rounding of the tool.
int64_t Nearest(double x) { return static_cast<int64_t>(std::round(x)); }

int Clamp(int64_t value, int low, int high) { return static_cast<int>(std::clamp<int64_t>(value, low, high)); }

}  // namespace

int SliceLengthFrames(double scanTime, double framesPerSecond) {
    const double frames = std::round(scanTime * framesPerSecond);
    // Written as a negation so that a NaN, which fails every comparison, also ends here.
    if (!(frames >= 1.0))
        return 0;
    // The limit is tested on the double, because converting one too large for an int is undefined.
    return frames >= kMaxSliceFrames ? kMaxSliceFrames : static_cast<int>(frames);
}

int MinimumWindowFrames(double framesPerSecond) {
    const double frames = std::trunc(framesPerSecond * 5.0);
    if (!(frames >= 1.0))
        return 1;
    return frames >= kMaxSliceFrames ? kMaxSliceFrames : static_cast<int>(frames);
}

TimeWindow DragTimeWindow(const TimeWindow& current, int pressStart, int pressX, int x, int plotWidth,
                          int sliceLength, bool mirrorX) {
    const int n = current.Count();
    if (n <= 0 || plotWidth <= 0)
        return current;
    // The shift counts from the press, not from the last move, so rounding does not add up during
    // a drag. With 200 frames over 400 pixels, 40 pixels to the right are 20 frames: a pressStart
    // of 100 becomes 80, or 120 when mirrored.
    const int64_t shift = Nearest(double(x - pressX) * n / plotWidth);
    const int start = Clamp(mirrorX ? pressStart + shift : pressStart - shift, 0, std::max(sliceLength - n, 0));
    return {start, start + n};
}

TimeWindow ZoomTimeWindow(const TimeWindow& current, bool forward, int x, int plotLeft, int plotWidth,
                          int sliceLength, double framesPerSecond, bool mirrorX) {
    const int n = current.Count();
    if (n <= 0 || plotWidth <= 0 || sliceLength <= 0)
        return current;
    const double factor = forward ? 1.25 : 0.8;
    const int64_t column = Nearest(double(x - plotLeft) * n / plotWidth);
    // The frame under the cursor, which keeps its place on screen. For window 100..200, column 50
    // of a 100-frame plot gives frame 150 either way round.
    const int64_t anchor = mirrorX ? n + current.start - column : current.start + column;
    int64_t count = Nearest(n / factor);
    // The five-second minimum is applied before the slice limit, so the slice wins when the two
    // conflict.
    count = std::max<int64_t>(count, MinimumWindowFrames(framesPerSecond));
    // A slice shorter than five seconds keeps the window inside the slice.
    count = std::min<int64_t>(count, sliceLength);
    if (count == n)
        return current;
    // The anchor's distance from the start shrinks by the same factor: zooming 100..200 in around
    // 150 gives 80 frames from 150 - 40 = 110, so 110..190.
    const int start = Clamp(anchor - Nearest((anchor - current.start) / factor), 0, int(sliceLength - count));
    return {start, start + int(count)};
}

DecodedCut DecodedFramesCut(const TimeWindow& window, int frameCount, int plotLeft, int plotWidth, bool mirrorX) {
    const int64_t n = std::max(window.Count(), 1);
    if (mirrorX) {
        const int64_t undecoded = int64_t(window.start) + n - frameCount;
        // ceil of undecoded x width / n for either sign
        const int64_t product = undecoded * plotWidth;
        // Integer division truncates towards zero, which already is the ceiling for a negative
        // product; a positive one needs n - 1 added first.
        const int64_t offset = product >= 0 ? (product + n - 1) / n : -((-product) / n);
        return {true, Clamp(plotLeft + offset, plotLeft - 1, plotLeft + plotWidth + 1)};
    }
    const int64_t offset = (int64_t(frameCount) - window.start) * plotWidth / n;
    // The limits lie one pixel outside the plot, so Hides can cover every point or none. With 30
    // of 100 frames decoded on a 200-pixel plot, the cut is 60 pixels from its left edge.
    return {false, Clamp(plotLeft + offset, plotLeft - 1, plotLeft + plotWidth + 1)};
}

double WindowSampleSeconds(const TimeWindow& window, int sampleIndex, double framesPerSecond) {
    return framesPerSecond > 0.0 ? (sampleIndex + window.start) / framesPerSecond : 0.0;
}
