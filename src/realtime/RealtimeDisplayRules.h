#pragma once
// What the realtime page shows for a report, and the pixel arithmetic of its charts, apart from
// any widget so it is tested directly.
#include <cstdint>
#include <utility>
#include <vector>

// State pictures.
enum : int {
    kPictureNoTarget = 191,
    kPictureTarget = 192,
    kPictureNoTargetAbnormal = 193,
    kPictureTargetAbnormal = 194,
};

// The power supply is abnormal when the low 16 bits of the interference parameter are 2; the high
// 16 bits are the interference frequency in kHz.
bool IsPowerSupplyAbnormal(uint32_t powerInterference);
int InterferenceKHz(uint32_t powerInterference);

struct TargetDisplay {
    bool update = false;     // false: the state is not one the page shows; nothing changes
    int picture = 0;         // one of the state pictures
    double rangeMetres = 0;  // for the range line
    bool abnormal = false;   // add the abnormal power supply line
};
TargetDisplay DecideTargetDisplay(uint8_t state, uint16_t rangeCm, uint32_t powerInterference);

// Left edge of the shading over the gates beyond the maximum range, for a plot from left to
// right: the first gate past ceil(range / resolution) gates, each a sixteenth of the plot. right
// (no shading) when the resolution is not positive.
int InactiveShadeLeft(int left, int right, double detectRangeMax, double rangeResolution);

// Left end of the range line: points left of it are dropped, so before the history is full the
// line covers only the filled right-hand part.
int RangeLineCut(int left, int right, int fillCount, int historyLength);

// Column runs [x1, x2) of the history bar over [left, right) for a history (oldest first): a
// column is marked when the entry it maps to is nonzero.
std::vector<std::pair<int, int>> HistoryBarRuns(const std::vector<uint8_t>& history, int left, int right);
