/*
 * Checks a polyline rasterizer that writes straight into a QImage, with QPainter as the reference.
 * Tests start from the same black 400 by 200 canvas, so any other colour means a painted pixel.
 * RasterizeMonotonePolyline takes lines whose x never reverses; for one that turns back it must
 * return false, and DrawWavePolyline then has to give the painter's own pixels.
 */
#include "WaveStroke.h"

#include "chart_test_print.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <random>
#include <set>

namespace {

const WaveRect kClip{10, 10, 390, 190};

// Steps x by 0 to 3, so neighbouring points can share a column and form a vertical segment. The
// leftward line uses the same random draws with x mirrored as 400 - x (15 becomes 385), so both
// directions test one shape.
std::vector<QPoint> JaggedLine(int seed, bool leftwards)
{
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> row(20, 180), gap(0, 3);
    std::vector<QPoint> points;
    for (int x = 15; x < 385; x += gap(random)) points.emplace_back(leftwards ? 400 - x : x, row(random));
    return points;
}

QImage Blank()
{
    QImage image(400, 200, QImage::Format_RGB32);
    image.fill(0xff000000u);
    return image;
}

QImage PainterReference(const std::vector<QPoint>& points, int width)
{
    QImage image = Blank();
    QPainter painter(&image);
    QPen pen(QColor(0, 255, 0));
    pen.setWidth(width);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    painter.setClipRect(kClip.ToQRect());
    painter.drawPolyline(points.data(), static_cast<int>(points.size()));
    return image;
}

TEST(ChartsWaveStroke, ThickPensMatchThePainterOnAllButEdgePixels)
{
    for (int width : {2, 3, 5, 8})
        for (bool leftwards : {false, true}) {
            const std::vector<QPoint> points = JaggedLine(width, leftwards);
            const QImage reference = PainterReference(points, width);
            QImage image = Blank();
            ASSERT_TRUE(RasterizeMonotonePolyline(image, kClip, points, 0xff00ff00, width));
            int painted = 0, differing = 0, outsideClip = 0;
            for (int y = 0; y < 200; ++y)
                for (int x = 0; x < 400; ++x) {
                    const bool mine = image.pixel(x, y) != 0xff000000u, theirs = reference.pixel(x, y) != 0xff000000u;
                    painted += theirs;
                    differing += mine != theirs;
                    outsideClip += mine && !kClip.Contains({x, y});
                }
            EXPECT_GT(painted, 1000);
            // The two may round edge pixels differently, so fewer than a tenth may disagree: 5000
            // painted pixels allow 499.
            EXPECT_LT(differing, painted / 10) << "width " << width << (leftwards ? " leftwards" : "");
            EXPECT_EQ(outsideClip, 0);
        }
}

TEST(ChartsWaveStroke, TranslucentColourBlendsEachPixelOnce)
{
    // A zigzag whose segments overlap at every join: a pixel painted twice would come out darker.
    std::vector<QPoint> points;
    for (int x = 20; x < 380; x += 2) points.emplace_back(x, x % 4 ? 60 : 140);
    QImage image = Blank();
    ASSERT_TRUE(RasterizeMonotonePolyline(image, kClip, points, 0x80ffffff, 5));
    std::set<QRgb> colours;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 400; ++x) colours.insert(image.pixel(x, y));
    // One blend of 0x80 white over black gives 0x80 per channel. A second blend on the same pixel
    // would give about 0xc0 and add a third colour to the set.
    EXPECT_EQ(colours, (std::set<QRgb>{0xff000000u, 0xff808080u}));
}

TEST(ChartsWaveStroke, PolylinesThatTurnBackGoToThePainter)
{
    const std::vector<QPoint> points{{50, 50}, {150, 100}, {100, 150}};
    QImage image = Blank();
    // The refused call must leave the image untouched, because the same image is drawn on next and
    // compared whole.
    EXPECT_FALSE(RasterizeMonotonePolyline(image, kClip, points, 0xff00ff00, 5));
    QPainter painter(&image);
    DrawWavePolyline(painter, image, kClip, points, 0xff00ff00, 5);
    painter.end();
    EXPECT_EQ(image, PainterReference(points, 5));
}

}  // namespace
