/*
 * Maps a value to a colour by linear interpolation between fixed anchors.
 */
#include "HeatMapColors.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// Anchors at equal steps of t; between them the channels run linearly.
constexpr unsigned char kAnchors[][3] = {
    {68, 1, 84},   {72, 40, 120},  {62, 74, 137},  {49, 104, 142}, {38, 130, 142},
    {31, 158, 137}, {53, 183, 121}, {109, 205, 89}, {180, 222, 44}, {253, 231, 37},
};
// Intervals between the anchors, one fewer than the anchors themselves.
constexpr int kSteps = int(std::size(kAnchors)) - 1;

}  // namespace

QRgb HeatMapColor(double t) {
    if (!(t > 0)) t = 0;  // also a NaN
    t = std::min(t, 1.0) * kSteps;
    // Stops at the last interval, so that t = 1 gives f = 1 there instead of reading past the
    // table. For t = 0.5, low is 4 and f is 0.5, which gives (35, 144, 140).
    const int low = std::min(int(t), kSteps - 1);
    const double f = t - low;
    int channel[3];
    for (int c = 0; c < 3; ++c)
        channel[c] = int(std::lround(kAnchors[low][c] + (kAnchors[low + 1][c] - kAnchors[low][c]) * f));
    return qRgb(channel[0], channel[1], channel[2]);
}

QRgb HeatMapDbColor(double db, double dbMin, double dbMax) {
    // An empty or reversed scale takes the lowest colour, which also avoids dividing by zero.
    return HeatMapColor(dbMax > dbMin ? (db - dbMin) / (dbMax - dbMin) : 0.0);
}
