#pragma once
// The span of frames the capture page's charts show, and the arithmetic of moving it: dragging
// and zooming along the time axis, the cut that hides frames not decoded yet, and frame times.
// No widgets; the page supplies plot geometry in pixels.
#include <cstdint>

struct TimeWindow {
    int start = 0;  // first frame shown
    int end = 0;    // one past the last frame shown; 0 <= start < end <= slice length (or both 0)
    int Count() const { return end - start; }
    bool operator==(const TimeWindow&) const = default;
};

// Frames of the slice, nearest(scanTime x fps). 0 for a rate or time that is not positive (or
// not a number); limited to kMaxSliceFrames so a mistyped rate cannot ask for unbounded arrays.
inline constexpr int kMaxSliceFrames = 86400 * 100;
int SliceLengthFrames(double scanTime, double framesPerSecond);

// Frames that stay visible when zooming in: five seconds' worth (truncated), at least 1.
int MinimumWindowFrames(double framesPerSecond);

// A drag from pressX to x over a plot of plotWidth pixels, the window having started at
// pressStart: the new window of the same count, kept inside 0 .. sliceLength.
TimeWindow DragTimeWindow(const TimeWindow& current, int pressStart, int pressX, int x, int plotWidth,
                          int sliceLength, bool mirrorX);

// A Ctrl+wheel turn (forward zooms in by 1.25) with the cursor at column x - plotLeft: the
// window around the frame under the cursor. Unchanged when the count would not change.
TimeWindow ZoomTimeWindow(const TimeWindow& current, bool forward, int x, int plotLeft, int plotWidth,
                          int sliceLength, double framesPerSecond, bool mirrorX);

// Points of the energy and range curves left of the returned x (mirrored plot) or right of it
// (plain plot) belong to frames not decoded yet and are not drawn.
struct DecodedCut {
    bool mirrored;
    int x;
    bool Hides(int pointX) const { return mirrored ? pointX < x : pointX > x; }
};
DecodedCut DecodedFramesCut(const TimeWindow& window, int frameCount, int plotLeft, int plotWidth, bool mirrorX);

// Seconds of sample sampleIndex of the window.
double WindowSampleSeconds(const TimeWindow& window, int sampleIndex, double framesPerSecond);
