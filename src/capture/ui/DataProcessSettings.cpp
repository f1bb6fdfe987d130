/*
 * Ties the capture page's settings to named keys. Load and Store run over the one table that Keys
 * builds, so a key added there is both read and written. The save folder is handled apart from it,
 * because its text is turned into a local path on reading and may have to go back unchanged.
 */
#include "DataProcessSettings.h"

#include <vector>

#include "Korvel_Common.h"
#include "SettingsPaths.h"

namespace {

constexpr size_t kMaxPathChars = 259;

// The entries point into s, so the list must not outlive it.
std::vector<SettingsKey> Keys(DataProcessSettings& s) {
    std::vector<SettingsKey> keys = {{"RadarDataFPS", 10, &s.RadarDataFPS}};
    AddGateChartKeys(keys, s.Motion, s.Motionless);
    keys.push_back({"DistanceWaveWnd_ActiveColor", 6, &s.Distance.ActiveColor});
    keys.push_back({"DistanceWaveWnd_InactiveColor", 6, &s.Distance.InactiveColor});
    keys.push_back({"DistanceWaveWnd_WaveLineWidth", 5, &s.Distance.WaveLineWidth});
    keys.push_back({"ScanTime", 5, &s.ScanTime});
    return keys;
}

}  // namespace

std::string DefaultCaptureFolder(const std::string& programFolder) {
    CBaseStringW folder;
    CombinePathNameW(folder, programFolder, "CaptureData");
    return folder;
}

void DataProcessSettings::Load(const std::function<std::optional<std::string>(const char*)>& read,
                               const std::string& programFolder) {
    LoadSettingsKeys(Keys(*this), read);
    const std::optional<std::string> path = read("SaveFilePath");
    const std::optional<std::string> local = path && !path->empty() ? LocalSettingsPath(*path, programFolder) : std::nullopt;
    SaveFilePath = local ? *local : DefaultCaptureFolder(programFolder);
    if (SaveFilePath.size() > kMaxPathChars)
        SaveFilePath.resize(kMaxPathChars);
    // Noted after the cut to length, so Store compares like with like. When the text gave no local
    // path, StoredPathRead is the default folder, and the original text is written back as long as
    // that folder stays.
    StoredPathText = path.value_or("");
    StoredPathRead = SaveFilePath;
}

void DataProcessSettings::Store(const SettingsWrite& write,
                                const std::string& programFolder) const {
    StoreSettingsKeys(Keys(const_cast<DataProcessSettings&>(*this)), write);
    // An unchanged folder keeps the text it was read from, so a file shared with another system
    // keeps that system's form (and "D:\Data" is not lost by a visit here).
    const bool unchanged = !StoredPathText.empty() && SaveFilePath == StoredPathRead;
    write("SaveFilePath", unchanged ? StoredPathText : GetFileRelativePathA(SaveFilePath, programFolder),
          SettingsText::Exact);
}
