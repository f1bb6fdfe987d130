// CWaveWnd as vector drawing: what the back buffer shows, as shapes and texts.
#include "ChartFont.h"
#include "ChartLayout.h"
#include "WaveWnd.h"

#include <QImage>
#include <QPainter>
#include <QPen>
#include <QPolygonF>

namespace {
// An aliased pen of odd width covers the pixel rows from y - w/2 to y + w/2 around a point on
// row y, which a vector stroke covers when centred on the row's middle; an even width is centred
// on the row's top edge.
double PixelCentreShift(int lineWidth) { return lineWidth % 2 ? 0.5 : 0.0; }
}  // namespace

void CWaveWnd::PaintVector(QPainter& painter)
{
    // The layout, the automatic range and the label plates all come from the screen's paint.
    RenderBackBuffer();
    painter.save();
    painter.fillRect(QRect(0, 0, m_clientWidth, m_clientHeight), QColor::fromRgb(PixelColorToArgb(BackColor)));
    const QRect plot = m_plotRect.ToQRect();
    if (!plot.isEmpty()) {
        // A plot left unfilled shows the layer's first black.
        painter.fillRect(plot, QColor::fromRgb(PlotBackFill ? ColorRefToArgb(PlotBackColor) : 0xff000000u));
        if (DrawListener != nullptr) {
            QImage noLayer;
            painter.save();
            painter.translate(plot.topLeft());
            DrawListener->OnDrawBackground(painter, noLayer, nullptr, plot.width(), plot.height(), 0,
                                           WaveRect{0, 0, plot.width(), plot.height()}, DrawListenerContext);
            painter.restore();
        }
        PaintVectorWaves(painter);
        PaintVectorLabels(painter);
    }
    for (int b = 0; b < kBandCount; ++b) {
        if (m_bandRects[b].IsEmpty()) continue;
        painter.fillRect(m_bandRects[b].ToQRect(), QColor::fromRgb(PixelColorToArgb(BackColor)));
        painter.save();
        painter.setBackgroundMode(Qt::TransparentMode);
        Axis(b).Draw(painter);
        painter.restore();
    }
    painter.restore();
}

void CWaveWnd::PaintVectorWaves(QPainter& painter)
{
    // The screen's reduction, at its device pixels where it has more than the client's: at most
    // a span per column, however long the wave, and the same points the screen draws.
    const bool devicePixels = m_pixelRatio != 1.0;
    const WaveRect devicePlot = DeviceRect(m_plotRect);
    auto deviceWidth = [this](int lineWidth) { return std::max(1, NearestInt(std::max(lineWidth, 1) * m_pixelRatio)); };
    QImage noBuffer;
    std::vector<QPoint> points, devicePoints;
    for (int i = 0; i < m_waveCount; ++i) {
        const WaveRecord& wave = (*m_waves)[i];
        double waveMin = 0.0, waveMax = 0.0;
        points.clear();
        devicePoints.clear();
        (*m_waves)[i].Buffer.BuildPolyline(devicePixels ? devicePlot : m_plotRect, m_displayMin, m_displayMax,
                                           devicePixels ? devicePoints : points, waveMin, waveMax);
        if (devicePixels) {
            FitPointsToPlot(devicePoints, devicePlot, MirrorX != 0, deviceWidth(wave.LineWidth));
            for (const QPoint& p : devicePoints)
                points.emplace_back(NearestInt(p.x() / m_pixelRatio), NearestInt(p.y() / m_pixelRatio));
        } else {
            FitPointsToPlot(points, m_plotRect, MirrorX != 0, wave.LineWidth);
        }
        const std::vector<QPoint> offered = devicePixels && DrawListener != nullptr ? points : std::vector<QPoint>();
        if (DrawListener != nullptr) {
            painter.save();
            const int drawn = DrawListener->OnDrawWave(painter, noBuffer, nullptr, m_clientWidth, m_clientHeight, 0,
                                                       m_plotRect, i, points, wave.LineWidth, wave.Color,
                                                       DrawListenerContext);
            painter.restore();
            if (drawn) continue;
        }
        // As on the screen, beyond a ratio of 1 the stroke lies on the device's pixels: the points
        // the listener left as they were at the device's resolution, edited ones scaled up to it.
        const std::vector<QPoint>* line = &points;
        if (devicePixels && (DrawListener == nullptr || offered == points)) {
            line = &devicePoints;
        } else if (devicePixels) {
            devicePoints.clear();
            for (const QPoint& p : points)
                devicePoints.emplace_back(NearestInt(p.x() * m_pixelRatio), NearestInt(p.y() * m_pixelRatio));
            line = &devicePoints;
        }
        if (line->size() < 2) continue;  // as on the screen, a single point draws nothing
        const double scale = 1.0 / m_pixelRatio;
        const int width = devicePixels ? deviceWidth(wave.LineWidth) : std::max(wave.LineWidth, 1);
        const double shift = PixelCentreShift(width);
        QPolygonF polyline;
        polyline.reserve(static_cast<qsizetype>(line->size()));
        for (const QPoint& p : *line) polyline << QPointF((p.x() + shift) * scale, (p.y() + shift) * scale);
        QPen pen(QColor::fromRgba(WaveColorToArgb(wave.Color)));
        pen.setWidthF(width * scale);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(polyline);
        painter.restore();
    }
    if (DrawListener != nullptr) {
        painter.save();
        DrawListener->OnDrawForeground(painter, noBuffer, nullptr, m_clientWidth, m_clientHeight, 0, m_plotRect,
                                       DrawListenerContext);
        painter.restore();
    }
}

void CWaveWnd::PaintVectorLabels(QPainter& painter) const
{
    for (size_t i = 0; i < m_labelBoxes.size() && i < m_labelDraws.size() && i < m_labelPlates.size(); ++i) {
        const TextBox& box = m_labelBoxes[i];
        const LabelDraw& draw = m_labelDraws[i];
        painter.save();
        if (m_labelPlates[i] != 0) {
            const QRect plate = box.rect.ToQRect().adjusted(-kPlatePadding, -kPlatePadding, kPlatePadding,
                                                            kPlatePadding);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(m_labelPlates[i]));
            painter.drawRoundedRect(QRectF(plate), kPlatePadding + 1, kPlatePadding + 1);
        }
        painter.setFont(ChartFont(draw.fontSizePt));
        painter.setPen(QColor::fromRgba(box.argb));
        painter.drawText(draw.layout, draw.flags, QString::fromStdString(box.text));
        painter.restore();
    }
}
