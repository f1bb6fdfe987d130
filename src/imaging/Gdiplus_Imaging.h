#pragma once
// Image utility family over QImage/QPainter. Every function is exported from the shared library
// quenta_imaging by its plain (unmangled) name, so other programs can look them up at run time.
// Bitmaps returned are new objects owned by the caller (delete them, or Gdiplus_DeleteBitmap from C).
// Failures are return values; the object a function worked on records the status of its last
// operation, read and cleared by Gdiplus_BitmapOK / Gdiplus_BitmapLastError.
#include <QBrush>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <cstdint>

#if defined(_WIN32)
#define GDIPLUS_IMAGING_API __declspec(dllexport)
#else
#define GDIPLUS_IMAGING_API __attribute__((visibility("default")))
#endif

enum GdipStatus : int {
    GdipOk = 0,
    GdipGenericError = 1,
    GdipInvalidParameter = 2,
    GdipOutOfMemory = 3,
    GdipWin32Error = 7,
    GdipFileNotFound = 10,
    GdipUnknownImageFormat = 13,
};

// Pixel-format values: bits per pixel in bits 8..15, flags above.
enum GdipPixelFormat : int {
    GdipPixelFormat1bppIndexed = 0x30101,
    GdipPixelFormat8bppIndexed = 0x30803,
    GdipPixelFormat16bppGrayScale = 0x101004,
    GdipPixelFormat16bppRGB555 = 0x21005,
    GdipPixelFormat16bppRGB565 = 0x21006,
    GdipPixelFormat24bppRGB = 0x21808,
    GdipPixelFormat32bppRGB = 0x22009,
    GdipPixelFormat32bppARGB = 0x26200A,
    GdipPixelFormat32bppPARGB = 0xE200B,
    GdipPixelFormat64bppARGB = 0x34400D,
};

enum GdipPictureType : int { GdipPictureBmp = 0, GdipPictureJpeg = 1, GdipPictureGif = 2, GdipPictureTiff = 3, GdipPicturePng = 4 };

// Font style bits of Gdiplus_CalcFontSize.
enum GdipFontStyle : int { GdipFontBold = 1, GdipFontItalic = 2, GdipFontUnderline = 4, GdipFontStrikeout = 8 };

// Alignment values of a string format: 0 near, 1 centre, 2 far.
enum GdipStringAlignment : int { GdipAlignNear = 0, GdipAlignCenter = 1, GdipAlignFar = 2 };

struct GdipRect {
    int X, Y, Width, Height;
};
struct GdipRectF {
    float X, Y, Width, Height;
};
struct GdipPoint {
    int X, Y;
};
struct GdipSize {
    int Width, Height;
};
struct GdipSizeF {
    float Width, Height;
};

// An encoder's identity: the image-writer format name ("png", "jpeg", ...).
struct GdipEncoderId {
    char format[16];
};

// Base of every wrapper object: the status of its last operation.
struct GdipObject {
    int lastStatus = GdipOk;
    virtual ~GdipObject() = default;
};

struct GdipBitmap : GdipObject {
    QImage image;
    int pixelFormat = GdipPixelFormat32bppARGB;  // the format as callers see it
};

struct GdipGraphics : GdipObject {
    explicit GdipGraphics(QPainter* p) : painter(p) {}
    QPainter* painter;  // the caller's; not owned
};

struct GdipBrush : GdipObject {
    explicit GdipBrush(const QBrush& b = QBrush()) : brush(b) {}
    QBrush brush;
};

struct GdipFont : GdipObject {
    explicit GdipFont(const QFont& f = QFont()) : font(f) {}
    QFont font;
};

struct GdipStringFormat : GdipObject {
    int alignment = GdipAlignNear;      // horizontal
    int lineAlignment = GdipAlignNear;  // vertical
    int flags = 0;
    // Qt alignment flags of this format.
    Qt::Alignment QtAlignment() const {
        Qt::Alignment h = alignment == GdipAlignCenter ? Qt::AlignHCenter
                          : alignment == GdipAlignFar  ? Qt::AlignRight
                                                       : Qt::AlignLeft;
        Qt::Alignment v = lineAlignment == GdipAlignCenter ? Qt::AlignVCenter
                          : lineAlignment == GdipAlignFar  ? Qt::AlignBottom
                                                           : Qt::AlignTop;
        return h | v;
    }
};

struct GdipInitRecord {
    uintptr_t token;
};

extern "C" {

GDIPLUS_IMAGING_API GdipInitRecord* Gdiplus_Init();
GDIPLUS_IMAGING_API void Gdiplus_DeInit(GdipInitRecord* handle);

GDIPLUS_IMAGING_API int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, GdipEncoderId* out);
GDIPLUS_IMAGING_API int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, GdipEncoderId* out);
GDIPLUS_IMAGING_API int Gdiplus_GetEncoderClsidByPictureType(int pictureType, GdipEncoderId* out);
GDIPLUS_IMAGING_API int Gdiplus_GetPictureTypeByFileNameA(const char* path);
GDIPLUS_IMAGING_API int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* path);
// Writes "Temp_<date and time>.<ext>" beside the source; out receives its path (NUL-terminated,
// capacity in characters). 1 on success.
GDIPLUS_IMAGING_API int Gdiplus_ConvertImageFormatA(const char* source, char* out, int outCapacity, int pictureType);
GDIPLUS_IMAGING_API int Gdiplus_ConvertImageFormatW(const wchar_t* source, wchar_t* out, int outCapacity,
                                                    int pictureType);

GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_CreateBitmap(int width, int height, int pixelFormat);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_CreateColorBmp(int width, int height, uint32_t argb);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_CopyBitmap(GdipBitmap* bitmap);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_ModifyBitmapFormat(GdipBitmap* bitmap, int pixelFormat);
// A device-independent picture (rows top-down when topDown is set, else stored bottom-up) of the
// image drawn over the background colour; free with Gdiplus_DeleteHBitmap.
GDIPLUS_IMAGING_API QImage* Gdiplus_GetHBitmap(GdipBitmap* bitmap, uint32_t backgroundArgb, int topDown);
// Copies the pixels of rect (bounded by the image) in pixelFormat into a new buffer of
// *rowPitch-byte rows; free it with Gdiplus_FreeBuffer. 0 when the pixels cannot be read.
GDIPLUS_IMAGING_API int Gdiplus_GetBitmapBuffer(GdipBitmap* bitmap, const GdipRect* rect, int pixelFormat,
                                                uint8_t** buffer, int* rowPitch);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_StretchBitmap(GdipBitmap* bitmap, int width, int height);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_ResizeBitmap(GdipBitmap* bitmap, int width, int height, int mode,
                                                     uint32_t fillArgb);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_DisposeBitmapByMode(GdipBitmap* bitmap, int width, int height, int mode,
                                                            uint32_t fillArgb);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_GetBitmapFromBitmap(GdipBitmap* bitmap, int x, int y, int width, int height,
                                                            const GdipSize* targetSize);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_GetBitmapFromBitmapByRect(GdipBitmap* bitmap, const GdipRect* rect,
                                                                  const GdipSize* targetSize);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_Gray(GdipBitmap* bitmap);

GDIPLUS_IMAGING_API bool Gdiplus_GetStringFormat(uint32_t languageId);
GDIPLUS_IMAGING_API void Gdiplus_DrawText(GdipGraphics* graphics, const wchar_t* text, const GdipRectF* layout,
                                          uint32_t argb, GdipStringFormat* format, GdipFont* font);
GDIPLUS_IMAGING_API float Gdiplus_CalcFontSize(GdipGraphics* graphics, const wchar_t* text, const GdipSizeF* maxSize,
                                               const wchar_t* face, float startSize, int style,
                                               GdipStringFormat* format);
GDIPLUS_IMAGING_API void Gdiplus_DrawBitmap(GdipGraphics* graphics, const GdipRect* target, GdipBitmap* bitmap,
                                            const GdipRect* source, int mode);
GDIPLUS_IMAGING_API void Gdiplus_DrawAlphaBitmap(GdipGraphics* graphics, const GdipRect* target, GdipBitmap* bitmap,
                                                 const GdipRect* source, int stretch, int alpha);
GDIPLUS_IMAGING_API void Gdiplus_FillRect(GdipGraphics* graphics, const GdipRect* rect, GdipBrush* brush);
GDIPLUS_IMAGING_API void Gdiplus_FillRect2(GdipGraphics* graphics, const GdipRect* rect, uint32_t argb);
GDIPLUS_IMAGING_API void Gdiplus_FillPolygon(GdipGraphics* graphics, const GdipPoint* points, int count,
                                             GdipBrush* brush);
GDIPLUS_IMAGING_API void Gdiplus_DrawRect(GdipGraphics* graphics, const GdipRect* rect, uint32_t argb, int penWidth);

GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromImageBits(uint8_t* pixels, int width, int height, int rowPitch,
                                                                int pixelFormat);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromData(const uint8_t* bytes, uint32_t count);
// Resources are Qt resources ":/<type>/<id>" (e.g. ":/PNG/195"); the module is accepted and ignored.
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromResourceA(void* module, const char* type, int id, int width,
                                                                int height, int mode, uint32_t fillArgb);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromResourceW(void* module, const wchar_t* type, int id, int width,
                                                                int height, int mode, uint32_t fillArgb);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromFileA(const char* path);
GDIPLUS_IMAGING_API GdipBitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path);
GDIPLUS_IMAGING_API int Gdiplus_SaveBitmapToFileA(GdipBitmap* bitmap, const char* path);
GDIPLUS_IMAGING_API int Gdiplus_SaveBitmapToFileW(GdipBitmap* bitmap, const wchar_t* path);
// Free with Gdiplus_DeleteRegion.
GDIPLUS_IMAGING_API QRegion* Gdiplus_CreateRgnFromBitmap(GdipBitmap* bitmap, int alphaThreshold);
GDIPLUS_IMAGING_API void Gdiplus_SetBitmapAlpha(GdipBitmap* bitmap, const GdipRect* rect, int alpha, int low, int high);
GDIPLUS_IMAGING_API bool Gdiplus_BitmapOK(GdipBitmap* bitmap);
GDIPLUS_IMAGING_API int Gdiplus_BitmapLastError(GdipObject* object);

// Release functions for callers that cannot use C++ delete across the library boundary.
GDIPLUS_IMAGING_API void Gdiplus_DeleteBitmap(GdipBitmap* bitmap);
GDIPLUS_IMAGING_API void Gdiplus_DeleteHBitmap(QImage* picture);
GDIPLUS_IMAGING_API void Gdiplus_DeleteRegion(QRegion* region);
GDIPLUS_IMAGING_API void Gdiplus_FreeBuffer(uint8_t* buffer);

}  // extern "C"
