/*
 * Checks the lookup that takes the English text itself as the key: a text without an entry comes
 * back unchanged, a null pointer gives an empty text, and English is set again at the end because
 * no fixture does it.
 */
#include <gtest/gtest.h>

#include "StringTable.h"
#include "UiTexts.h"

namespace {

TEST(UiTexts, FollowTheInterfaceLanguage) {
    SetUiLanguage("en-US");
    EXPECT_EQ(TranslateUiText("Input Error"), "Input Error");
    EXPECT_EQ(TranslateUiText("Not in the table"), "Not in the table");
    SetUiLanguage("zh-cn");
    EXPECT_EQ(TranslateUiText("Input Error"), QString::fromUtf8("输入错误"));
    EXPECT_EQ(TranslateUiText("MaxValue") + " " + TranslateUiText("Must <="), QString::fromUtf8("最大值 必须 <="));
    // The refusal text is a format: the Chinese keeps its one character conversion.
    EXPECT_EQ(TranslateUiText("Invalid character '%c'").count("%c"), 1);
    EXPECT_EQ(TranslateUiText("Not in the table"), "Not in the table");
    EXPECT_TRUE(TranslateUiText(nullptr).isEmpty());
    SetUiLanguage("en-US");
}

}  // namespace
