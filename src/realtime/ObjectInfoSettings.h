#pragma once
// The realtime page's settings section "ObjectInfo": keys, defaults, parsing and writing. The
// section itself is reached through two callables, so this file needs no settings document.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "GateChartSettings.h"
#include "SettingsKeys.h"
#include "StorageRate.h"

constexpr const char* kObjectInfoSection = "ObjectInfo";

struct ObjectInfoSettings {
    int64_t SaveRadarData = 1;
    double RadarDataFPS = 7.0;
    GateChartSettings Motion;
    GateChartSettings Motionless;
    uint32_t DistanceActiveColor = 0xffc3c3c3;    // history bar
    uint32_t DistanceInactiveColor = 0xff000000;  // range chart plot background
    int64_t DistanceWaveLineWidth = 5;

    // read(key): the attribute's text, none when absent. Missing, empty or unparsable values
    // keep the defaults.
    void Load(const std::function<std::optional<std::string>(const char* key)>& read);
    // write(key, text) for every key, in the section's order.
    void Store(const SettingsWrite& write) const;

    // Reports in the range chart's minute: RadarDataFPS x 60 rounded, at least 1.
    int HistoryLength() const;
    // Saved bytes per hour at RadarDataFPS: RadarDataFPS x 141 x 3600 rounded, 0 for a rate <= 0.
    uint64_t StorageBytesPerHour() const;
};
