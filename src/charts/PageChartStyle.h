#pragma once
// The look the realtime and capture pages' charts share.
#include <cstdint>

namespace page_chart {

inline constexpr uint32_t kBackColor = 0x2A323C;
// Wave colours, 0xAABBGGRR.
inline constexpr uint32_t kEnergyWaveColor = 0xff00ff00;
inline constexpr uint32_t kTriggerWaveColor = 0xff0000ff;     // red
inline constexpr uint32_t kMotionlessWaveColor = 0xff00ffff;  // yellow
// Label and legend colours, 0xAARRGGBB.
inline constexpr uint32_t kLabelColor = 0xffffffff;
inline constexpr uint32_t kEnergyLegendColor = 0xff00ff00;
inline constexpr uint32_t kTriggerLegendColor = 0xffff0000;
inline constexpr uint32_t kMotionlessLegendColor = 0xffffff00;
// Metres at the top of a range chart's value axis.
inline constexpr double kRangeAxisMax = 11.2;

}  // namespace page_chart
