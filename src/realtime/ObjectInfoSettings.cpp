#include "ObjectInfoSettings.h"

#include <algorithm>
#include <cmath>
#include <variant>
#include <vector>

#include "Korvel_Common.h"

namespace {

struct Key {
    const char* name;
    int type;  // DigtalStringToValueA type code
    std::variant<int64_t*, uint32_t*, double*> field;
};

void AddGateChartKeys(std::vector<Key>& keys, const char* const names[6], GateChartSettings& chart) {
    keys.push_back({names[0], 6, &chart.ActiveColor});
    keys.push_back({names[1], 6, &chart.InactiveColor});
    keys.push_back({names[2], 2, &chart.ValueAutoScale});
    keys.push_back({names[3], 5, &chart.ValueDisplayMin});
    keys.push_back({names[4], 5, &chart.ValueDisplayMax});
    keys.push_back({names[5], 5, &chart.WaveLineWidth});
}

std::vector<Key> Keys(ObjectInfoSettings& s) {
    static const char* const motion[6] = {
        "MotionWaveWnd_ActiveColor",     "MotionWaveWnd_InactiveColor",   "MotionWaveWnd_ValueAutoScale",
        "MotionWaveWnd_ValueDisplayMin", "MotionWaveWnd_ValueDisplayMax", "MotionWaveWnd_WaveLineWidth"};
    static const char* const motionless[6] = {
        "MotionlessWaveWnd_ActiveColor",     "MotionlessWaveWnd_InactiveColor",
        "MotionlessWaveWnd_ValueAutoScale",  "MotionlessWaveWnd_ValueDisplayMin",
        "MotionlessWaveWnd_ValueDisplayMax", "MotionlessWaveWnd_WaveLineWidth"};
    std::vector<Key> keys = {{"SaveRadarData", 2, &s.SaveRadarData}, {"RadarDataFPS", 10, &s.RadarDataFPS}};
    AddGateChartKeys(keys, motion, s.Motion);
    AddGateChartKeys(keys, motionless, s.Motionless);
    keys.push_back({"DistanceWaveWnd_ActiveColor", 6, &s.DistanceActiveColor});
    keys.push_back({"DistanceWaveWnd_InactiveColor", 6, &s.DistanceInactiveColor});
    keys.push_back({"DistanceWaveWnd_WaveLineWidth", 5, &s.DistanceWaveLineWidth});
    return keys;
}

}  // namespace

void ObjectInfoSettings::Load(const std::function<std::optional<std::string>(const char*)>& read) {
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
}

void ObjectInfoSettings::Store(const std::function<void(const char*, const std::string&)>& write) const {
    for (const Key& key : Keys(const_cast<ObjectInfoSettings&>(*this))) {
        std::string text;
        if (auto* integer = std::get_if<int64_t*>(&key.field))
            text = StringFormat("%lld", static_cast<long long>(**integer));
        else if (auto* colour = std::get_if<uint32_t*>(&key.field))
            text = StringFormat("0x%08x", **colour);
        else
            text = StringFormat("%f", *std::get<double*>(key.field));
        write(key.name, text);
    }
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
