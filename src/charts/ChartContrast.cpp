#include "ChartContrast.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

double Linear(uint32_t channel) {
    const double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Labels are checked against their backdrop on every repaint, so the power curve is looked up
// rather than evaluated per pixel; the table holds the very values Linear gives.
const std::array<double, 256>& LinearTable() {
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (uint32_t c = 0; c < 256; ++c) t[c] = Linear(c);
        return t;
    }();
    return table;
}

double Contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

// Whether every backdrop pixel, under the plate if any, gives the text at least target.
bool ContrastHolds(double textLuminance, std::span<const uint32_t> backdrop, uint32_t plate, double target) {
    uint32_t last = 0;
    bool haveLast = false;
    for (uint32_t pixel : backdrop) {
        // Backdrops are mostly runs of one colour.
        if (haveLast && pixel == last) continue;
        last = pixel;
        haveLast = true;
        if (Contrast(textLuminance, RelativeLuminance(plate ? BlendOver(plate, pixel) : pixel)) < target) return false;
    }
    return true;
}

}  // namespace

double RelativeLuminance(uint32_t argb) {
    const std::array<double, 256>& linear = LinearTable();
    return 0.2126 * linear[(argb >> 16) & 0xff] + 0.7152 * linear[(argb >> 8) & 0xff] + 0.0722 * linear[argb & 0xff];
}

double ContrastRatio(uint32_t a, uint32_t b) { return Contrast(RelativeLuminance(a), RelativeLuminance(b)); }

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
    const double textLuminance = RelativeLuminance(text);
    if (ContrastHolds(textLuminance, backdrop, 0, kTarget)) return {};
    // Dark behind light text, light behind dark text.
    const uint32_t base = ContrastRatio(text, 0xff000000u) >= ContrastRatio(text, 0xffffffffu) ? 0x000000u : 0xffffffu;
    for (uint32_t alpha = 96; alpha < 255; alpha += 16)
        if (ContrastHolds(textLuminance, backdrop, (alpha << 24) | base, kTarget)) return {true, (alpha << 24) | base};
    return {true, 0xff000000u | base};
}
