/*
 * Calls the Gdiplus_ bitmap functions on tiny pictures whose right answer can be worked out by
 * hand, then reads the result's pixels, size and format directly from the bitmap. The bitmaps are
 * held by an owning pointer, so an assertion that ends a test early still releases them. The
 * fixture puts a graphical application in place before the first test runs. Refusals show up as
 * null, as 0, or as an error kept in the bitmap until it is read. The last test repeats a few
 * calls through the loaded library instead of the linked functions.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QBuffer>
#include <QLibrary>
#include <QTemporaryDir>
#include <memory>

#include "Gdiplus_Imaging.h"

namespace {

// Lets unique_ptr release a bitmap through the library's own function. unique_ptr does not call
// its deleter on null, so a refused call can be wrapped as well.
struct BitmapDeleter {
    void operator()(GdipBitmap* b) const { Gdiplus_DeleteBitmap(b); }
};
using Bitmap = std::unique_ptr<GdipBitmap, BitmapDeleter>;

// One-pixel-per-colour bitmap in the given format, pixels given as 0xAARRGGBB.
Bitmap MakeBitmap(int pixelFormat, std::initializer_list<uint32_t> pixels) {
    // The picture is a single row, so pixel x is the x-th colour of the list.
    Bitmap bitmap(Gdiplus_CreateBitmap(static_cast<int>(pixels.size()), 1, pixelFormat));
    int x = 0;
    for (uint32_t p : pixels) bitmap->image.setPixel(x++, 0, p);
    return bitmap;
}

// The application is made once for the suite and never deleted. Qt keeps references to argc and
// argv for as long as the application lives, so they are static rather than locals of the set-up
// function.
class Imaging : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        static int argc = 1;
        static char name[] = "imaging_tests";
        static char* argv[] = {name, nullptr};
        if (!QGuiApplication::instance()) new QGuiApplication(argc, argv);
    }
};

// The expected values pin the rounding: weights of 0.299, 0.587 and 0.114 give 149.7 for pure
// green and 29.1 for pure blue, while the table wants 149 and 28. Rounding to nearest would fail
// here.
TEST_F(Imaging, GrayUsesIntegerLuminanceAndKeepsAlpha) {
    struct Case {
        int format;
        uint32_t in;
        int expectedGray;
        int expectedAlpha;
    } cases[] = {
        {GdipPixelFormat24bppRGB, 0xFFFF0000, 76, 255},   // pure red
        {GdipPixelFormat24bppRGB, 0xFFFFFFFF, 255, 255},  // white
        {GdipPixelFormat24bppRGB, 0xFF00FF00, 149, 255},
        {GdipPixelFormat32bppARGB, 0x800000FF, 28, 0x80},  // blue, half transparent
    };
    for (const Case& c : cases) {
        Bitmap source = MakeBitmap(c.format, {c.in});
        Bitmap gray(Gdiplus_Gray(source.get()));
        ASSERT_TRUE(gray) << std::hex << c.in;
        EXPECT_EQ(gray->pixelFormat, c.format);
        // All three colour bytes must be equal, so the check holds whichever order the format
        // stores them in.
        const uchar* bytes = gray->image.constScanLine(0);
        EXPECT_EQ(bytes[0], c.expectedGray) << std::hex << c.in;
        EXPECT_EQ(bytes[1], c.expectedGray);
        EXPECT_EQ(bytes[2], c.expectedGray);
        EXPECT_EQ(qAlpha(gray->image.pixel(0, 0)), c.expectedAlpha);
        // The alpha byte is forced to FF for the 24-bit format, so only its colour is compared;
        // the ARGB case must match with its alpha too.
        EXPECT_EQ(source->image.pixel(0, 0) | (c.format == GdipPixelFormat24bppRGB ? 0xFF000000u : 0u), c.in)
            << "source changed";
    }
    EXPECT_EQ(Gdiplus_Gray(nullptr), nullptr);
}

TEST_F(Imaging, GrayOfOtherFormatsCopiesIndexedRowsAndLeavesTheRestBlank) {
    Bitmap indexed(Gdiplus_CreateBitmap(3, 1, GdipPixelFormat8bppIndexed));
    // For an indexed image setPixel takes a palette index, not a colour, which is why the result
    // is compared with pixelIndex.
    indexed->image.setPixel(1, 0, 200);
    Bitmap grayIndexed(Gdiplus_Gray(indexed.get()));
    EXPECT_EQ(grayIndexed->image.pixelIndex(1, 0), 200);

    // This format still yields a bitmap of the right size, but red must not come through; the test
    // does not fix what the pixel holds instead.
    Bitmap rgb32 = MakeBitmap(GdipPixelFormat32bppRGB, {0xFFFF0000});
    Bitmap grayRgb32(Gdiplus_Gray(rgb32.get()));
    ASSERT_TRUE(grayRgb32);
    EXPECT_EQ(grayRgb32->image.size(), rgb32->image.size());
    EXPECT_NE(grayRgb32->image.pixel(0, 0), rgb32->image.pixel(0, 0));
}

// From 200x100, mode 0 gives the asked size, 1 fits inside it, 2 covers it, 3 keeps the width and
// 4 keeps the height. In mode 3 a width of 333 gives 333 x 100 / 200 = 166.5, cut to 166, and the
// asked height of 10 plays no part.
TEST_F(Imaging, ResizeModesGiveTheirSizes) {
    Bitmap source(Gdiplus_CreateColorBmp(200, 100, 0xFF102030));
    struct Case {
        int width, height, mode;
        QSize expected;
    } cases[] = {
        {100, 100, 0, {100, 100}}, {100, 100, 1, {100, 50}}, {100, 100, 2, {200, 100}},
        {100, 100, 3, {100, 50}},  {100, 100, 4, {200, 100}}, {333, 10, 3, {333, 166}},
    };
    for (const Case& c : cases) {
        Bitmap resized(Gdiplus_ResizeBitmap(source.get(), c.width, c.height, c.mode, 0xFF000000));
        ASSERT_TRUE(resized) << c.mode;
        EXPECT_EQ(resized->image.size(), c.expected) << "mode " << c.mode;
        // The centre is sampled because smoothing could blend the borders with the background.
        EXPECT_EQ(resized->image.pixel(resized->image.width() / 2, resized->image.height() / 2), 0xFF102030u);
    }
    // A zero side or a mode outside 0 to 4 gives null.
    for (auto [w, h, mode] : {std::tuple{0, 10, 0}, {10, 0, 1}, {10, 10, 5}, {10, 10, -1}})
        EXPECT_EQ(Gdiplus_ResizeBitmap(source.get(), w, h, mode, 0), nullptr) << w << " " << h << " " << mode;
}

TEST_F(Imaging, DisposeByModePlacesTheImage) {
    Bitmap red(Gdiplus_CreateColorBmp(4, 4, 0xFFFF0000));
    // Mode 3 centres the picture: (8 - 4) / 2 = 2, so red covers pixels 2 to 5 both ways and (0,
    // 0) keeps the fill.
    Bitmap centred(Gdiplus_DisposeBitmapByMode(red.get(), 8, 8, 3, 0xFF0000FF));
    ASSERT_TRUE(centred);
    EXPECT_EQ(centred->image.pixel(0, 0), 0xFF0000FFu);  // fill colour around
    EXPECT_EQ(centred->image.pixel(4, 4), 0xFFFF0000u);
    // Mode 2 repeats the picture. Pixel (9, 5) lies in the third tile across and the second down,
    // both cut off by the 10x6 edge.
    Bitmap tiled(Gdiplus_DisposeBitmapByMode(red.get(), 10, 6, 2, 0xFF0000FF));
    EXPECT_EQ(tiled->image.pixel(9, 5), 0xFFFF0000u);
    EXPECT_EQ(Gdiplus_DisposeBitmapByMode(red.get(), 8, 8, 7, 0), nullptr);
}

// Reading the state resets it, so the order and number of these calls matter: an extra check
// between a failure and its expectation would swallow the error.
TEST_F(Imaging, BitmapOkReportsThenClearsTheLastFailure) {
    Bitmap bitmap(Gdiplus_CreateColorBmp(4, 4, 0xFFFFFFFF));
    EXPECT_TRUE(Gdiplus_BitmapOK(bitmap.get()));
    uint8_t* buffer = nullptr;
    int pitch = 0;
    // Lies wholly outside the 4x4 bitmap, so there is no pixel to hand out and the call records a
    // failure.
    const GdipRect outside{10, 10, 4, 4};
    EXPECT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), &outside, GdipPixelFormat32bppARGB, &buffer, &pitch), 0);
    EXPECT_FALSE(Gdiplus_BitmapOK(bitmap.get()));
    EXPECT_TRUE(Gdiplus_BitmapOK(bitmap.get()));
    EXPECT_FALSE(Gdiplus_BitmapOK(nullptr));

    EXPECT_EQ(Gdiplus_SaveBitmapToFileA(bitmap.get(), "/nonexistent-folder/x.png"), 0);
    EXPECT_NE(Gdiplus_BitmapLastError(bitmap.get()), GdipOk);
    EXPECT_EQ(Gdiplus_BitmapLastError(bitmap.get()), GdipOk);
    EXPECT_EQ(Gdiplus_BitmapLastError(nullptr), GdipGenericError);
}

TEST_F(Imaging, BitmapBufferRowsArePaddedToFourBytes) {
    Bitmap bitmap = MakeBitmap(GdipPixelFormat24bppRGB, {0xFF010203, 0xFF040506, 0xFF070809});
    uint8_t* buffer = nullptr;
    int pitch = 0;
    // Starting at x = 1 in a three-pixel row leaves two pixels: 2 x 3 = 6 bytes, padded to a pitch
    // of 8. Bytes come blue first, so 0x040506 reads 6, 5, 4. The two padding bytes are not
    // compared.
    const GdipRect lastTwo{1, 0, 50, 50};  // bounded by the image
    ASSERT_EQ(Gdiplus_GetBitmapBuffer(bitmap.get(), &lastTwo, GdipPixelFormat24bppRGB, &buffer, &pitch), 1);
    EXPECT_EQ(pitch, 8);
    EXPECT_EQ(std::vector<int>(buffer, buffer + 6), (std::vector<int>{6, 5, 4, 9, 8, 7}));
    // The buffer belongs to the caller and goes back through the library's own release function.
    Gdiplus_FreeBuffer(buffer);
}

// The extension is matched without regard to case, and 4 is also the answer for names that match
// nothing else. The last case has its dot in the folder name, which must not count as an
// extension.
TEST_F(Imaging, PictureTypeByFileName) {
    struct Case {
        const char* path;
        int type;
    } cases[] = {{"a/b.bmp", 0}, {"photo.JPG", 1}, {"x.jpeg", 1}, {"anim.Gif", 2}, {"scan.TIFF", 3},
                 {"scan.tif", 4}, {"pic.png", 4},  {"noext", 4},   {"dir.jpg/file", 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameA(c.path), c.type) << c.path;
        EXPECT_EQ(Gdiplus_GetPictureTypeByFileNameW(QString::fromUtf8(c.path).toStdWString().c_str()), c.type)
            << c.path;
    }
}

TEST_F(Imaging, EncodersAreFoundByMimeTypeWithoutRegardToCase) {
    GdipEncoderId id{};
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeW(L"IMAGE/PNG", &id), 1);
    EXPECT_STREQ(id.format, "png");
    EXPECT_EQ(Gdiplus_GetEncoderClsidByPictureType(99, &id), 1);  // other types mean BMP
    EXPECT_STREQ(id.format, "bmp");
    EXPECT_EQ(Gdiplus_GetEncoderClsidByFormatTypeA("image/none", &id), 0);
}

TEST_F(Imaging, SavedAndReloadedPicturesKeepTheirPixels) {
    QTemporaryDir dir;
    // One half-transparent and one opaque pixel: the first shows that PNG keeps alpha, the second
    // can be checked after the BMP conversion without alpha mattering.
    Bitmap source = MakeBitmap(GdipPixelFormat32bppARGB, {0x80FF0000, 0xFF00FF00});
    const QByteArray path = dir.filePath("pic.png").toUtf8();
    ASSERT_EQ(Gdiplus_SaveBitmapToFileA(source.get(), path.constData()), 1);
    Bitmap loaded(Gdiplus_LoadBitmapFromFileA(path.constData()));
    ASSERT_TRUE(loaded && Gdiplus_BitmapOK(loaded.get()));
    EXPECT_EQ(loaded->pixelFormat, GdipPixelFormat32bppARGB);
    EXPECT_EQ(loaded->image.pixel(0, 0), 0x80FF0000u);

    char converted[512];
    ASSERT_EQ(Gdiplus_ConvertImageFormatA(path.constData(), converted, sizeof converted, GdipPictureBmp), 1);
    EXPECT_TRUE(QString::fromUtf8(converted).contains("Temp_"));
    Bitmap bmp(Gdiplus_LoadBitmapFromFileA(converted));
    ASSERT_TRUE(bmp);
    EXPECT_EQ(qRed(bmp->image.pixel(1, 0)), 0);
    EXPECT_EQ(qGreen(bmp->image.pixel(1, 0)), 255);

    EXPECT_EQ(Gdiplus_LoadBitmapFromFileA(dir.filePath("missing.png").toUtf8().constData()), nullptr);
    const uint8_t garbage[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(garbage, sizeof garbage), nullptr);
    EXPECT_EQ(Gdiplus_LoadBitmapFromData(garbage, 0), nullptr);
}

TEST_F(Imaging, DecodedBitmapOutlivesTheCallersBytes) {
    QByteArray png;
    {
        QImage image(2, 2, QImage::Format_RGB32);
        image.fill(qRgb(10, 20, 30));
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
    }
    auto* bytes = new uint8_t[png.size()];
    std::memcpy(bytes, png.constData(), png.size());
    Bitmap bitmap(Gdiplus_LoadBitmapFromData(bytes, static_cast<uint32_t>(png.size())));
    // Wiping the bytes before freeing them makes the test dependable: a bitmap still reading them
    // would show zeros instead of perhaps finding the old contents intact.
    std::memset(bytes, 0, png.size());
    delete[] bytes;
    ASSERT_TRUE(bitmap);
    // The source image had no alpha channel, so the decoded bitmap is reported as 24-bit.
    EXPECT_EQ(bitmap->pixelFormat, GdipPixelFormat24bppRGB);
    EXPECT_EQ(bitmap->image.pixel(1, 1), qRgb(10, 20, 30));
}

TEST_F(Imaging, RegionCoversPixelsAtOrAboveTheAlphaThreshold) {
    Bitmap bitmap(Gdiplus_CreateBitmap(5, 3, GdipPixelFormat32bppARGB));
    bitmap->image.setPixel(1, 0, 0xFF000000);
    bitmap->image.setPixel(2, 0, 0x40000000);
    bitmap->image.setPixel(3, 2, 0x80000000);
    // The threshold is inclusive: alpha 0x80 is in and 0x40 is out. The two remaining pixels do
    // not touch, hence two rectangles, and the untouched pixels must count as transparent.
    std::unique_ptr<QRegion> region(Gdiplus_CreateRgnFromBitmap(bitmap.get(), 0x80));
    EXPECT_TRUE(region->contains(QPoint(1, 0)));
    EXPECT_FALSE(region->contains(QPoint(2, 0)));
    EXPECT_TRUE(region->contains(QPoint(3, 2)));
    EXPECT_EQ(region->rectCount(), 2);
}

TEST_F(Imaging, SetBitmapAlphaChangesOnlyPixelsInTheAlphaRange) {
    Bitmap bitmap = MakeBitmap(GdipPixelFormat32bppARGB, {0x10FFFFFF, 0x90FFFFFF, 0xFFFFFFFF});
    // Sets alpha to 0x20 where it now lies between 0x80 and 0xA0. The three pixels sit below,
    // inside and above that range.
    Gdiplus_SetBitmapAlpha(bitmap.get(), nullptr, 0x20, 0x80, 0xA0);
    EXPECT_EQ(qAlpha(bitmap->image.pixel(0, 0)), 0x10);
    EXPECT_EQ(qAlpha(bitmap->image.pixel(1, 0)), 0x20);
    EXPECT_EQ(qAlpha(bitmap->image.pixel(2, 0)), 0xFF);
}

TEST_F(Imaging, FunctionsAreFoundByTheirPlainNames) {
    QLibrary library(QString::fromUtf8(QUENTA_IMAGING_FILE));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using GrayFn = GdipBitmap* (*)(GdipBitmap*);
    using TypeFn = int (*)(const wchar_t*);
    // Looking up the plain name works only while the function is exported without C++ name
    // mangling. The cast is unchecked, so the aliases above must follow the real signatures.
    auto gray = reinterpret_cast<GrayFn>(library.resolve("Gdiplus_Gray"));
    auto type = reinterpret_cast<TypeFn>(library.resolve("Gdiplus_GetPictureTypeByFileNameW"));
    ASSERT_TRUE(gray && type);
    EXPECT_EQ(type(L"C:/pictures/A.JPG"), 1);
    Bitmap red = MakeBitmap(GdipPixelFormat24bppRGB, {0xFFFF0000});
    Bitmap result(gray(red.get()));
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image.constScanLine(0)[0], 76);
    // Only the family is exported: the common library linked inside stays hidden.
    EXPECT_EQ(library.resolve("_Z12IsFileExistWRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE"), nullptr);
}

}  // namespace
