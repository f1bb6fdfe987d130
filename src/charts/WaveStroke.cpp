#include "WaveStroke.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <algorithm>
#include <climits>
#include <cmath>

#include "VectorCode.h"

namespace {

// Without the column rasteriser (a portable-only build) every stroke is the painter's.
constexpr bool kColumnRasteriser = QUENTA_HAND_RASTERISER;

// Rows a pen of width w covers at column offset d from a path point, as [y - up, y + down]:
// pixel centres inside the disc of radius w/2, lower edges inclusive, upper exclusive, which is
// how the painter's aliased fill treats the same disc (a 4-pixel line covers y-2 .. y+1).
struct DiscColumn {
    int up;
    int down;
};

std::vector<DiscColumn> PenDisc(int width, int& firstOffset)
{
    const double r = width / 2.0;
    firstOffset = -static_cast<int>(std::floor(r));
    const int lastOffset = static_cast<int>(std::ceil(r)) - 1;
    std::vector<DiscColumn> disc;
    for (int d = firstOffset; d <= lastOffset; ++d) {
        const double h = std::sqrt(std::max(0.0, r * r - static_cast<double>(d) * d));
        disc.push_back({static_cast<int>(std::floor(h)), static_cast<int>(std::ceil(h)) - 1});
    }
    return disc;
}

bool RunsOneWay(const std::vector<QPoint>& points)
{
    const int direction = points.back().x() >= points.front().x() ? 1 : -1;
    for (size_t i = 1; i < points.size(); ++i)
        if ((points[i].x() - points[i - 1].x()) * direction < 0) return false;
    return true;
}

// Row range [lo, hi] per column xa + k of the one-pixel centre line of the stroke. The line is
// sampled at pixel centres (x + 0.5, y + 0.5) as the painter's aliased fill samples it: flat
// segments give one row per column, steep ones one column per row. The centre is snapped down
// for odd pen widths and to nearest for even ones, so that dilating it by the pen's disc covers
// the rows the painter's half-open fill covers.
void TracePath(const std::vector<QPoint>& points, int lineWidth, int xa, std::vector<int>& lo, std::vector<int>& hi)
{
    const double snap = lineWidth % 2 ? 0.0 : 0.5;
    const int columns = static_cast<int>(lo.size());
    auto cover = [&](int x, int y0, int y1) {
        const int k = std::clamp(x - xa, 0, columns - 1);
        lo[k] = std::min(lo[k], std::min(y0, y1));
        hi[k] = std::max(hi[k], std::max(y0, y1));
    };
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        QPoint p = points[i], q = points[i + 1];
        if (p.x() > q.x()) std::swap(p, q);
        const int dx = q.x() - p.x(), dy = q.y() - p.y();
        if (dx == 0) {
            cover(p.x(), p.y(), q.y() + (dy > 0 ? -1 : dy < 0 ? 1 : 0));
        } else if (std::abs(dy) <= dx) {
            const double slope = static_cast<double>(dy) / dx;
            for (int x = p.x(); x < q.x(); ++x) {
                const int y = static_cast<int>(std::floor(p.y() + slope * (x + 0.5 - p.x()) + snap));
                cover(x, y, y);
            }
        } else {
            // x(y) is monotone (each step of it rounds monotonically), so each of its few values
            // is found with its run of rows by bisection rather than row by row: a wave's tall
            // min/max columns would cost a pass over every row they span.
            const double slope = static_cast<double>(dx) / dy;
            const auto columnOf = [&](int y) {
                return static_cast<int>(std::floor(p.x() + slope * (y + 0.5 - p.y()) + snap));
            };
            const int yFrom = std::min(p.y(), q.y()), yTo = std::max(p.y(), q.y());
            for (int y = yFrom; y < yTo;) {
                const int x = columnOf(y);
                int low = y, high = yTo - 1;  // the run's last row lies in [low, high]
                while (low < high) {
                    const int mid = low + (high - low + 1) / 2;
                    if (columnOf(mid) == x)
                        low = mid;
                    else
                        high = mid - 1;
                }
                cover(x, y, low);
                y = low + 1;
            }
        }
    }
}

inline uint32_t Blend(uint32_t dst, uint32_t src, uint32_t alpha)
{
    const uint32_t inv = 255 - alpha;
    const uint32_t rb = (((src & 0xff00ffu) * alpha + (dst & 0xff00ffu) * inv + 0x800080u) >> 8) & 0xff00ffu;
    const uint32_t g = (((src & 0x00ff00u) * alpha + (dst & 0x00ff00u) * inv + 0x008000u) >> 8) & 0x00ff00u;
    return 0xff000000u | rb | g;
}

}  // namespace

bool RasterizeMonotonePolyline(QImage& image, const WaveRect& clip, const std::vector<QPoint>& points, uint32_t argb,
                               int lineWidth)
{
    if (image.format() != QImage::Format_RGB32) return false;
    if (points.size() < 2) return true;  // a single point draws nothing, as with the painter
    if (!RunsOneWay(points) || points.front().x() == points.back().x()) return false;

    const WaveRect area = clip.BoundedBy({0, 0, image.width(), image.height()});
    const uint32_t alpha = argb >> 24;
    if (area.IsEmpty() || alpha == 0) return true;

    const auto [minIt, maxIt] =
        std::minmax_element(points.begin(), points.end(), [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    const int xa = minIt->x(), xb = maxIt->x();
    const int columns = xb - xa + 1;
    std::vector<int> lo(columns, INT_MAX), hi(columns, INT_MIN);
    TracePath(points, lineWidth, xa, lo, hi);

    int firstOffset = 0;
    const std::vector<DiscColumn> disc = PenDisc(std::max(lineWidth, 1), firstOffset);
    const int discWidth = static_cast<int>(disc.size());

    // Flat ends: nothing left of the first or right of the last column, as the painter's
    // half-open fill of the end segments.
    const int xFrom = std::max(xa, area.left);
    const int xTo = std::min(xb - 1, area.right - 1);
    uint8_t* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    const uint32_t colour = argb | 0xff000000u;
    for (int x = xFrom; x <= xTo; ++x) {
        int top = INT_MAX, bottom = INT_MIN;
        for (int j = 0; j < discWidth; ++j) {
            const int k = x - (firstOffset + j) - xa;  // path column whose disc reaches x
            if (k < 0 || k >= columns || lo[k] > hi[k]) continue;
            // At the disc's rim (no height) a vertical run still covers all but its last row.
            const int from = lo[k] - disc[j].up, to = hi[k] + disc[j].down;
            if (from > to) continue;
            top = std::min(top, from);
            bottom = std::max(bottom, to);
        }
        top = std::max(top, area.top);
        bottom = std::min(bottom, area.bottom - 1);
        uint8_t* column = bits + static_cast<qsizetype>(x) * 4;
        for (int y = top; y <= bottom; ++y) {
            uint32_t* pixel = reinterpret_cast<uint32_t*>(column + y * stride);
            *pixel = alpha == 255 ? colour : Blend(*pixel, colour, alpha);
        }
    }
    return true;
}

void DrawDeviceWavePolyline(QPainter& painter, QImage& image, const WaveRect& deviceClip,
                            const std::vector<QPoint>& devicePoints, uint32_t argb, int deviceWidth)
{
    if (devicePoints.empty()) return;
    if (kColumnRasteriser && deviceWidth > 1 &&
        RasterizeMonotonePolyline(image, deviceClip, devicePoints, argb, deviceWidth))
        return;
    const double ratio = image.devicePixelRatio();
    painter.save();
    painter.setWorldTransform(QTransform::fromScale(1.0 / ratio, 1.0 / ratio));
    painter.setClipRect(deviceClip.ToQRect());
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgba(argb));
    pen.setWidth(deviceWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPolyline(devicePoints.data(), static_cast<int>(devicePoints.size()));
    painter.restore();
}

void DrawWavePolyline(QPainter& painter, QImage& image, const WaveRect& clip, const std::vector<QPoint>& points,
                      uint32_t argb, int lineWidth)
{
    if (points.empty()) return;
    const double ratio = image.devicePixelRatio();
    if (ratio != 1.0) {
        // The buffer has more device pixels than client ones: the stroke is rasterised at the
        // device's resolution, with a pen as wide as lineWidth client pixels.
        auto device = [ratio](int v) { return static_cast<int>(std::lround(v * ratio)); };
        std::vector<QPoint> devicePoints;
        devicePoints.reserve(points.size());
        for (const QPoint& p : points) devicePoints.emplace_back(device(p.x()), device(p.y()));
        const WaveRect deviceClip{device(clip.left), device(clip.top), device(clip.right), device(clip.bottom)};
        const int deviceWidth = std::max(1, device(std::max(lineWidth, 1)));
        if (kColumnRasteriser && deviceWidth > 1 &&
        RasterizeMonotonePolyline(image, deviceClip, devicePoints, argb, deviceWidth))
        return;
    } else if (kColumnRasteriser && lineWidth > 1 && RasterizeMonotonePolyline(image, clip, points, argb, lineWidth)) {
        // One-pixel lines are the painter's fast path already, and exactly its look.
        return;
    }
    painter.save();
    painter.setClipRect(clip.ToQRect());
    painter.setRenderHint(QPainter::Antialiasing, false);
    QPen pen(QColor::fromRgba(argb));
    pen.setWidth(lineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    painter.restore();
}
