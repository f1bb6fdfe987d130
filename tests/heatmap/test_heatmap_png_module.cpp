// The heat-map module through its C entry point, loaded as the CLI loads it: requests it was not
// built for are refused with a line and no picture; good ones draw, each call with a graphical
// application of its own; one that would need a second application object is refused.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QLibrary>
#include <QTemporaryDir>

#include <cstring>
#include <string>

#include "HeatMapPngModule.h"

namespace {

class HeatMapModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        QLibrary module(QUENTA_HEATMAP_PNG_PATH);
        ASSERT_TRUE(module.load()) << module.errorString().toStdString();
        render = reinterpret_cast<QuentaRenderHeatMapPngFunction>(module.resolve(QUENTA_HEATMAP_PNG_ENTRY));
        ASSERT_NE(render, nullptr);
        QFile capture(dir.filePath("empty.dat"));
        ASSERT_TRUE(capture.open(QIODevice::WriteOnly));
        request.version = QUENTA_HEATMAP_REQUEST_VERSION;
        request.size = sizeof request;
        request.capturePath = capturePath.c_str();
        request.imagePath = imagePath.c_str();
        request.sliceLength = 140;
        request.width = 320;
        request.height = 200;
        request.framesPerSecond = 7;
        request.rangeResolution = 0.7;
    }
    // The error text, empty on success.
    std::string Render(const QuentaHeatMapRequest* r) {
        char error[256];
        std::memset(error, 'x', sizeof error);
        const int result = render(r, error, sizeof error);
        EXPECT_EQ(result == 0, error[0] == 'x');
        return result == 0 ? std::string() : std::string(error);
    }

    QTemporaryDir dir;
    const std::string capturePath = dir.filePath("empty.dat").toStdString();
    const std::string imagePath = dir.filePath("map.png").toStdString();
    QuentaRenderHeatMapPngFunction render = nullptr;
    QuentaHeatMapRequest request{};
};

TEST_F(HeatMapModuleTest, RequestsOfAnotherLayoutAreRefusedWithoutAPicture) {
    QuentaHeatMapRequest older = request, larger = request, noPath = request;
    older.version = QUENTA_HEATMAP_REQUEST_VERSION - 1;
    larger.size = sizeof request + 8;
    noPath.imagePath = nullptr;
    const struct {
        const QuentaHeatMapRequest* request;
        const char* text;
    } cases[] = {
        {nullptr, "no request"},
        {&older, "a request of version 0 and"},
        {&larger, "this module takes version 1 of"},
        {&noPath, "without its capture or image path"},
    };
    for (const auto& c : cases)
        EXPECT_NE(Render(c.request).find(c.text), std::string::npos) << c.text;
    EXPECT_FALSE(QFile::exists(QString::fromStdString(imagePath)));
    // A short buffer still gets a terminated line.
    char shortError[8];
    EXPECT_NE(render(nullptr, shortError, sizeof shortError), 0);
    EXPECT_STREQ(shortError, "no requ");
}

TEST_F(HeatMapModuleTest, EachCallDrawsWithItsOwnApplicationAndNeverASecondOne) {
    for (int call = 0; call < 2; ++call) {
        ASSERT_EQ(Render(&request), "") << "call " << call;
        EXPECT_EQ(QImage(QString::fromStdString(imagePath)).size(), QSize(320, 200));
        EXPECT_EQ(QCoreApplication::instance(), nullptr);
        ASSERT_TRUE(QFile::remove(QString::fromStdString(imagePath)));
    }
    int argc = 1;
    char name[] = "test";
    char* argv[] = {name, nullptr};
    QCoreApplication plain(argc, argv);
    EXPECT_NE(Render(&request).find("non-graphical application object"), std::string::npos);
    EXPECT_FALSE(QFile::exists(QString::fromStdString(imagePath)));
}

}  // namespace
