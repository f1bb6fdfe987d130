/*
 * Turns an axis' range and tick count into label texts, rectangles and alignments. ShownDecimals
 * looks at all ticks to choose one precision, TickValue rounds to it and TickText prints the
 * result unless a custom label exists. LabelRect and LabelAlignment place the same tick index
 * inside Rect. Everything is computed from the public fields on each call, so a changed field
 * takes effect at the next call.
 */
#include "Coordinate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

const char* const kChartFontFamily = "黑体";

namespace {
int EffectiveDecimals(int decimals) { return std::clamp(decimals, 0, 15); }
}  // namespace

// Assign Prefix and Suffix after this call, since it clears both.
void CCoordinate::SetFont(int pointSize, uint32_t color, int decimals)
{
    FontPointSize = pointSize;
    TextColor = color;
    Decimals = decimals;
    Prefix.clear();
    Suffix.clear();
}

void CCoordinate::AddLabel(int tick, const std::string& text) { m_labels.push_back({tick, text}); }

void CCoordinate::ClearLabels() { m_labels.clear(); }

namespace {
double RawTickValue(const CCoordinate& axis, int i)
{
    const int n = axis.TickCount;
    // n ticks enclose n - 1 steps; a lone tick gets step 0 and shows Min.
    const double step = n > 1 ? (axis.Max - axis.Min) / (n - 1) : 0.0;
    return axis.Vertical ? axis.Min + (n - i - 1) * step : axis.Min + i * step;
}
}  // namespace

int CCoordinate::ShownDecimals() const
{
    constexpr int kMostAdded = 3;
    const int asked = EffectiveDecimals(Decimals);
    // Ticks 0, 2.8, 5.6, 8.4 and 11.2 fail at 0 decimals and pass at 1. If none of 0 to 2 passes,
    // the result is 3; an asked value of 3 or more skips the loop and is returned unchanged.
    for (int d = asked; d < std::max(asked, kMostAdded); ++d) {
        const double scale = std::pow(10.0, d);
        bool round = true;
        for (int i = 0; i < TickCount && round; ++i) {
            const double scaled = RawTickValue(*this, i) * scale;
            // The tolerance is relative for large values, so binary rounding noise in a product
            // such as 2.8 * 10 does not cost another decimal.
            round = std::abs(scaled - std::round(scaled)) <= 1e-6 * std::max(1.0, std::abs(scaled));
        }
        if (round) return d;
    }
    return std::max(asked, kMostAdded);
}

double CCoordinate::TickValue(int i) const
{
    const double value = RawTickValue(*this, i);
    const double scale = std::pow(10.0, ShownDecimals());
    // Adding 0.0 turns a rounded -0.0 into 0.0, so no "-0" is printed.
    return std::round(scale * value) / scale + 0.0;
}

std::string CCoordinate::TickText(int i) const
{
    for (const CustomLabel& label : m_labels)
        if (label.tick == i) return label.text;
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", ShownDecimals(), TickValue(i));
    return Prefix + number + Suffix;
}

WaveRect CCoordinate::LabelRect(int i) const
{
    const int n = TickCount;
    const int start = Vertical ? Rect.top : Rect.left;
    const double length = Vertical ? Rect.Height() : Rect.Width();
    // End labels get one of n equal cells, inner ones are centred on the n - 1 pitches. A width of
    // 500 with five ticks gives 0 to 100 for tick 0, 63 to 188 for tick 1 and 400 to 500 for tick
    // 4. Neighbouring rectangles can thus overlap, and Draw leaves out texts that would touch.
    // Below two ticks the rectangle is empty.
    const double cell = n >= 2 ? length / n : 0.0;
    const double pitch = n >= 2 ? length / (n - 1) : 0.0;
    int from, to;
    if (i == 0) {
        from = 0;
        to = NearestInt(cell);
    } else if (i == n - 1) {
        from = NearestInt((n - 1) * cell);
        to = NearestInt(n * cell);
    } else {
        from = NearestInt((i - 0.5) * pitch);
        to = NearestInt((i + 0.5) * pitch);
    }
    if (Vertical) return {Rect.left, start + from, Rect.right, start + to};
    return {start + from, Rect.top, start + to, Rect.bottom};
}

int CCoordinate::LabelAlignment(int i) const
{
    const int n = TickCount;
    const int along = i == 0 ? 0 : (i == n - 1 ? 2 : 1);
    static constexpr int kHorizontal[3] = {AlignLeft, AlignHCenter, AlignRight};
    static constexpr int kVertical[3] = {AlignTop, AlignVCenter, AlignBottom};
    // Pinned because it indexes the three-element tables below.
    const int across = std::clamp(Align, 0, 2);
    if (Vertical) return kVertical[along] | kHorizontal[across];
    return kHorizontal[along] | kVertical[across];
}
