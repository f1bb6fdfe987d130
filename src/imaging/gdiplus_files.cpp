// Encoders, picture types, decoding from memory, files and resources, encoding to files.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>
#include <cstring>

#include "Korvel_Common.h"
#include "gdiplus_internal.h"

using namespace gdiplus_detail;

namespace {

// Moves bitmaps between encoded bytes, files and Qt resources. The loaders read their whole source
// into a byte array and meet in Gdiplus_LoadBitmapFromData, which decodes and normalises it.
// Saving goes from path suffix to picture type, to MIME type, to an installed Qt encoder, and
// conversion chains a load and a save. The exported A and W pairs turn their text into a QString
// and share one helper.
const char* MimeOfPictureType(int pictureType) {
    switch (pictureType) {
    case GdipPictureJpeg: return "image/jpeg";
    case GdipPictureGif: return "image/gif";
    case GdipPictureTiff: return "image/tiff";
    case GdipPicturePng: return "image/png";
    default: return "image/bmp";
    }
}

// Keep in step with MimeOfPictureType: a converted file gets its name from here and its content
// from there, and both fall back to bmp.
const char* ExtensionOfPictureType(int pictureType) {
    switch (pictureType) {
    case GdipPictureJpeg: return "jpg";
    case GdipPictureGif: return "gif";
    case GdipPictureTiff: return "tif";
    case GdipPicturePng: return "png";
    default: return "bmp";
    }
}

// Returns 1 with Qt's name for the format in out, or 0 with out untouched when no installed
// encoder matches.
int EncoderByMime(const QString& mime, GdipEncoderId* out) {
    if (!out) return 0;
    for (const QByteArray& installed : QImageWriter::supportedMimeTypes()) {
        if (QString::fromLatin1(installed).compare(mime, Qt::CaseInsensitive) != 0) continue;
        const QList<QByteArray> formats = QImageWriter::imageFormatsForMimeType(installed);
        if (formats.isEmpty()) return 0;
        std::memset(out->format, 0, sizeof out->format);
        // Copying one byte less than the zeroed array holds keeps a terminating null; a longer
        // name is cut.
        std::strncpy(out->format, formats.first().constData(), sizeof out->format - 1);
        return 1;
    }
    return 0;
}

// Judges by the last suffix, ignoring case: photo.old.JPG counts as JPEG. A path without a suffix,
// including a null one, gives PNG.
int PictureTypeOfPath(const QString& path) {
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("bmp")) return GdipPictureBmp;
    if (suffix == QLatin1String("jpeg") || suffix == QLatin1String("jpg")) return GdipPictureJpeg;
    if (suffix == QLatin1String("gif")) return GdipPictureGif;
    if (suffix == QLatin1String("tiff")) return GdipPictureTiff;
    return GdipPicturePng;
}

GdipBitmap* LoadFile(const QString& path) {
    if (path.isEmpty() || !IsFileExistW(path.toStdString())) return nullptr;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    return Gdiplus_LoadBitmapFromData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                      static_cast<uint32_t>(bytes.size()));
}

// For a valid bitmap and a non-empty path, a 0 result comes with the reason in lastStatus: no
// encoder, file not opened, or writing failed.
int SaveFile(GdipBitmap* bitmap, const QString& path, int pictureType) {
    if (!ValidBitmap(bitmap) || path.isEmpty()) return 0;
    GdipEncoderId encoder;
    if (!Gdiplus_GetEncoderClsidByPictureType(pictureType, &encoder)) {
        bitmap->lastStatus = GdipUnknownImageFormat;
        return 0;
    }
    // Through a temporary file, so a failed write never leaves half a picture in place.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        bitmap->lastStatus = GdipWin32Error;
        return 0;
    }
    QImageWriter writer(&file, encoder.format);
    // commit puts the temporary file in place, so it must follow a complete write. If write fails,
    // the file object is destroyed uncommitted and a picture already at path stays as it was.
    if (!writer.write(bitmap->image) || !file.commit()) {
        bitmap->lastStatus = GdipGenericError;
        return 0;
    }
    return 1;
}

GdipBitmap* LoadResource(const QString& type, int id, int width, int height, int mode, uint32_t fillArgb) {
    // Type PNG with id 101 opens :/PNG/101.
    QFile file(QStringLiteral(":/%1/%2").arg(type).arg(id));
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    const QByteArray bytes = file.readAll();
    GdipBitmap* decoded = Gdiplus_LoadBitmapFromData(reinterpret_cast<const uint8_t*>(bytes.constData()),
                                                     static_cast<uint32_t>(bytes.size()));
    // A -1 in either dimension asks for the picture's own size; mode and fillArgb then have no
    // effect.
    if (!decoded || width == -1 || height == -1) return decoded;
    GdipBitmap* resized = Gdiplus_ResizeBitmap(decoded, width, height, mode, fillArgb);
    // Resizing makes a second bitmap, so the decoded one is released even if the resize returned
    // null.
    delete decoded;
    return resized;
}

// Converted copy beside the source, named by the common library's date-stamped scheme.
QString Convert(const QString& source, int pictureType) {
    GdipBitmap* bitmap = LoadFile(source);
    if (!bitmap) return {};
    CBaseStringW name;
    GetFileNameByDateW(name, std::string(".") + ExtensionOfPictureType(pictureType), "Temp_", "", 0, 1, 0);
    const QString target = QFileInfo(source).absoluteDir().filePath(QString::fromStdString(name));
    const int saved = SaveFile(bitmap, target, pictureType);
    delete bitmap;
    return saved ? target : QString();
}

}  // namespace

extern "C" {

int Gdiplus_GetEncoderClsidByFormatTypeA(const char* mimeType, GdipEncoderId* out) {
    return EncoderByMime(FromUtf8(mimeType), out);
}

int Gdiplus_GetEncoderClsidByFormatTypeW(const wchar_t* mimeType, GdipEncoderId* out) {
    return EncoderByMime(FromWide(mimeType), out);
}

int Gdiplus_GetEncoderClsidByPictureType(int pictureType, GdipEncoderId* out) {
    return EncoderByMime(QString::fromLatin1(MimeOfPictureType(pictureType)), out);
}

int Gdiplus_GetPictureTypeByFileNameA(const char* path) { return PictureTypeOfPath(FromUtf8(path)); }
int Gdiplus_GetPictureTypeByFileNameW(const wchar_t* path) { return PictureTypeOfPath(FromWide(path)); }

int Gdiplus_ConvertImageFormatA(const char* source, char* out, int outCapacity, int pictureType) {
    const QByteArray target = Convert(FromUtf8(source), pictureType).toUtf8();
    // The capacity must exceed the length because the terminator is copied too: a 20-byte path
    // needs 21. Lengths are UTF-8 bytes, not characters.
    if (target.isEmpty() || !out || outCapacity <= target.size()) return 0;
    std::memcpy(out, target.constData(), static_cast<size_t>(target.size()) + 1);
    return 1;
}

int Gdiplus_ConvertImageFormatW(const wchar_t* source, wchar_t* out, int outCapacity, int pictureType) {
    const QString target = Convert(FromWide(source), pictureType);
    const std::wstring wide = target.toStdWString();
    // Lengths here count wchar_t units, again with one more for the terminator.
    if (wide.empty() || !out || outCapacity <= static_cast<int>(wide.size())) return 0;
    std::wmemcpy(out, wide.c_str(), wide.size() + 1);
    return 1;
}

GdipBitmap* Gdiplus_LoadBitmapFromData(const uint8_t* bytes, uint32_t count) {
    if (!bytes || count == 0) return nullptr;
    // fromData decodes fully into memory of its own; nothing refers to the caller's bytes afterwards.
    QImage decoded = QImage::fromData(bytes, static_cast<int>(count));
    // A failed decode passes through as a null image, for which WrapImage returns null, so it
    // needs no test of its own.
    QImage image = NormaliseDecoded(decoded);
    return WrapImage(image, PixelFormatOf(image.format()));
}

// The first argument is ignored, since the lookup uses Qt's own resource paths.
GdipBitmap* Gdiplus_LoadBitmapFromResourceA(void*, const char* type, int id, int width, int height, int mode,
                                            uint32_t fillArgb) {
    return LoadResource(FromUtf8(type), id, width, height, mode, fillArgb);
}

GdipBitmap* Gdiplus_LoadBitmapFromResourceW(void*, const wchar_t* type, int id, int width, int height, int mode,
                                            uint32_t fillArgb) {
    return LoadResource(FromWide(type), id, width, height, mode, fillArgb);
}

GdipBitmap* Gdiplus_LoadBitmapFromFileA(const char* path) { return LoadFile(FromUtf8(path)); }
GdipBitmap* Gdiplus_LoadBitmapFromFileW(const wchar_t* path) { return LoadFile(FromWide(path)); }

int Gdiplus_SaveBitmapToFileA(GdipBitmap* bitmap, const char* path) {
    // The suffix decides the encoding, so saving to a .gif path fails when Qt has no GIF writer
    // installed.
    const QString file = FromUtf8(path);
    return SaveFile(bitmap, file, PictureTypeOfPath(file));
}

int Gdiplus_SaveBitmapToFileW(GdipBitmap* bitmap, const wchar_t* path) {
    const QString file = FromWide(path);
    return SaveFile(bitmap, file, PictureTypeOfPath(file));
}

}  // extern "C"
