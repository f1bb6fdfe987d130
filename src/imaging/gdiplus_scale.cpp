// Scaled, cut and tiled copies of bitmaps, and drawing them onto a caller's graphics.
#include <algorithm>
#include <cmath>

#include "gdiplus_internal.h"

namespace gdiplus_detail {

// Paints bitmaps scaled, cropped, tiled or centred, onto a new bitmap or a caller's graphics.
// PaintByMode works out the rectangles for a mode and leaves stretching to DrawImageScaled. Most
// calls that return a bitmap paint through Canvas, and the caller releases the result. Mode
// numbers mean different things in PaintByMode and Gdiplus_ResizeBitmap, so check which of the two
// a value is meant for.
void DrawImageScaled(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source) {
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.drawImage(target, image, source);
    painter.restore();
}

void PaintByMode(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source, int mode) {
    // Leaving early on empty rectangles keeps the ratios below from dividing by zero and the tile
    // loops from never advancing.
    if (source.width() <= 0 || source.height() <= 0 || target.width() <= 0 || target.height() <= 0) return;
    painter.save();
    // Narrows the caller's clip instead of replacing it; without it tiles and large unscaled
    // pictures would spill past the target.
    painter.setClipRect(target, Qt::IntersectClip);
    switch (mode) {
    case 0: {  // largest centred part with the target's proportions
        // Source units per target unit, the smaller ratio so that the part stays inside the
        // source: 200 by 100 into 50 by 50 gives min(4, 2) = 2, a part of 100 by 100 starting at x
        // 50.
        const double scale = std::min(source.width() / target.width(), source.height() / target.height());
        const QSizeF part(target.width() * scale, target.height() * scale);
        const QRectF centred(source.center().x() - part.width() / 2, source.center().y() - part.height() / 2,
                             part.width(), part.height());
        DrawImageScaled(painter, target, image, centred);
        break;
    }
    case 1: {  // fitted inside
        // Here the ratio is target per source: 200 by 100 into 50 by 50 gives 0.25, so 50 by 25
        // with 12.5 free above and below.
        const double scale = std::min(target.width() / source.width(), target.height() / source.height());
        const QSizeF size(source.width() * scale, source.height() * scale);
        const QRectF fitted(target.center().x() - size.width() / 2, target.center().y() - size.height() / 2,
                            size.width(), size.height());
        DrawImageScaled(painter, fitted, image, source);
        break;
    }
    case 2: {  // tiles
        for (double y = target.top(); y < target.bottom(); y += source.height())
            for (double x = target.left(); x < target.right(); x += source.width())
                painter.drawImage(QRectF(x, y, source.width(), source.height()), image, source);
        break;
    }
    case 3: {  // unscaled, centred
        // Rounding avoids half-pixel positions: a source 50 wide in a target from 0 to 101 would
        // start at 25.5 and is placed at 26.
        const QRectF placed(std::round(target.center().x() - source.width() / 2),
                            std::round(target.center().y() - source.height() / 2), source.width(), source.height());
        painter.drawImage(placed, image, source);
        break;
    }
    default: DrawImageScaled(painter, target, image, source); break;
    }
    painter.restore();
}

}  // namespace gdiplus_detail

using namespace gdiplus_detail;

namespace {

// A null source means the whole bitmap; a given one is not clipped to it here.
QRectF SourceRect(const GdipBitmap* bitmap, const GdipRect* source) {
    return source ? QRectF(source->X, source->Y, source->Width, source->Height) : QRectF(bitmap->image.rect());
}

QRectF TargetRect(const GdipRect* target) { return QRectF(target->X, target->Y, target->Width, target->Height); }

// source part of bitmap painted by mode onto a new bitmap of the fill colour.
GdipBitmap* Canvas(GdipBitmap* bitmap, int width, int height, uint32_t fillArgb, const QRectF& source, int mode) {
    GdipBitmap* result = Gdiplus_CreateColorBmp(width, height, fillArgb);
    if (!result) return nullptr;
    QPainter painter(&result->image);
    PaintByMode(painter, QRectF(0, 0, width, height), bitmap->image, source, mode);
    return result;
}

}  // namespace

extern "C" {

GdipBitmap* Gdiplus_StretchBitmap(GdipBitmap* bitmap, int width, int height) {
    if (!ValidBitmap(bitmap) || width < 1 || height < 1) return nullptr;
    // Mode -1 matches no case in PaintByMode and takes the plain stretch; fill 0 is transparent.
    return Canvas(bitmap, width, height, 0, QRectF(bitmap->image.rect()), -1);
}

// Mode 0 uses the size as given, the others keep proportions: 200 by 100 into 50 by 50 gives 50 by
// 25 in modes 1 and 3, and 100 by 50 in modes 2 and 4. The picture covers the whole result, so
// fillArgb shows through its transparent pixels.
GdipBitmap* Gdiplus_ResizeBitmap(GdipBitmap* bitmap, int width, int height, int mode, uint32_t fillArgb) {
    if (!ValidBitmap(bitmap) || width < 1 || height < 1 || mode < 0 || mode > 4) return nullptr;
    const double w = bitmap->image.width();
    const double h = bitmap->image.height();
    const double sx = width / w;
    const double sy = height / h;
    double scale = 1.0;
    switch (mode) {
    case 0: break;
    case 1: scale = std::min(sx, sy); break;
    case 2: scale = std::max(sx, sy); break;
    case 3: scale = sx; break;
    case 4: scale = sy; break;
    }
    // The cast drops the fraction, so a thin picture can reach 0: 400 by 2 into 100 by 100 in mode
    // 1 gives 100 by 0, and Canvas returns null.
    const int resultWidth = mode == 0 ? width : static_cast<int>(w * scale);
    const int resultHeight = mode == 0 ? height : static_cast<int>(h * scale);
    return Canvas(bitmap, resultWidth, resultHeight, fillArgb, QRectF(bitmap->image.rect()), -1);
}

GdipBitmap* Gdiplus_DisposeBitmapByMode(GdipBitmap* bitmap, int width, int height, int mode, uint32_t fillArgb) {
    if (!ValidBitmap(bitmap)) return nullptr;
    switch (mode) {
    case 0:
    case 2:
    case 3: return Canvas(bitmap, width, height, fillArgb, QRectF(bitmap->image.rect()), mode);
    // The result has the fitted size instead of width by height, so it has no margins.
    case 1: return Gdiplus_ResizeBitmap(bitmap, width, height, 1, fillArgb);
    case 4: return Gdiplus_StretchBitmap(bitmap, width, height);
    default: return nullptr;
    }
}

GdipBitmap* Gdiplus_GetBitmapFromBitmap(GdipBitmap* bitmap, int x, int y, int width, int height,
                                        const GdipSize* targetSize) {
    if (!ValidBitmap(bitmap) || width < 1 || height < 1) return nullptr;
    // Without targetSize the part keeps its own size; with one it is stretched to it, and a size
    // below 1 is turned down by NewArgbBitmap.
    const int outWidth = targetSize ? targetSize->Width : width;
    const int outHeight = targetSize ? targetSize->Height : height;
    GdipBitmap* result = NewArgbBitmap(outWidth, outHeight);
    if (!result) return nullptr;
    QPainter painter(&result->image);
    DrawImageScaled(painter, QRectF(0, 0, outWidth, outHeight), bitmap->image, QRectF(x, y, width, height));
    return result;
}

GdipBitmap* Gdiplus_GetBitmapFromBitmapByRect(GdipBitmap* bitmap, const GdipRect* rect, const GdipSize* targetSize) {
    if (!rect) return nullptr;
    return Gdiplus_GetBitmapFromBitmap(bitmap, rect->X, rect->Y, rect->Width, rect->Height, targetSize);
}

void Gdiplus_DrawBitmap(GdipGraphics* graphics, const GdipRect* target, GdipBitmap* bitmap, const GdipRect* source,
                        int mode) {
    if (!UsableGraphics(graphics) || !target || !ValidBitmap(bitmap)) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    PaintByMode(*graphics->painter, TargetRect(target), bitmap->image, SourceRect(bitmap, source), mode);
}

void Gdiplus_DrawAlphaBitmap(GdipGraphics* graphics, const GdipRect* target, GdipBitmap* bitmap,
                             const GdipRect* source, int stretch, int alpha) {
    if (!UsableGraphics(graphics) || !target || !ValidBitmap(bitmap)) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    QPainter& painter = *graphics->painter;
    const QRectF to = TargetRect(target);
    const QRectF from = SourceRect(bitmap, source);
    painter.save();
    // Multiplies the caller's opacity instead of overriding it; an alpha of 128 halves it.
    painter.setOpacity(painter.opacity() * (alpha & 0xFF) / 256.0);
    if (stretch) {
        DrawImageScaled(painter, to, bitmap->image, from);
    } else {
        // Unstretched, the size common to both is taken from the source's top left and centred: 60
        // by 80 into 100 by 40 draws 60 by 40, starting 20 from the left.
        const QSizeF size(std::min(to.width(), from.width()), std::min(to.height(), from.height()));
        const QPointF at(to.left() + (to.width() - size.width()) / 2, to.top() + (to.height() - size.height()) / 2);
        painter.drawImage(QRectF(at, size), bitmap->image, QRectF(from.topLeft(), size));
    }
    painter.restore();
}

}  // extern "C"
