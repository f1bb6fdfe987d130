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
    QImage noBuffer;
    std::vector<QPoint> points;
    for (int i = 0; i < m_waveCount; ++i) {
        const WaveRecord& wave = (*m_waves)[i];
        // The screen's reduction at client pixels: at most a span per column, however long the wave.
        double waveMin = 0.0, waveMax = 0.0;
        points.clear();
        (*m_waves)[i].Buffer.BuildPolyline(m_plotRect, m_displayMin, m_displayMax, points, waveMin, waveMax);
        FitPointsToPlot(points, m_plotRect, MirrorX != 0, wave.LineWidth);
        if (DrawListener != nullptr) {
            painter.save();
            const int drawn = DrawListener->OnDrawWave(painter, noBuffer, nullptr, m_clientWidth, m_clientHeight, 0,
                                                       m_plotRect, i, points, wave.LineWidth, wave.Color,
                                                       DrawListenerContext);
            painter.restore();
            if (drawn) continue;
        }
        if (points.size() < 2) continue;  // as on the screen, a single point draws nothing
        const int width = std::max(wave.LineWidth, 1);
        const double shift = PixelCentreShift(width);
        QPolygonF line;
        line.reserve(static_cast<qsizetype>(points.size()));
        for (const QPoint& p : points) line << QPointF(p.x() + shift, p.y() + shift);
        QPen pen(QColor::fromRgba(WaveColorToArgb(wave.Color)));
        pen.setWidth(width);
        pen.setJoinStyle(Qt::RoundJoin);
        pen.setCapStyle(Qt::FlatCap);
        painter.save();
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPolyline(line);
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
