#include "WaveStroke.h"

#include <QImage>
#include <QPainter>
#include <QPen>

void DrawWavePolyline(QPainter& painter, QImage& image, const WaveRect& clip, const std::vector<QPoint>& points,
                      uint32_t argb, int lineWidth)
{
    (void)image;
    if (points.empty()) return;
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
