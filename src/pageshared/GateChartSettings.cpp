/*
 * Appends the settings keys of two gate charts to a caller's list, six for the motion chart and
 * then six for the motionless one. Both charts go through one helper, which pairs a table of names
 * with the fields of the record it is given. The entries are built from the addresses of those
 * fields, so the records must stay in place while the keys are in use.
 */
#include "GateChartSettings.h"

namespace {

// Names are matched to fields by position alone, so a name table must keep the order of the pushes
// below.
void AddChartKeys(std::vector<SettingsKey>& keys, const char* const names[6], GateChartSettings& chart) {
    keys.push_back({names[0], 6, &chart.ActiveColor});
    keys.push_back({names[1], 6, &chart.InactiveColor});
    keys.push_back({names[2], 2, &chart.ValueAutoScale});
    keys.push_back({names[3], 5, &chart.ValueDisplayMin});
    keys.push_back({names[4], 5, &chart.ValueDisplayMax});
    keys.push_back({names[5], 5, &chart.WaveLineWidth});
}

}  // namespace

void AddGateChartKeys(std::vector<SettingsKey>& keys, GateChartSettings& motion, GateChartSettings& motionless) {
    static const char* const motionNames[6] = {
        "MotionWaveWnd_ActiveColor",     "MotionWaveWnd_InactiveColor",   "MotionWaveWnd_ValueAutoScale",
        "MotionWaveWnd_ValueDisplayMin", "MotionWaveWnd_ValueDisplayMax", "MotionWaveWnd_WaveLineWidth"};
    static const char* const motionlessNames[6] = {
        "MotionlessWaveWnd_ActiveColor",     "MotionlessWaveWnd_InactiveColor",
        "MotionlessWaveWnd_ValueAutoScale",  "MotionlessWaveWnd_ValueDisplayMin",
        "MotionlessWaveWnd_ValueDisplayMax", "MotionlessWaveWnd_WaveLineWidth"};
    AddChartKeys(keys, motionNames, motion);
    AddChartKeys(keys, motionlessNames, motionless);
}
