#pragma once
// A chart saved as SVG, read back: its text, its default size, and the picture it draws at a
// given pixel size, to set beside the chart's own screen grab.
#include <QColor>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace quenta_test {

struct SvgPicture {
    bool valid = false;
    QString text;
    QSize defaultSize;
    QImage drawn;  // Format_RGB32
};

inline SvgPicture ReadSvgPicture(const QString& path, QSize pixels)
{
    SvgPicture picture;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return picture;
    const QByteArray bytes = file.readAll();
    picture.text = QString::fromUtf8(bytes);
    QSvgRenderer renderer(bytes);
    picture.valid = renderer.isValid();
    picture.defaultSize = renderer.defaultSize();
    picture.drawn = QImage(pixels, QImage::Format_RGB32);
    picture.drawn.fill(Qt::magenta);  // what the picture leaves undrawn shows as a difference
    QPainter painter(&picture.drawn);
    renderer.render(&painter);
    return picture;
}

// Elements <name ...> in an SVG text.
inline int SvgElementCount(const QString& text, const QString& name)
{
    return static_cast<int>(text.count(QRegularExpression(QStringLiteral("<%1[\\s>/]").arg(name))));
}

// Share of pixels (0..1) that neither picture explains from what the other has within two
// pixels of the same place: one of its colours, or a blend of two of them (a smoothed edge beside
// an aliased one), up to tolerance. Smoothed or slightly shifted edges of lines and glyphs pass;
// a missing, recoloured or misplaced shape does not.
inline double DifferingShare(const QImage& a, const QImage& b, double tolerance = 48)
{
    if (a.size() != b.size() || a.isNull()) return 1.0;
    constexpr int kReach = 2;
    const QImage x = a.convertToFormat(QImage::Format_RGB32), y = b.convertToFormat(QImage::Format_RGB32);
    auto distanceToBlend = [](QRgb p, QRgb c1, QRgb c2) {
        const double d[3] = {double(qRed(c2) - qRed(c1)), double(qGreen(c2) - qGreen(c1)), double(qBlue(c2) - qBlue(c1))};
        const double e[3] = {double(qRed(p) - qRed(c1)), double(qGreen(p) - qGreen(c1)), double(qBlue(p) - qBlue(c1))};
        const double length = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
        const double t = length > 0 ? std::clamp((e[0] * d[0] + e[1] * d[1] + e[2] * d[2]) / length, 0.0, 1.0) : 0.0;
        double sum = 0;
        for (int i = 0; i < 3; ++i) sum += (e[i] - t * d[i]) * (e[i] - t * d[i]);
        return std::sqrt(sum);
    };
    auto explained = [&](const QImage& in, int col, int row, QRgb colour) {
        std::vector<QRgb> around;
        for (int dy = -kReach; dy <= kReach; ++dy)
            for (int dx = -kReach; dx <= kReach; ++dx) {
                const int c = col + dx, r = row + dy;
                if (c < 0 || r < 0 || c >= in.width() || r >= in.height()) continue;
                const QRgb seen = in.pixel(c, r);
                if (std::find(around.begin(), around.end(), seen) == around.end()) around.push_back(seen);
            }
        for (size_t i = 0; i < around.size(); ++i)
            for (size_t j = i; j < around.size(); ++j)
                if (distanceToBlend(colour, around[i], around[j]) <= tolerance) return true;
        return false;
    };
    qint64 differing = 0;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (!explained(y, col, row, x.pixel(col, row)) || !explained(x, col, row, y.pixel(col, row))) ++differing;
    return double(differing) / (double(x.width()) * x.height());
}

// The SVG at path read back for chart: valid, of the chart's size, holding images pictures (none
// for drawing that is all shapes), and drawing like the chart's screen grab at its pixel ratio.
inline SvgPicture ExpectSvgLikeScreen(const QString& path, QWidget* chart, int images = 0)
{
    // Drawn at the screen's device pixels, as the grab is.
    const QImage screen = chart->grab().toImage().convertToFormat(QImage::Format_RGB32);
    SvgPicture svg = ReadSvgPicture(path, screen.size());
    EXPECT_TRUE(svg.valid) << path.toStdString();
    EXPECT_EQ(svg.defaultSize, chart->size());
    EXPECT_EQ(SvgElementCount(svg.text, QStringLiteral("image")), images);
    const double differing = DifferingShare(screen, svg.drawn);
    EXPECT_LT(differing, 0.005) << "share of pixels that differ: " << differing;
    return svg;
}

}  // namespace quenta_test
