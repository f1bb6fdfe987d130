#pragma once
// Shared pieces of the image utility family; not part of the exported interface.
#include <QImage>
#include <QPainter>
#include <QString>

#include "Gdiplus_Imaging.h"

namespace gdiplus_detail {

// QImage format that stores pixels of the given pixel format; Format_Invalid when unsupported.
QImage::Format QtFormatOf(int pixelFormat);
// Pixel-format value describing a decoded QImage (after NormaliseDecoded).
int PixelFormatOf(QImage::Format format);
int BitsPerPixel(int pixelFormat);
// A decoded picture in a format the family works on: 32-bit ARGB when it has alpha, else 24-bit RGB.
QImage NormaliseDecoded(const QImage& decoded);

// New bitmap around image (the caller has made it in the matching format); null image -> none.
GdipBitmap* WrapImage(QImage image, int pixelFormat);
// New 32-bit ARGB bitmap of the given size, transparent.
GdipBitmap* NewArgbBitmap(int width, int height);

inline QColor ColorFromArgb(uint32_t argb) { return QColor::fromRgba(argb); }
// Smooth scaling with the edge pixels repeated, so stretched edges do not blur into the background.
void DrawImageScaled(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);
// Draws the source part of image into target by mode: 0 the largest centred part with the
// target's proportions, stretched; 1 fitted inside, proportions kept, centred; 2 tiles from the
// target's top-left corner; 3 unscaled and centred; other modes stretched. Cut at the target.
void PaintByMode(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source, int mode);

QString FromWide(const wchar_t* text);
QString FromUtf8(const char* text);

bool ValidBitmap(const GdipBitmap* bitmap);
inline bool UsableGraphics(const GdipGraphics* graphics) {
    return graphics && graphics->painter && graphics->painter->isActive();
}

}  // namespace gdiplus_detail
