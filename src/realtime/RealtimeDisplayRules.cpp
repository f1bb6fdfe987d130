/*
 * Stateless rules that turn report values into what the page displays, and chart values into pixel
 * columns. Right edges are exclusive in the history bar's runs.
 */
#include "RealtimeDisplayRules.h"

#include <algorithm>
#include <cmath>

bool IsPowerSupplyAbnormal(uint32_t powerInterference) { return (powerInterference & 0xFFFF) == 2; }

int InterferenceKHz(uint32_t powerInterference) { return int(powerInterference >> 16); }

// Uses the low nibble of the state, so 0x12 counts as 2. Above 2, update stays false and the
// caller keeps what it shows. A range of 250 cm becomes 2.5 m.
TargetDisplay DecideTargetDisplay(uint8_t state, uint16_t rangeCm, uint32_t powerInterference) {
    TargetDisplay d;
    const int s = state & 0x0F;
    if (s > 2)
        return d;
    d.update = true;
    d.abnormal = IsPowerSupplyAbnormal(powerInterference);
    if (s == 0) {
        d.picture = d.abnormal ? kPictureNoTargetAbnormal : kPictureNoTarget;
        d.rangeMetres = 0.0;
    } else {
        d.picture = d.abnormal ? kPictureTargetAbnormal : kPictureTarget;
        d.rangeMetres = rangeCm / 100.0;
    }
    return d;
}

int InactiveShadeLeft(int left, int right, double detectRangeMax, double rangeResolution) {
    if (!(rangeResolution > 0.0) || !std::isfinite(detectRangeMax))
        return right;
    // For a plot from 0 to 320, a maximum of 6.0 and a resolution of 0.75 give 8 gates of 20
    // pixels, so shading starts at 160.
    const double gates = std::ceil(detectRangeMax / rangeResolution);
    const double x = std::trunc(gates * ((right - left) * 0.0625));
    if (x <= 0.0)
        return left;
    return x >= double(right - left) ? right : left + int(x);
}

int RangeLineCut(int left, int right, int fillCount, int historyLength) {
    if (historyLength <= 0)
        return left;
    // 64 bits keep the product below from overflowing. With 105 of 420 entries and a width of 300,
    // the line covers the last 75 pixels.
    const int64_t width = right - left;
    return right - int(width * std::clamp(fillCount, 0, historyLength) / historyLength);
}

std::vector<std::pair<int, int>> HistoryBarRuns(const std::vector<uint8_t>& history, int left, int right) {
    std::vector<std::pair<int, int>> runs;
    const int length = int(history.size());
    if (length == 0 || right <= left)
        return runs;
    const double columnsPerEntry = double(right - left) / length;
    int runStart = -1;
    for (int x = left; x < right; ++x) {
        // Rounding can reach one past the end: with 100 columns for 10 entries, column 96 gives 10
        // and is clamped to 9.
        const int index = std::clamp(int(std::lround((x - left) / columnsPerEntry)), 0, length - 1);
        const bool marked = history[size_t(index)] != 0;
        if (marked && runStart < 0) {
            runStart = x;
        } else if (!marked && runStart >= 0) {
            runs.emplace_back(runStart, x);
            runStart = -1;
        }
    }
    // A run still open at the last column ends at the exclusive right edge.
    if (runStart >= 0)
        runs.emplace_back(runStart, right);
    return runs;
}
