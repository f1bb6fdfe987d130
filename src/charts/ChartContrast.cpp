#include "ChartContrast.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "VectorCode.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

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

void BlendPremultipliedOver(const uint32_t* over, uint32_t* opaque, int count)
{
    int i = 0;
#if QUENTA_VECTOR_SSE2
    // Two pixels at a time in 16-bit lanes; (t + 127) / 255 for t up to 255 * 255 is exactly
    // (t + 128 + ((t + 128) >> 8)) >> 8, and the saturating pack keeps each channel at most 255.
    const __m128i zero = _mm_setzero_si128(), all = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
    const __m128i opaqueAlpha = _mm_set1_epi32(int(0xff000000u));
    for (; i + 2 <= count; i += 2) {
        const __m128i s = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(over + i)), zero);
        const __m128i d = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(opaque + i)), zero);
        // Each pixel's alpha in all four of its lanes.
        const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xff), 0xff);
        const __m128i t = _mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(all, alpha)), half);
        const __m128i scaled = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
        const __m128i sum = _mm_packus_epi16(_mm_add_epi16(s, scaled), zero);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(opaque + i), _mm_or_si128(sum, opaqueAlpha));
    }
#endif
    for (; i < count; ++i) {
        const uint32_t s = over[i], inv = 255 - (s >> 24), d = opaque[i];
        auto channel = [&](int shift) {
            return std::min<uint32_t>(255, ((s >> shift) & 0xff) + (((d >> shift) & 0xff) * inv + 127) / 255) << shift;
        };
        opaque[i] = 0xff000000u | channel(16) | channel(8) | channel(0);
    }
}
