// The plate chosen behind a label matches the one a direct evaluation of the contrast formula
// picks, so reading luminance from a table and stopping at the first faint pixel change nothing.
#include "ChartContrast.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

double ReferenceLuminance(uint32_t argb) {
    auto linear = [](uint32_t channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear((argb >> 16) & 0xff) + 0.7152 * linear((argb >> 8) & 0xff) + 0.0722 * linear(argb & 0xff);
}

double ReferenceContrast(uint32_t a, uint32_t b) {
    const double la = ReferenceLuminance(a), lb = ReferenceLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The least-alpha plate found by checking every pixel, with no shortcut.
TextPlate ReferencePlate(uint32_t text, const std::vector<uint32_t>& backdrop) {
    constexpr double kTarget = kMinTextContrast + 0.3;
    auto worst = [&](uint32_t plate) {
        double w = 21.0;
        for (uint32_t pixel : backdrop) w = std::min(w, ReferenceContrast(text, plate ? BlendOver(plate, pixel) : pixel));
        return w;
    };
    if (worst(0) >= kTarget) return {};
    const uint32_t base = ReferenceContrast(text, 0xff000000u) >= ReferenceContrast(text, 0xffffffffu) ? 0 : 0xffffffu;
    for (uint32_t alpha = 96; alpha < 255; alpha += 16)
        if (worst((alpha << 24) | base) >= kTarget) return {true, (alpha << 24) | base};
    return {true, 0xff000000u | base};
}

TEST(ChartsContrast, LuminanceAndContrastEqualTheFormulaForEveryChannelValue) {
    for (uint32_t v = 0; v < 256; ++v) {
        const uint32_t colours[] = {0xff000000u | v << 16, 0xff000000u | v << 8, 0xff000000u | v,
                                    0xff000000u | v << 16 | (255 - v) << 8 | (v * 7 & 0xff)};
        for (uint32_t c : colours) {
            EXPECT_EQ(RelativeLuminance(c), ReferenceLuminance(c)) << std::hex << c;
            EXPECT_EQ(ContrastRatio(c, 0xff2a323cu), ReferenceContrast(c, 0xff2a323cu)) << std::hex << c;
        }
    }
}

TEST(ChartsContrast, PlateEqualsTheOneAFullCheckPicks) {
    std::mt19937 rng(18);
    std::uniform_int_distribution<uint32_t> channel(0, 255);
    auto colour = [&] { return 0xff000000u | channel(rng) << 16 | channel(rng) << 8 | channel(rng); };
    const uint32_t texts[] = {0xffffffffu, 0xff000000u, 0xff00c000u, 0xffffd700u, 0xff4060ffu, 0xff808080u};
    std::vector<std::vector<uint32_t>> backdrops = {
        {},                                             // a label off the plot
        std::vector<uint32_t>(200, 0xff000000u),        // one dark run
        std::vector<uint32_t>(200, 0xfff0f0f0u),        // one light run
        std::vector<uint32_t>(200, 0xff808080u),        // mid grey: faint for most texts
    };
    // A wave crossing a dark plot: long runs broken by a few faint pixels, the last one at the end.
    std::vector<uint32_t> crossed(300, 0xff101010u);
    crossed[150] = crossed[151] = 0xffe0e0e0u;
    crossed.back() = 0xff00c000u;
    backdrops.push_back(crossed);
    for (int i = 0; i < 20; ++i) {
        std::vector<uint32_t> mixed(64);
        for (uint32_t& p : mixed) p = colour();
        backdrops.push_back(mixed);
    }
    for (uint32_t text : texts)
        for (size_t b = 0; b < backdrops.size(); ++b) {
            const TextPlate expected = ReferencePlate(text, backdrops[b]);
            const TextPlate got = PlateForText(text, backdrops[b]);
            EXPECT_EQ(got.needed, expected.needed) << std::hex << text << " backdrop " << std::dec << b;
            EXPECT_EQ(got.argb, expected.argb) << std::hex << text << " backdrop " << std::dec << b;
        }
}

// Labels are set down on the plot a row's run at a time: every alpha over every backdrop level
// gives each channel the premultiplied text plus the backdrop's share rounded to nearest, in runs
// of odd length as well, so that a pixel left for after a vector step is blended alike.
TEST(ChartContrastTest, LabelPixelsBlendOverTheBackdropRoundedToNearest) {
    std::vector<uint32_t> over, backdrop;
    for (uint32_t alpha = 0; alpha < 256; ++alpha)
        for (uint32_t d = 0; d < 256; ++d) {
            over.push_back(alpha << 24 | alpha << 16 | (alpha / 2) << 8 | (d & 1 ? 255 : 0));
            backdrop.push_back(0xff000000u | d << 16 | (255 - d) << 8 | d / 3);
        }
    auto expected = [](uint32_t s, uint32_t d) {
        uint32_t out = 0xff000000u;
        for (int shift : {16, 8, 0}) {
            const double share = ((d >> shift) & 0xff) * (255 - (s >> 24)) / 255.0;
            out |= uint32_t(std::min<long>(255, long((s >> shift) & 0xff) + std::lround(share))) << shift;
        }
        return out;
    };
    for (const int count : {int(over.size()), 7, 1}) {
        std::vector<uint32_t> blended(backdrop.begin(), backdrop.begin() + count);
        BlendPremultipliedOver(over.data(), blended.data(), count);
        int wrong = 0;
        for (int i = 0; i < count; ++i)
            if (blended[size_t(i)] != expected(over[size_t(i)], backdrop[size_t(i)]) && ++wrong <= 5)
                ADD_FAILURE() << std::hex << over[size_t(i)] << " over " << backdrop[size_t(i)] << ": "
                              << blended[size_t(i)];
        EXPECT_EQ(wrong, 0) << "of " << count;
    }
}

}  // namespace
