/*
 * Pure arithmetic behind the chart's picture: where the plot and its bands lie, where curve points
 * may be drawn, and how the value range reacts to scaling, zooming and dragging. ComputeBandLayout
 * yields the plot rectangle, which the point and range functions then take as a parameter. Nothing
 * is stored here; results go back through return values and reference parameters, so the caller
 * owns the display range and the band sizes.
 */
#include "ChartLayout.h"

#include <cmath>
#include <cstdlib>

BandLayout ComputeBandLayout(int width, int height, const int visible[kBandCount], int size[kBandCount],
                             const QMargins margins[kBandCount])
{
    // Zeroing comes before the sizes are read below, so the plot and the remaining bands take over
    // a hidden band's space.
    for (int b = 0; b < kBandCount; ++b)
        if (!visible[b]) size[b] = 0;
    const int l = size[kLeftBand], r = size[kRightBand], t = size[kTopBand], bt = size[kBottomBand];

    BandLayout layout;
    // Side bands stop at the top and bottom bands, so the corners belong to none. A client of 800
    // x 600 with left 50 and bottom 24 gives left {0, 0, 50, 576}, bottom {50, 576, 800, 600} and
    // plot {50, 0, 800, 576}.
    const WaveRect raw[kBandCount] = {
        {0, t, l, height - bt},
        {width - r, t, width, height - bt},
        {l, 0, width - r, t},
        {l, height - bt, width - r, height},
    };
    for (int b = 0; b < kBandCount; ++b) {
        if (!visible[b]) continue;
        const QMargins& m = margins[b];
        layout.band[b] = {raw[b].left + m.left(), raw[b].top + m.top(), raw[b].right - m.right(),
                          raw[b].bottom - m.bottom()};
    }
    // Bands wider than the client leave an empty plot rather than a negative one.
    layout.plot = {l, t, std::max(l, width - r), std::max(t, height - bt)};
    return layout;
}

void FitPointsToPlot(std::vector<QPoint>& points, const WaveRect& plot, bool mirrorX, int lineWidth)
{
    const int h = lineWidth / 2;
    size_t kept = 0;
    for (const QPoint& p : points) {
        if (!plot.Contains(p)) continue;
        // Mirroring sends x == left to the exclusive right edge; the clamp below brings it back
        // inside.
        int x = mirrorX ? plot.left + plot.right - p.x() : p.x();
        int y = p.y();
        // With plot.left 50 and lineWidth 3, h is 1 and x = 51 moves to 52; with plot.right 800, x
        // = 798 moves to 797.
        if (x - h - 1 < plot.left) x = plot.left + 1 + h;
        else if (x + h + 2 >= plot.right) x = plot.right - h - 2;
        if (y - h - 1 < plot.top) y = plot.top + 1 + h;
        else if (y + h + 2 >= plot.bottom) y = plot.bottom - h - 2;
        // Compacting in place works because kept never runs ahead of the point being read.
        points[kept++] = QPoint(x, y);
    }
    points.resize(kept);
}

bool AutoScaleRange(double lo, double hi, double& displayMin, double& displayMax)
{
    const double span = hi - lo;
    // Written as a negation so that a NaN span is refused too.
    if (!(span > 1e-16)) return false;
    const double width = std::fabs(displayMax - displayMin);
    if (width == 1.5 * span) return false;
    const double centre = (hi + lo) * 0.5;
    // Samples from 0 to 10 give -2.5 to 12.5, a quarter of the span free at each end.
    displayMin = centre - 0.75 * span;
    displayMax = centre + 0.75 * span;
    return true;
}

void ZoomRangeAt(double& displayMin, double& displayMax, const WaveRect& plot, int y, bool zoomIn)
{
    // Row plot.top maps to displayMax and row plot.bottom to displayMin; the plot needs a nonzero
    // height.
    const double v = (displayMin - displayMax) / plot.Height() * (y - plot.top) + displayMax;
    double up = displayMax - v;
    double down = v - displayMin;
    if (zoomIn) {
        up /= 1.25;
        down /= 1.25;
    } else {
        up *= 1.25;
        down *= 1.25;
    }
    // v keeps its row because both distances scale alike: 0 to 100 zoomed in at 75 becomes 15 to
    // 95.
    displayMin = v - down;
    displayMax = v + up;
}

bool DragStepDue(int dy, bool firstMove) { return std::abs(dy) > (firstMove ? 10 : 1); }

void ShiftRangeByRows(double& displayMin, double& displayMax, const WaveRect& plot, int dy)
{
    // Both limits move equally, so the width is kept: 0 to 100 over 200 rows with dy 10 becomes 5
    // to 105.
    const double shift = (displayMax - displayMin) / plot.Height() * dy;
    displayMin += shift;
    displayMax += shift;
}
