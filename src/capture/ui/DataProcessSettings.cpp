#include "DataProcessSettings.h"

#include <variant>
#include <vector>

#include "Korvel_Common.h"

namespace {

constexpr size_t kMaxPathChars = 259;

struct Key {
    const char* name;
    int type;  // DigtalStringToValueA type code
    std::variant<int64_t*, uint32_t*, double*> field;
};

std::vector<Key> Keys(DataProcessSettings& s) {
    std::vector<Key> keys = {{"RadarDataFPS", 10, &s.RadarDataFPS}};
    static const char* const motion[] = {"MotionWaveWnd_ActiveColor",     "MotionWaveWnd_InactiveColor",
                                         "MotionWaveWnd_ValueAutoScale",  "MotionWaveWnd_ValueDisplayMin",
                                         "MotionWaveWnd_ValueDisplayMax", "MotionWaveWnd_WaveLineWidth"};
    static const char* const motionless[] = {
        "MotionlessWaveWnd_ActiveColor",     "MotionlessWaveWnd_InactiveColor",   "MotionlessWaveWnd_ValueAutoScale",
        "MotionlessWaveWnd_ValueDisplayMin", "MotionlessWaveWnd_ValueDisplayMax", "MotionlessWaveWnd_WaveLineWidth"};
    for (auto [names, c] : {std::pair{motion, &s.Motion}, std::pair{motionless, &s.Motionless}}) {
        keys.push_back({names[0], 6, &c->ActiveColor});
        keys.push_back({names[1], 6, &c->InactiveColor});
        keys.push_back({names[2], 2, &c->ValueAutoScale});
        keys.push_back({names[3], 5, &c->ValueDisplayMin});
        keys.push_back({names[4], 5, &c->ValueDisplayMax});
        keys.push_back({names[5], 5, &c->WaveLineWidth});
    }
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
    for (const Key& key : Keys(*this)) {
        const std::optional<std::string> text = read(key.name);
        if (!text || text->empty())
            continue;
        std::visit(
            [&](auto* field) {
                auto value = *field;
                if (DigtalStringToValueA(text->c_str(), -1, &value, key.type))
                    *field = value;
            },
            key.field);
    }
    const std::optional<std::string> path = read("SaveFilePath");
    if (path && !path->empty()) {
        SaveFilePath = GetFileAbsolutePathA(*path, programFolder);
        if (SaveFilePath.size() > kMaxPathChars)
            SaveFilePath.resize(kMaxPathChars);
    } else {
        SaveFilePath = DefaultCaptureFolder(programFolder);
    }
}

void DataProcessSettings::Store(const std::function<void(const char*, const std::string&)>& write,
                                const std::string& programFolder) const {
    for (const Key& key : Keys(const_cast<DataProcessSettings&>(*this))) {
        std::string text;
        if (auto* integer = std::get_if<int64_t*>(&key.field))
            text = StringFormat("%lld", static_cast<long long>(**integer));
        else if (auto* colour = std::get_if<uint32_t*>(&key.field))
            text = key.type == 6 ? StringFormat("0x%08x", **colour) : StringFormat("%u", **colour);
        else
            text = StringFormat("%f", *std::get<double*>(key.field));
        write(key.name, text);
    }
    write("SaveFilePath", GetFileRelativePathA(SaveFilePath, programFolder));
}
