#pragma once
// How fast saving the engineering stream fills the disk, for the notice both acquiring pages show.
#include <cstdint>

constexpr int kReportFrameBytes = 141;

// Saved bytes per hour at reportsPerSecond: reportsPerSecond x 141 x 3600 rounded, 0 for a rate <= 0.
uint64_t StorageBytesPerHour(double reportsPerSecond);
