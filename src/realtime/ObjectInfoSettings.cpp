/*
 * Ties the section's keys to the struct's fields in one table that loading and storing share, so a
 * key added there is both read and written. The chart's history length and the storage estimate
 * are derived from the report rate.
 */
#include "ObjectInfoSettings.h"

#include <algorithm>
#include <cmath>

namespace {


std::vector<SettingsKey> Keys(ObjectInfoSettings& s) {
    std::vector<SettingsKey> keys = {{"SaveRadarData", 2, &s.SaveRadarData}, {"RadarDataFPS", 10, &s.RadarDataFPS}};
    AddGateChartKeys(keys, s.Motion, s.Motionless);
    keys.push_back({"DistanceWaveWnd_ActiveColor", 6, &s.DistanceActiveColor});
    keys.push_back({"DistanceWaveWnd_InactiveColor", 6, &s.DistanceInactiveColor});
    keys.push_back({"DistanceWaveWnd_WaveLineWidth", 5, &s.DistanceWaveLineWidth});
    return keys;
}

}  // namespace

void ObjectInfoSettings::Load(const std::function<std::optional<std::string>(const char*)>& read) {
    LoadSettingsKeys(Keys(*this), read);
}

void ObjectInfoSettings::Store(const SettingsWrite& write) const {
    // The table holds non-const field pointers, hence the cast.
    StoreSettingsKeys(Keys(const_cast<ObjectInfoSettings&>(*this)), write);
}

int ObjectInfoSettings::HistoryLength() const {
    // A day of reports at most: a mistyped rate must not allocate without bound.
    constexpr double kMaxLength = 24.0 * 3600.0 * 100.0;
    const double length = std::round(RadarDataFPS * 60.0);
    // Written negated so that NaN also ends up as 1.
    if (!(length >= 1.0))
        return 1;
    // Limited while still a double, before the cast to int could overflow. The default rate of 7
    // gives 420.
    return int(std::min(length, kMaxLength));
}

uint64_t ObjectInfoSettings::StorageBytesPerHour() const { return ::StorageBytesPerHour(RadarDataFPS); }
