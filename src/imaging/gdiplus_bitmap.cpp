// Bitmap objects: formats, creation, copies, grey conversion, pixel access, status.
#include <QVector>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "gdiplus_internal.h"

namespace gdiplus_detail {

namespace {
// Creates, converts and inspects bitmaps, each a QImage paired with a numeric pixel format, and
// hands their pixels out as buffers, pictures or regions. One table links the two format
// notations; creation by pixel format and conversion look it up before WrapImage builds the
// object. Several calls that fail on an existing bitmap leave a code in its lastStatus, which the
// two status readers consult and reset. Results are heap-allocated and belong to the caller, who
// releases them with the matching function at the end.
struct FormatPair {
    int pixelFormat;
    QImage::Format qt;
};
// Searched in both directions, so a duplicate on either side would be hidden by the earlier entry.
// A format missing here counts as unsupported in creation and conversion.
constexpr FormatPair kFormats[] = {
    {GdipPixelFormat1bppIndexed, QImage::Format_Mono},
    {GdipPixelFormat8bppIndexed, QImage::Format_Indexed8},
    {GdipPixelFormat16bppGrayScale, QImage::Format_Grayscale16},
    {GdipPixelFormat16bppRGB555, QImage::Format_RGB555},
    {GdipPixelFormat16bppRGB565, QImage::Format_RGB16},
    {GdipPixelFormat24bppRGB, QImage::Format_BGR888},  // bytes blue, green, red
    {GdipPixelFormat32bppRGB, QImage::Format_RGB32},
    {GdipPixelFormat32bppARGB, QImage::Format_ARGB32},  // bytes blue, green, red, alpha
    {GdipPixelFormat32bppPARGB, QImage::Format_ARGB32_Premultiplied},
    {GdipPixelFormat64bppARGB, QImage::Format_RGBA64},
};
}  // namespace

QImage::Format QtFormatOf(int pixelFormat) {
    for (const auto& f : kFormats)
        if (f.pixelFormat == pixelFormat) return f.qt;
    return QImage::Format_Invalid;
}

int PixelFormatOf(QImage::Format format) {
    for (const auto& f : kFormats)
        if (f.qt == format) return f.pixelFormat;
    return 0;
}

// The depth sits in bits 8 to 15 of the value: 0x21808 gives 0x18, which is 24.
int BitsPerPixel(int pixelFormat) { return (pixelFormat >> 8) & 0xFF; }

QImage NormaliseDecoded(const QImage& decoded) {
    if (decoded.isNull()) return {};
    return decoded.hasAlphaChannel() ? decoded.convertToFormat(QImage::Format_ARGB32)
                                     : decoded.convertToFormat(QImage::Format_BGR888);
}

// pixelFormat must describe the image's real format, because Gdiplus_Gray picks its byte layout
// from pixelFormat alone.
GdipBitmap* WrapImage(QImage image, int pixelFormat) {
    if (image.isNull()) return nullptr;
    auto* bitmap = new GdipBitmap;
    bitmap->image = std::move(image);
    bitmap->pixelFormat = pixelFormat;
    return bitmap;
}

GdipBitmap* NewArgbBitmap(int width, int height) {
    if (width < 1 || height < 1) return nullptr;
    // If the allocation fails the image is null, fill does nothing and WrapImage returns null.
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return WrapImage(std::move(image), GdipPixelFormat32bppARGB);
}

bool ValidBitmap(const GdipBitmap* bitmap) { return bitmap && !bitmap->image.isNull(); }

}  // namespace gdiplus_detail

using namespace gdiplus_detail;

namespace {

QImage BlankImage(int width, int height, int pixelFormat) {
    QImage::Format format = QtFormatOf(pixelFormat);
    if (width < 1 || height < 1 || format == QImage::Format_Invalid) return {};
    QImage image(width, height, format);
    if (image.isNull()) return {};
    // Indexed pixels are positions in a colour table, so the table has to exist before they stand
    // for a colour.
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        const int colours = format == QImage::Format_Mono ? 2 : 256;
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i) {
            // Spreads the entries evenly from black to white: 2 colours give 0 and 255, and with
            // 256 colours v equals i.
            int v = i * 255 / (colours - 1);
            table.append(qRgb(v, v, v));
        }
        image.setColorTable(table);
        image.fill(0);
    } else {
        image.fill(Qt::transparent);
    }
    return image;
}

// y = (77 r + 150 g + 29 b) >> 8 over pixels of bytesPerPixel bytes stored blue, green, red (, alpha).
void GrayRows(const QImage& source, QImage& target, int bytesPerPixel) {
    // Each row is addressed afresh because QImage pads rows to 4 bytes, so 3-byte pixels do not
    // run on from one row to the next.
    for (int row = 0; row < source.height(); ++row) {
        const uchar* in = source.constScanLine(row);
        uchar* out = target.scanLine(row);
        for (int x = 0; x < source.width(); ++x, in += bytesPerPixel, out += bytesPerPixel) {
            // The weights add up to 256, so white stays 255, while pure red gives 255 * 77 >> 8 =
            // 76.
            const uchar y = static_cast<uchar>((in[2] * 77 + in[1] * 150 + in[0] * 29) >> 8);
            out[0] = out[1] = out[2] = y;
            if (bytesPerPixel == 4) out[3] = in[3];
        }
    }
}

// Clips to the picture: on a bitmap 100 wide, X 90 with Width 20 keeps columns 90 to 99. A null
// rect means the whole picture, and a rect that misses it gives an empty one.
QRect BoundedRect(const GdipBitmap* bitmap, const GdipRect* rect) {
    const QRect whole = bitmap->image.rect();
    return rect ? QRect(rect->X, rect->Y, rect->Width, rect->Height).intersected(whole) : whole;
}

}  // namespace

extern "C" {

GdipInitRecord* Gdiplus_Init() {
    static std::atomic<uintptr_t> nextToken{1};
    return new GdipInitRecord{nextToken++};
}

void Gdiplus_DeInit(GdipInitRecord* handle) { delete handle; }

GdipBitmap* Gdiplus_CreateBitmap(int width, int height, int pixelFormat) {
    return WrapImage(BlankImage(width, height, pixelFormat), pixelFormat);
}

GdipBitmap* Gdiplus_CreateColorBmp(int width, int height, uint32_t argb) {
    GdipBitmap* bitmap = NewArgbBitmap(width, height);
    if (bitmap) bitmap->image.fill(ColorFromArgb(argb));
    return bitmap;
}

GdipBitmap* Gdiplus_CopyBitmap(GdipBitmap* bitmap) {
    if (!ValidBitmap(bitmap)) return nullptr;
    // A deep copy, so the result does not depend on memory that the source may be wrapped around.
    return WrapImage(bitmap->image.copy(), bitmap->pixelFormat);
}

GdipBitmap* Gdiplus_ModifyBitmapFormat(GdipBitmap* bitmap, int pixelFormat) {
    if (!ValidBitmap(bitmap)) return nullptr;
    QImage::Format format = QtFormatOf(pixelFormat);
    if (format == QImage::Format_Invalid) {
        bitmap->lastStatus = GdipInvalidParameter;
        return nullptr;
    }
    return WrapImage(bitmap->image.convertToFormat(format), pixelFormat);
}

GdipBitmap* Gdiplus_Gray(GdipBitmap* bitmap) {
    if (!ValidBitmap(bitmap)) return nullptr;
    const QImage& source = bitmap->image;
    QImage gray = BlankImage(source.width(), source.height(), bitmap->pixelFormat);
    if (gray.isNull()) {
        bitmap->lastStatus = GdipOutOfMemory;
        return nullptr;
    }
    switch (bitmap->pixelFormat) {
    case GdipPixelFormat24bppRGB: GrayRows(source, gray, 3); break;
    case GdipPixelFormat32bppARGB: GrayRows(source, gray, 4); break;
    case GdipPixelFormat8bppIndexed:
        gray.setColorTable(source.colorTable());
        for (int row = 0; row < source.height(); ++row)
            std::memcpy(gray.scanLine(row), source.constScanLine(row), static_cast<size_t>(source.width()));
        break;
    default: break;  // other formats stay blank
    }
    return WrapImage(std::move(gray), bitmap->pixelFormat);
}

QImage* Gdiplus_GetHBitmap(GdipBitmap* bitmap, uint32_t backgroundArgb, int topDown) {
    if (!ValidBitmap(bitmap)) return nullptr;
    const bool deep = BitsPerPixel(bitmap->pixelFormat) >= 32;
    QImage picture(bitmap->image.size(), deep ? QImage::Format_ARGB32 : QImage::Format_BGR888);
    picture.fill(ColorFromArgb(backgroundArgb));
    {
        // The inner scope ends the painter before the picture is mirrored and moved, which must
        // not happen while one is active on it.
        QPainter painter(&picture);
        painter.drawImage(0, 0, bitmap->image);
    }
    if (!topDown) picture.mirror(false, true);
    return new QImage(std::move(picture));
}

// On success the caller owns the buffer and frees it with Gdiplus_FreeBuffer; on failure buffer
// and rowPitch are left untouched.
int Gdiplus_GetBitmapBuffer(GdipBitmap* bitmap, const GdipRect* rect, int pixelFormat, uint8_t** buffer,
                            int* rowPitch) {
    if (!ValidBitmap(bitmap) || !buffer || !rowPitch) return 0;
    const QRect area = BoundedRect(bitmap, rect);
    const QImage::Format format = QtFormatOf(pixelFormat);
    if (area.isEmpty() || format == QImage::Format_Invalid) {
        bitmap->lastStatus = GdipInvalidParameter;
        return 0;
    }
    const QImage part = bitmap->image.copy(area).convertToFormat(format);
    // Rounds a row up to whole 32-bit units: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4
    // units, so 16 bytes.
    const int pitch = ((area.width() * BitsPerPixel(pixelFormat) + 31) / 32) * 4;
    auto* out = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(pitch) * area.height(), 1));
    if (!out || part.isNull()) {
        std::free(out);
        bitmap->lastStatus = GdipOutOfMemory;
        return 0;
    }
    // The two row lengths are worked out separately, so the shorter one bounds the copy and
    // neither row is overrun.
    const size_t rowBytes = std::min<size_t>(static_cast<size_t>(pitch), static_cast<size_t>(part.bytesPerLine()));
    for (int row = 0; row < area.height(); ++row)
        std::memcpy(out + static_cast<size_t>(row) * pitch, part.constScanLine(row), rowBytes);
    *buffer = out;
    *rowPitch = pitch;
    return 1;
}

// This QImage constructor refers to the caller's memory without copying it, so pixels must stay
// valid as long as the bitmap uses them, and deleting the bitmap does not free them.
GdipBitmap* Gdiplus_LoadBitmapFromImageBits(uint8_t* pixels, int width, int height, int rowPitch, int pixelFormat) {
    const QImage::Format format = QtFormatOf(pixelFormat);
    if (!pixels || width < 1 || height < 1 || rowPitch < 1 || format == QImage::Format_Invalid) return nullptr;
    return WrapImage(QImage(pixels, width, height, rowPitch, format), pixelFormat);
}

// Collects runs one pixel high: alphas 0, 255, 255, 0, 255 with threshold 128 give a run at x 1 of
// width 2 and one at x 4 of width 1. If no pixel reaches the threshold the region is empty, not
// null.
QRegion* Gdiplus_CreateRgnFromBitmap(GdipBitmap* bitmap, int alphaThreshold) {
    if (!ValidBitmap(bitmap)) return nullptr;
    const QImage argb = bitmap->image.convertToFormat(QImage::Format_ARGB32);
    constexpr int kBlock = 2000;  // rectangles per block before it is joined into the region
    auto* region = new QRegion;
    QList<QRect> runs;
    runs.reserve(100);
    auto flush = [&] {
        QRegion block;
        // setRects expects rectangles sorted by top, then left, without overlaps; the scan order
        // below provides that.
        block.setRects(runs.constData(), static_cast<int>(runs.size()));
        *region += block;
        runs.clear();
    };
    for (int y = 0; y < argb.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        int x = 0;
        while (x < argb.width()) {
            while (x < argb.width() && qAlpha(line[x]) < alphaThreshold) ++x;
            const int start = x;
            while (x < argb.width() && qAlpha(line[x]) >= alphaThreshold) ++x;
            // A row that ends below the threshold leaves x equal to start, and such an empty run
            // is skipped.
            if (x > start) {
                runs.append(QRect(start, y, x - start, 1));
                if (runs.size() >= kBlock) flush();
            }
        }
    }
    // Without this the last, partly filled block would be lost.
    if (!runs.isEmpty()) flush();
    return region;
}

void Gdiplus_SetBitmapAlpha(GdipBitmap* bitmap, const GdipRect* rect, int alpha, int low, int high) {
    if (!ValidBitmap(bitmap)) return;
    if (bitmap->image.format() != QImage::Format_ARGB32) {
        // ARGB32 colours are not premultiplied, so alpha can change on its own. The format value
        // changes with the image to keep the pair matched, even if rect then selects nothing.
        bitmap->image = bitmap->image.convertToFormat(QImage::Format_ARGB32);
        bitmap->pixelFormat = GdipPixelFormat32bppARGB;
    }
    const QRect area = BoundedRect(bitmap, rect);
    // QRect's bottom and right are inclusive, hence the <= tests; for an empty area no pixel is
    // visited.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        uchar* line = bitmap->image.scanLine(y);
        for (int x = area.left(); x <= area.right(); ++x) {
            uchar& a = line[x * 4 + 3];
            if (a >= low && a <= high) a = static_cast<uchar>(alpha);
        }
    }
}

// Reading resets the status, so a second call after a recorded failure returns true if the image
// exists.
bool Gdiplus_BitmapOK(GdipBitmap* bitmap) {
    if (!bitmap) return false;
    const bool ok = bitmap->lastStatus == GdipOk && !bitmap->image.isNull();
    bitmap->lastStatus = GdipOk;
    return ok;
}

// Also clears what it reads; call it before Gdiplus_BitmapOK, which would erase the code.
int Gdiplus_BitmapLastError(GdipObject* object) {
    if (!object) return GdipGenericError;
    const int status = object->lastStatus;
    object->lastStatus = GdipOk;
    return status;
}

void Gdiplus_DeleteBitmap(GdipBitmap* bitmap) { delete bitmap; }
void Gdiplus_DeleteHBitmap(QImage* picture) { delete picture; }
void Gdiplus_DeleteRegion(QRegion* region) { delete region; }
// Pairs with the calloc in Gdiplus_GetBitmapBuffer; the objects above come from new and need
// delete.
void Gdiplus_FreeBuffer(uint8_t* buffer) { std::free(buffer); }

}  // extern "C"
