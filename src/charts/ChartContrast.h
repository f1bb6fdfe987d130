#pragma once
// Keeping chart texts readable on whatever lies behind them: relative luminance and contrast as
// the accessibility guidelines define them, and the backing plate a text needs where the colours
// behind it (a light history bar, a plot colour from the settings) leave it too faint.
#include <cstdint>
#include <span>

// Contrast a text needs against what is behind it.
inline constexpr double kMinTextContrast = 4.5;

// Relative luminance (0 black .. 1 white) of the colour part of 0xAARRGGBB.
double RelativeLuminance(uint32_t argb);
// (lighter + 0.05) / (darker + 0.05), from 1 to 21.
double ContrastRatio(uint32_t argb1, uint32_t argb2);
// 0xAARRGGBB drawn over an opaque colour.
uint32_t BlendOver(uint32_t over, uint32_t opaque);
// count premultiplied pixels over[i] set down on the pixels opaque[i], which stay opaque: each
// channel over + opaque * (255 - alpha) / 255, the quotient rounded to nearest, at most 255.
void BlendPremultipliedOver(const uint32_t* over, uint32_t* opaque, int count);

struct TextPlate {
    bool needed = false;
    uint32_t argb = 0;  // black or white, with the least alpha that makes the text readable
};
// The plate for text over the given (opaque) backdrop pixels; none when every pixel already gives
// kMinTextContrast.
TextPlate PlateForText(uint32_t textArgb, std::span<const uint32_t> backdrop);
