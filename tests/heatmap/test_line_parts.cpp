// Lines drawn in parts by several threads against the painter drawing them at once.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <random>
#include <vector>

#include "LineParts.h"

namespace {

// A range line as the heat map builds it: one segment per column from the previous column's
// centre, a half-column stub after each gap; heights at gate rows (whose pen edges fall on pixel
// centres for some plot heights) or anywhere, some beyond the plot.
std::vector<QLineF> RangeLine(std::mt19937& random, const QRect& plot, bool anyHeight) {
    std::vector<QLineF> lines;
    const double rowHeight = plot.height() / 16.0;
    std::uniform_int_distribution<int> gate(-1, 17);  // -1: no target; 16, 17: above the plot
    std::uniform_real_distribution<double> anywhere(-5, plot.height() + 5);
    QPointF previous;
    bool havePrevious = false;
    int g = 3;
    for (int column = 0; column < plot.width(); ++column) {
        if (random() % 4 == 0) g = gate(random);
        if (g < 0) {
            havePrevious = false;
            continue;
        }
        const double y = anyHeight && random() % 3 == 0 ? plot.top() + anywhere(random)
                                                        : plot.top() + plot.height() - (g + 0.5) * rowHeight;
        const QPointF point(plot.left() + column + 0.5, y);
        lines.emplace_back(havePrevious ? previous : point - QPointF(0.5, 0), point);
        previous = point;
        havePrevious = true;
    }
    return lines;
}

}  // namespace

TEST(LineParts, SameAsThePainterDrawingTheLinesAtOnce) {
    struct Case {
        const char* name;
        double penWidth;
        QPoint shift;  // the painter's translation (a widget's place in its window)
        bool anyHeight;
    };
    const Case cases[] = {
        {"two-pixel pen at gate rows", 2, {0, 0}, false},
        {"two-pixel pen anywhere", 2, {0, 0}, true},
        {"wider pen", 3, {0, 0}, true},
        {"fractional pen", 4.5, {0, 0}, true},
        {"painter moved by whole pixels", 2, {613, 389}, false},
        {"painter moved, any height", 2, {-7, 250}, true},
    };
    std::mt19937 random(11);
    int drawnInParts = 0;
    for (const Case& c : cases) {
        for (int trial = 0; trial < 60; ++trial) {
            const QRect plot(5 + int(random() % 40), 3 + int(random() % 20), 260 + int(random() % 500),
                             16 + int(random() % 200));
            const std::vector<QLineF> lines = RangeLine(random, plot, c.anyHeight);
            const QPen pen(Qt::white, c.penWidth, Qt::SolidLine, Qt::RoundCap);
            QImage expected(plot.right() + 20 + c.shift.x(), plot.bottom() + 20 + c.shift.y(),
                            QImage::Format_ARGB32_Premultiplied);
            expected.fill(QColor(10, 20, 30));
            QImage drawn = expected;
            {
                QPainter painter(&expected);
                painter.translate(c.shift);
                painter.setClipRect(plot);
                painter.setPen(pen);
                painter.drawLines(lines.data(), int(lines.size()));
            }
            bool inParts = false;
            {
                QPainter painter(&drawn);
                painter.translate(c.shift);
                painter.setClipRect(plot);
                inParts = DrawLinesInParts(painter, plot, lines, pen);
            }
            if (!inParts) continue;  // too few lines: the caller draws them
            ++drawnInParts;
            ASSERT_EQ(drawn, expected) << c.name << ", trial " << trial;
        }
    }
    EXPECT_GT(drawnInParts, 300);
}

TEST(LineParts, LeavesScaledPaintersAndTranslucentPensToThePainter) {
    std::mt19937 random(3);
    const QRect plot(10, 10, 400, 100);
    const std::vector<QLineF> lines = RangeLine(random, plot, false);
    ASSERT_GE(lines.size(), 256u);
    QImage image(500, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    const QImage before = image;
    QPainter painter(&image);
    EXPECT_FALSE(DrawLinesInParts(painter, plot, lines, QPen(QColor(255, 255, 255, 128), 2)));
    painter.scale(2, 2);
    EXPECT_FALSE(DrawLinesInParts(painter, plot, lines, QPen(Qt::white, 2)));
    painter.end();
    EXPECT_EQ(image, before);
}
