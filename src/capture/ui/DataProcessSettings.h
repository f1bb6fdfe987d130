#pragma once
// The capture page's settings section "DataProcess": keys, defaults, parsing and writing. The
// section is reached through two callables, so this file needs no settings document.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "GateChartSettings.h"
#include "SettingsKeys.h"

inline constexpr const char* kDataProcessSection = "DataProcess";

// The realtime page's chart record; on this page the inactive colour is only stored.
using CaptureChartSettings = GateChartSettings;
inline constexpr uint32_t kCaptureInactiveColor = 0xffc3c3c3;

struct DataProcessSettings {
    double RadarDataFPS = 7.0;
    CaptureChartSettings Motion{.InactiveColor = kCaptureInactiveColor};
    CaptureChartSettings Motionless{.InactiveColor = kCaptureInactiveColor};
    CaptureChartSettings Distance{.InactiveColor = kCaptureInactiveColor};  // colours and line width only
    uint32_t ScanTime = 20;         // seconds per slice
    std::string SaveFilePath;       // absolute; empty: the default folder
    std::string StoredPathText;     // "SaveFilePath" as the file held it, and the folder it gave
    std::string StoredPathRead;

    // read(key): the attribute's text, none when absent. Missing, empty or unparsable values
    // keep the defaults; SaveFilePath is made absolute against programFolder (LocalSettingsPath).
    void Load(const std::function<std::optional<std::string>(const char* key)>& read,
              const std::string& programFolder);
    // write(key, text) for every key; SaveFilePath relative to programFolder where possible.
    void Store(const SettingsWrite& write,
               const std::string& programFolder) const;
};

// The program's folder joined with "CaptureData".
std::string DefaultCaptureFolder(const std::string& programFolder);
