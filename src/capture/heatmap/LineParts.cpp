#include "LineParts.h"

#include <QImage>
#include <QPaintEngine>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ShareOut.h"

bool DrawLinesInParts(QPainter& painter, const QRect& clip, const std::vector<QLineF>& lines, const QPen& pen) {
    constexpr size_t kParts = 4, kSmallest = 64;
    const QTransform device = painter.deviceTransform();
    // Only a painter of pixels: a vector one (a picture saved as SVG) keeps lines as lines.
    if (painter.paintEngine() == nullptr || painter.paintEngine()->type() != QPaintEngine::Raster ||
        lines.size() < kParts * kSmallest || device.type() > QTransform::TxTranslate ||
        device.dx() != std::floor(device.dx()) || device.dy() != std::floor(device.dy()) ||
        painter.testRenderHint(QPainter::Antialiasing) ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver || pen.color().alpha() != 255)
        return false;
    struct Part {
        size_t first, end;  // lines
        QRect band;         // the columns of the clip its lines reach
        QImage picture;
    };
    std::vector<Part> parts(kParts);
    const int reach = int(std::ceil(pen.widthF())) + 2;
    for (size_t k = 0; k < kParts; ++k) {
        Part& part = parts[k];
        part.first = lines.size() * k / kParts;
        part.end = lines.size() * (k + 1) / kParts;
        double left = lines[part.first].x1(), right = left;
        for (size_t i = part.first; i < part.end; ++i) {
            const QLineF& line = lines[i];
            // A line that is not a number may spoil the painter's batch it falls in, and the
            // parts batch differently.
            if (!std::isfinite(line.x1()) || !std::isfinite(line.y1()) || !std::isfinite(line.x2()) ||
                !std::isfinite(line.y2()))
                return false;
            left = std::min({left, line.x1(), line.x2()});
            right = std::max({right, line.x1(), line.x2()});
        }
        // Parts are bands of the clip's columns: lines reaching far beyond it go to the painter.
        if (!(left >= clip.left() - reach && right <= clip.right() + 1 + reach)) return false;
        part.band = QRect(QPoint(int(std::floor(left)) - reach, clip.top()), QPoint(int(std::ceil(right)) + reach, clip.bottom()))
                        .intersected(clip);
    }
    ShareOut(int(kParts), [&](int k) {
        Part& part = parts[size_t(k)];
        if (part.band.isEmpty()) return;
        part.picture = QImage(part.band.size(), QImage::Format_ARGB32_Premultiplied);
        part.picture.fill(Qt::transparent);
        QPainter partPainter(&part.picture);
        partPainter.translate(-part.band.left(), -part.band.top());
        partPainter.setClipRect(clip);
        partPainter.setPen(pen);
        partPainter.drawLines(lines.data() + part.first, int(part.end - part.first));
    });
    for (const Part& part : parts)
        if (!part.picture.isNull()) painter.drawImage(part.band.topLeft(), part.picture);
    return true;
}

