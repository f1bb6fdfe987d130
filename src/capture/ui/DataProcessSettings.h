#pragma once
// The capture page's settings section "DataProcess": keys, defaults, parsing and writing. The
// section is reached through two callables, so this file needs no settings document.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

inline constexpr const char* kDataProcessSection = "DataProcess";

struct CaptureChartSettings {
    uint32_t ActiveColor = 0xff000000;    // plot background
    uint32_t InactiveColor = 0xffc3c3c3;  // stored only
    int64_t ValueAutoScale = 0;
    int64_t ValueDisplayMin = 0;
    int64_t ValueDisplayMax = 100;
    int64_t WaveLineWidth = 5;
};

struct DataProcessSettings {
    double RadarDataFPS = 7.0;
    CaptureChartSettings Motion;
    CaptureChartSettings Motionless;
    CaptureChartSettings Distance;  // colours and line width only
    uint32_t ScanTime = 20;         // seconds per slice
    std::string SaveFilePath;       // absolute; empty: the default folder

    // read(key): the attribute's text, none when absent. Missing, empty or unparsable values
    // keep the defaults; SaveFilePath is made absolute against programFolder.
    void Load(const std::function<std::optional<std::string>(const char* key)>& read,
              const std::string& programFolder);
    // write(key, text) for every key; SaveFilePath relative to programFolder where possible.
    void Store(const std::function<void(const char* key, const std::string& text)>& write,
               const std::string& programFolder) const;
};

// The program's folder joined with "CaptureData".
std::string DefaultCaptureFolder(const std::string& programFolder);
