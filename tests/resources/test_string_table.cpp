/*
 * Checks the string table behind the interface: exact texts in both languages, the agreement of
 * each translation with its English format, and the choice of language by name. Lookups depend on
 * a language set for the whole process, so the tests that change it use a fixture which returns to
 * English afterwards. ResolveUiLanguage is tested without the fixture because only its returned
 * name is looked at.
 */
#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

#include <set>
#include <string>

#include "StringTable.h"

namespace {

// Restores the English interface after each test.
class StringTableTest : public ::testing::Test {
protected:
    void TearDown() override { SetUiLanguage("en-US"); }
};

// Lists the printf conversions of a text in order, each followed by a space. "Generate progress:
// %3d%%" gives "%3d %% ", so two texts compare equal only when flags, widths, precisions, types
// and order all agree.
std::string ConversionsOf(const char* text) {
    static const QRegularExpression conversion(QStringLiteral("%[-+ #0]*[0-9]*(\\.[0-9]+)?(ll|l|h)?[a-zA-Z%]"));
    std::string found;
    auto it = conversion.globalMatch(QString::fromUtf8(text));
    while (it.hasNext()) found += it.next().captured().toStdString() + " ";
    return found;
}

// The size check must come first: for a text shorter than the tail the subtraction would wrap
// round and compare would throw.
bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST_F(StringTableTest, KeyEnglishTextsAreExact) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {101, "About(&A)..."},
        {10000, "Error"},
        {10001, "Note"},
        {10002, "Success"},
        {10104, "Failed to open device"},
        {10106, "Failed to set data transfer mode "},
        {10121, "Data storage is enabled. The estimated data storage speed is %s per hour. Please ensure there "
                "is sufficient disk space."},
        {10233, "No.%.1fs Range: %.1f m"},
        {10333, "No. %.1fs Range: %.1f m"},
        {10300, "Target Range: %.2f m\r\n"},
        {10355, "Generate progress: %3d%%"},
        {10415, "Downloading… \r\n"},
        {10418, "Checksum: 0x%08x\r\n"},
    };
    SetUiLanguage("en-US");
    for (const auto& c : cases) {
        // Trailing spaces and line ends count too, as in 10106 and 10415. Both lookups are checked
        // because one gives UTF-8 bytes and the other a QString.
        EXPECT_EQ(LoadStringUtf8(c.id), c.text) << c.id;
        EXPECT_EQ(LoadStringById(c.id), QString::fromUtf8(c.text)) << c.id;
    }
}

TEST_F(StringTableTest, GivenChineseTextsAreUsedVerbatim) {
    const struct {
        int id;
        const char* text;
    } cases[] = {
        {10000, "错误"},
        {10001, "提示"},
        {10403, "端口号不能为空！"},
        {10414, "下载失败, 包序号：%d，错误代码：%d\r\n"},
        {10415, "下载中。。。。\r\n"},
        {10420, "每个包大小必须大于 20 byte\r\n"},
        {10423, "设备ID: Unknown"},
        {10434, "下载进度: %d, 速度: %.2fKBps"},
        {10440, "发现新版本（%s），请点击【更新固件】下载"},
    };
    SetUiLanguage("zh-cn");
    for (const auto& c : cases) EXPECT_EQ(LoadStringUtf8(c.id), c.text) << c.id;
}

// A translation whose conversions differ from the English would misformat or crash the formatting call,
// and one that drops the line end would run log lines together.
TEST_F(StringTableTest, EveryEntryHasAMatchingChineseText) {
    std::set<int> ids;
    for (const StringEntry& entry : StringTableEntries()) {
        SCOPED_TRACE(entry.id);
        // The second member is false when the id was already in the set, so this catches duplicate
        // ids.
        EXPECT_TRUE(ids.insert(entry.id).second);
        // These two stop the test on a null pointer, which the std::string parameters of EndsWith
        // below could not take.
        ASSERT_NE(entry.english, nullptr);
        ASSERT_NE(entry.chinese, nullptr);
        EXPECT_STRNE(entry.english, "");
        EXPECT_STRNE(entry.chinese, "");
        EXPECT_EQ(ConversionsOf(entry.english), ConversionsOf(entry.chinese));
        EXPECT_EQ(EndsWith(entry.english, "\r\n"), EndsWith(entry.chinese, "\r\n"));
        // Decoding replaces invalid bytes with the replacement character, so a text that is not
        // valid UTF-8 does not come back as the same bytes.
        EXPECT_TRUE(QString::fromUtf8(entry.chinese).toUtf8() == QByteArray(entry.chinese)) << "not UTF-8";
    }
    EXPECT_GE(ids.size(), 100u);
}

TEST_F(StringTableTest, LanguageNameSelectsTheTexts) {
    // The part before the separator decides, in either case and with a hyphen or an underscore.
    // "zhx" shows that merely beginning with zh is not enough.
    const struct {
        const char* name;
        bool chinese;
    } cases[] = {
        {"zh-cn", true}, {"ZH-CN", true}, {"zh-TW", true}, {"zh", true},     {"zh_Hans_CN", true},
        {"en-US", false}, {"", false},    {"de-DE", false}, {"zhx", false}, {"z", false},
    };
    for (const auto& c : cases) {
        SetUiLanguage(c.name);
        EXPECT_EQ(IsChineseUi(), c.chinese) << c.name;
        EXPECT_EQ(LoadStringById(10103), QString::fromUtf8(c.chinese ? "设备未连接" : "Device Not Connected"))
            << c.name;
    }
}

TEST_F(StringTableTest, UnknownIdsGiveEmptyTexts) {
    for (const char* language : {"en-US", "zh-cn"}) {
        SetUiLanguage(language);
        // 10105 lies in a gap between two ids that do exist, 10104 and 10106.
        for (int id : {0, -1, 100, 10105, 10999, 99999}) {
            EXPECT_TRUE(LoadStringById(id).isEmpty()) << id;
            EXPECT_TRUE(LoadStringById(id).isNull()) << id;
            EXPECT_EQ(LoadStringUtf8(id), "") << id;
        }
    }
}

TEST(ResolveUiLanguage, MapsShortNamesAndPassesOthersThrough) {
    // Short names match whole and in any case: "CHSX" and " CHS" pass through untouched. Long
    // names are cut to 31 characters, so the 36 of the Latin row lose their last five. The Chinese
    // row shows that characters are counted, not UTF-8 bytes, of which each of these takes three.
    const struct {
        const char* attribute;
        const char* expected;
    } cases[] = {
        {"ENG", "en-US"},   {"eng", "en-US"},   {"CHS", "zh-cn"}, {"chs", "zh-cn"}, {"cHs", "zh-cn"},
        {"CHT", "zh-tw"},   {"de-DE", "de-DE"}, {"zh-CN", "zh-CN"}, {"CHSX", "CHSX"}, {" CHS", " CHS"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
        {"中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文", "中文中文中文中文中文中文中文中文中文中文中文中文中文中文中文中"},
    };
    for (const auto& c : cases) EXPECT_EQ(ResolveUiLanguage(c.attribute), c.expected) << c.attribute;
}

TEST(ResolveUiLanguage, EmptyGivesTheSystemLocale) {
    const std::string resolved = ResolveUiLanguage("");
    // Qt writes a locale with an underscore, such as en_US, while the interface names use a
    // hyphen.
    EXPECT_EQ(resolved, QLocale::system().name().replace(u'_', u'-').toStdString());
    EXPECT_EQ(resolved.find('_'), std::string::npos);
    EXPECT_FALSE(resolved.empty());
}

}  // namespace
