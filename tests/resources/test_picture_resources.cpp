/*
 * Checks the embedded PNG pictures against the SVG files they are drawn from. For each id the PNG
 * is decoded, the one SVG whose name ends in that id is rendered at the same size, and the two are
 * compared pixel by pixel. Further tests check that the state pictures differ and that unknown ids
 * give no data.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cstdlib>

#include "PictureResources.h"

namespace {

// Returns a null image when the SVG cannot be parsed. The fill is needed because a new QImage
// holds undefined pixels and the renderer paints only over what the drawing covers.
QImage RenderSource(const QString& path, QSize size) {
    QSvgRenderer renderer(path);
    QImage image(size, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    if (!renderer.isValid()) return {};
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

// Walks the area of a, so b must be at least as large; the caller renders b at a's size.
int LargestChannelDifference(const QImage& a, const QImage& b) {
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    }
    return largest;
}

// Each embedded picture is a PNG that decodes, and still shows what its source draws (a source edited without
// rendering the PNGs again fails here).
TEST(PictureResources, EveryPictureIsThePngOfItsSource) {
    const QDir sources(QStringLiteral(QUENTA_PICTURE_SOURCES));
    ASSERT_EQ(PictureResourceIds().size(), 4u);
    for (int id : PictureResourceIds()) {
        SCOPED_TRACE(id);
        const QByteArray data = LoadPictureResource(id);
        ASSERT_TRUE(data.startsWith("\x89PNG\r\n\x1a\n"));
        QImage picture;
        ASSERT_TRUE(picture.loadFromData(data, "PNG"));
        EXPECT_GE(picture.width(), 16);
        EXPECT_TRUE(picture.hasAlphaChannel());

        const QStringList matches = sources.entryList({QStringLiteral("*_%1.svg").arg(id)});
        ASSERT_EQ(matches.size(), 1);
        const QImage rendered = RenderSource(sources.filePath(matches.first()), picture.size());
        ASSERT_FALSE(rendered.isNull());
        // Both sides are in ARGB32 here, and each channel may differ by up to 8 of 255, which
        // leaves room for small differences in edge smoothing.
        EXPECT_LE(LargestChannelDifference(picture.convertToFormat(QImage::Format_ARGB32), rendered), 8);
    }
}

TEST(PictureResources, StatePicturesDiffer) {
    for (int a = 191; a <= 194; ++a)
        for (int b = a + 1; b <= 194; ++b) EXPECT_NE(LoadPictureResource(a), LoadPictureResource(b)) << a << b;
}

TEST(PictureResources, UnknownIdsGiveNoData) {
    for (int id : {0, 190, 199, -191, 128}) EXPECT_TRUE(LoadPictureResource(id).isEmpty()) << id;
}

}  // namespace
