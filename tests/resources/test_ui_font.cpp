#include <gtest/gtest.h>

#include <QFontInfo>
#include <QGuiApplication>
#include <QRawFont>

#include "StringTable.h"
#include "UiFont.h"

namespace {

class UiFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (QGuiApplication::instance() == nullptr) {
            static int argc = 1;
            static char name[] = "resources_gui_test";
            static char* argv[] = {name, nullptr};
            static QGuiApplication app(argc, argv);
        }
    }
};

TEST_F(UiFontTest, AsksForTheFaceFirstAndFallsBackToCjkFaces) {
    const QFont font = UiFont(9);
    EXPECT_EQ(font.families().value(0), QStringLiteral("黑体"));
    EXPECT_TRUE(font.families().contains(QStringLiteral("Noto Sans CJK SC")));
    EXPECT_DOUBLE_EQ(font.pointSizeF(), 9.0);
    EXPECT_DOUBLE_EQ(UiFont(12.5).pointSizeF(), 12.5);
    EXPECT_DOUBLE_EQ(UiFont(0).pointSizeF(), 1.0);  // a zero scale factor must not give an invalid font
}

// The face the interface font resolves to must itself have the glyphs of the Chinese texts (left to Qt's
// last-resort fallback they come out of whatever CJK face it meets first, Japanese forms included).
TEST_F(UiFontTest, ChineseTextsRenderWithRealGlyphs) {
    const QFont font = UiFont(9);
    const QRawFont raw = QRawFont::fromFont(font);
    ASSERT_TRUE(raw.isValid());
    SetUiLanguage("zh-cn");
    for (int id : {10000, 10103, 10300, 10303, 10371, 10440}) {
        const QString text = LoadStringById(id);
        for (const QChar ch : text) {
            if (ch.unicode() < 0x3000) continue;  // CJK characters and punctuation only
            EXPECT_TRUE(raw.supportsCharacter(ch)) << id << " U+" << std::hex << static_cast<int>(ch.unicode()) << " in "
                                                   << raw.familyName().toStdString();
        }
    }
    SetUiLanguage("en-US");
}

}  // namespace
