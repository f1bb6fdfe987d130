#pragma once
// The record of one gate chart as the realtime and capture pages keep it in their settings
// sections, and its keys.
#include <cstdint>
#include <vector>

#include "SettingsKeys.h"

struct GateChartSettings {
    uint32_t ActiveColor = 0xff000000;    // plot background
    uint32_t InactiveColor = 0xbfc3c3c3;  // shading of gates beyond the maximum range
    int64_t ValueAutoScale = 0;
    int64_t ValueDisplayMin = 0;
    int64_t ValueDisplayMax = 100;
    int64_t WaveLineWidth = 5;
};

// The motion chart's keys, then the motionless chart's, as both pages' sections name them.
void AddGateChartKeys(std::vector<SettingsKey>& keys, GateChartSettings& motion, GateChartSettings& motionless);
