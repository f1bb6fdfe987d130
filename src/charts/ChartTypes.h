#pragma once
// Small value types and conversions shared by the chart's core and its widget. QtCore only.
#include <QPoint>
#include <QRect>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

// A rectangle with exclusive right and bottom edges: width = right - left. Chart arithmetic
// (band layout, plot size, column and row offsets) is written in this form throughout.
struct WaveRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    // Inside when left <= x < right and top <= y < bottom.
    bool Contains(QPoint p) const { return p.x() >= left && p.x() < right && p.y() >= top && p.y() < bottom; }
    QRect ToQRect() const { return IsEmpty() ? QRect() : QRect(left, top, right - left, bottom - top); }
    static WaveRect FromQRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
    // The part of this rectangle inside bound (empty when they do not meet).
    WaveRect BoundedBy(const WaveRect& bound) const;
    bool operator==(const WaveRect&) const = default;
};

inline WaveRect WaveRect::BoundedBy(const WaveRect& b) const
{
    WaveRect r{std::max(left, b.left), std::max(top, b.top), std::min(right, b.right), std::min(bottom, b.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
}

// Nearest integer, halves away from zero; NaN gives 0 and values beyond int are pinned, so
// degenerate ranges (yMax == yMin) never reach undefined conversions.
inline int NearestInt(double x)
{
    if (std::isnan(x)) return 0;
    const double r = std::round(x);
    if (r >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (r <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(r);
}

// Colour orders. Each chart property keeps its own; all are turned into 0xAARRGGBB (QRgb) here.
// Wave pens 0xAABBGGRR: red and blue exchanged, alpha kept.
inline uint32_t WaveColorToArgb(uint32_t aabbggrr)
{
    return (aabbggrr & 0xff00ff00u) | ((aabbggrr & 0xffu) << 16) | ((aabbggrr >> 16) & 0xffu);
}
// BackColor is already a pixel value 0x00RRGGBB; the window shows it opaque.
inline uint32_t PixelColorToArgb(uint32_t rrggbb) { return 0xff000000u | (rrggbb & 0x00ffffffu); }
// COLORREF 0x00BBGGRR (plot background, axis text): red and blue exchanged, shown opaque.
inline uint32_t ColorRefToArgb(uint32_t bbggrr) { return 0xff000000u | (WaveColorToArgb(bbggrr) & 0x00ffffffu); }
