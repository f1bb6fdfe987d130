#include "ObjectInfoSettings.h"

#include <algorithm>
#include <cmath>

namespace {

void AddChartKeys(std::vector<SettingsKey>& keys, const char* const names[6], GateChartSettings& chart) {
    keys.push_back({names[0], 6, &chart.ActiveColor});
    keys.push_back({names[1], 6, &chart.InactiveColor});
    keys.push_back({names[2], 2, &chart.ValueAutoScale});
    keys.push_back({names[3], 5, &chart.ValueDisplayMin});
    keys.push_back({names[4], 5, &chart.ValueDisplayMax});
    keys.push_back({names[5], 5, &chart.WaveLineWidth});
}

std::vector<SettingsKey> Keys(ObjectInfoSettings& s) {
    std::vector<SettingsKey> keys = {{"SaveRadarData", 2, &s.SaveRadarData}, {"RadarDataFPS", 10, &s.RadarDataFPS}};
    AddGateChartKeys(keys, s.Motion, s.Motionless);
    keys.push_back({"DistanceWaveWnd_ActiveColor", 6, &s.DistanceActiveColor});
    keys.push_back({"DistanceWaveWnd_InactiveColor", 6, &s.DistanceInactiveColor});
    keys.push_back({"DistanceWaveWnd_WaveLineWidth", 5, &s.DistanceWaveLineWidth});
    return keys;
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

void ObjectInfoSettings::Load(const std::function<std::optional<std::string>(const char*)>& read) {
    LoadSettingsKeys(Keys(*this), read);
}

void ObjectInfoSettings::Store(const SettingsWrite& write) const {
    StoreSettingsKeys(Keys(const_cast<ObjectInfoSettings&>(*this)), write);
}

int ObjectInfoSettings::HistoryLength() const {
    // A day of reports at most: a mistyped rate must not allocate without bound.
    constexpr double kMaxLength = 24.0 * 3600.0 * 100.0;
    const double length = std::round(RadarDataFPS * 60.0);
    if (!(length >= 1.0))
        return 1;
    return int(std::min(length, kMaxLength));
}

uint64_t ObjectInfoSettings::StorageBytesPerHour() const {
    const double bytes = std::round(RadarDataFPS * kReportFrameBytes * 3600.0);
    if (!(bytes > 0.0))
        return 0;
    return bytes >= 1.8e19 ? UINT64_MAX : uint64_t(bytes);
}
