#include "ChartContrast.h"

#include <algorithm>
#include <cmath>

namespace {

double Linear(uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double WorstContrast(uint32_t text, std::span<const uint32_t> backdrop, uint32_t plate) {
    double worst = 21.0;
    for (uint32_t pixel : backdrop)
        worst = std::min(worst, ContrastRatio(text, plate ? BlendOver(plate, pixel) : pixel));
    return worst;
}

}  // namespace

double RelativeLuminance(uint32_t argb) {
    return 0.2126 * Linear((argb >> 16) & 0xff) + 0.7152 * Linear((argb >> 8) & 0xff) + 0.0722 * Linear(argb & 0xff);
}

double ContrastRatio(uint32_t a, uint32_t b) {
    const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

uint32_t BlendOver(uint32_t over, uint32_t opaque) {
    const uint32_t alpha = over >> 24;
    auto mix = [&](int shift) {
        const uint32_t o = (over >> shift) & 0xff, u = (opaque >> shift) & 0xff;
        return ((o * alpha + u * (255 - alpha) + 127) / 255) << shift;
    };
    return 0xff000000u | mix(16) | mix(8) | mix(0);
}

TextPlate PlateForText(uint32_t text, std::span<const uint32_t> backdrop) {
    // A little above the minimum, so rounding in the blend and the text's own smoothing keep it.
    constexpr double kTarget = kMinTextContrast + 0.3;
    if (WorstContrast(text, backdrop, 0) >= kTarget) return {};
    // Dark behind light text, light behind dark text.
    const uint32_t base = ContrastRatio(text, 0xff000000u) >= ContrastRatio(text, 0xffffffffu) ? 0x000000u : 0xffffffu;
    for (uint32_t alpha = 96; alpha < 255; alpha += 16)
        if (WorstContrast(text, backdrop, (alpha << 24) | base) >= kTarget) return {true, (alpha << 24) | base};
    return {true, 0xff000000u | base};
}
