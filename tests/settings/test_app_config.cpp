/*
 * Runs the application settings through whole cycles of load, change and save against a real
 * appConfig.xml in a temporary folder. A CTempHome has to exist before a test touches the file,
 * since it redirects the program path; the test then loads, edits attributes through nodes of the
 * one shared document and saves if something changed. The cases range from a first run to refused
 * files and a FIFO at the path. LogLines gathers debug output so that the reason for a refusal can
 * be checked.
 */
#include <gtest/gtest.h>

#include "AppConfig.h"
#include "settings_test_util.h"
#include "../support/FifoFile.h"

using namespace settings_test;

TEST(AppConfig, FirstRunWritesRootAndSectionsWithDefaults) {
    CTempHome home;
    // Without a file the load reports false, yet the document stays usable: the calls below create
    // the root and the sections in it.
    EXPECT_FALSE(LoadAppConfig());
    XMLNode section = GetAppConfigSection("DataProcess");
    section.SetAttributeDouble("RadarDataFPS", 7.0);
    section.SetAttributeColor("MotionWaveWnd_ActiveColor", 0xff000000);
    GetAppConfigSection("ObjectInfo").SetAttributeInt64("SaveRadarData", 1);
    ASSERT_TRUE(SaveAppConfigIfModified());

    const std::string text = ReadAll(home.File("appConfig.xml"));
    // rfind with position 0 can match only at the very start, so this is a starts-with check.
    EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0u) << text;
    EXPECT_NE(text.find("<DataProcess RadarDataFPS=\"7.000000\" MotionWaveWnd_ActiveColor=\"0xff000000\" />"),
              std::string::npos) << text;
    EXPECT_NE(text.find("<ObjectInfo SaveRadarData=\"1\" />"), std::string::npos) << text;

    // The next run reads what the first one wrote.
    ASSERT_TRUE(LoadAppConfig());
    double fps = 0;
    // The section was stored as DataProcess; the lookup has to find it in another letter case.
    EXPECT_TRUE(GetAppConfigSection("dataprocess").ReadDouble("RadarDataFPS", fps));
    EXPECT_DOUBLE_EQ(fps, 7.0);
}

TEST(AppConfig, RunWithoutChangesLeavesTheFileByteForByte) {
    CTempHome home;
    // Formatting that a rewrite would not reproduce: single quotes, CRLF, a comment, odd spacing.
    const std::string original =
        "<?xml version='1.0' encoding='utf-8'?>\r\n<!-- kept -->\r\n<appconfig  Language='1033' baudrate = '115200'>"
        "\r\n  <DataProcess MotionWaveWnd_ActiveColor='0xFF000000' RadarDataFPS='7.000000' ScanTime='20'/>\r\n"
        "</appconfig>\r\n";
    WriteAll(home.File("appConfig.xml"), original);

    ASSERT_TRUE(LoadAppConfig());
    XMLNode root = GetAppConfigRoot();
    XMLNode section = GetAppConfigSection("DataProcess");
    // A page writing back the values it read, the colour in another letter case.
    root.SetAttributeInt64("BaudRate", 115200);
    section.SetAttributeColor("MotionWaveWnd_ActiveColor", 0xff000000);
    section.SetAttributeDouble("RadarDataFPS", 7.0);
    section.SetAttributeInt64("ScanTime", 20);
    EXPECT_EQ(GetAppConfig().IsModified(), 0);
    EXPECT_TRUE(SaveAppConfigIfModified());
    EXPECT_EQ(ReadAll(home.File("appConfig.xml")), original);

    // A new section is a change, and the whole file is written again.
    GetAppConfigSection("Download");
    EXPECT_TRUE(SaveAppConfigIfModified());
    const std::string rewritten = ReadAll(home.File("appConfig.xml"));
    EXPECT_NE(rewritten, original);
    EXPECT_NE(rewritten.find("<Download />"), std::string::npos);
    // The rewrite turns the single quotes into double ones but keeps the stored name baudrate,
    // although the setter above used BaudRate.
    EXPECT_NE(rewritten.find("baudrate=\"115200\""), std::string::npos);
}

TEST(AppConfig, MalformedFileIsReplacedWithTheValuesInUse) {
    CTempHome home;
    // The start tag is never closed, so the parse fails and 9600 must not reach the document in
    // use.
    WriteAll(home.File("appConfig.xml"), "<AppConfig BaudRate=\"9600\"");
    EXPECT_FALSE(LoadAppConfig());
    GetAppConfigRoot().SetAttributeInt64("BaudRate", 115200);
    ASSERT_TRUE(SaveAppConfigIfModified());
    ASSERT_TRUE(LoadAppConfig());
    int64_t baud = 0;
    EXPECT_TRUE(GetAppConfigRoot().ReadInteger("BaudRate", baud));
    EXPECT_EQ(baud, 115200);
}

namespace {
// Level 0 is the root and deeper levels are <a>; the second loop closes them from the inside out.
// Nested(2) gives <AppConfig BaudRate="9600"><a></a></AppConfig>.
std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += i == 0 ? "<AppConfig BaudRate=\"9600\">" : "<a>";
    for (int i = depth - 1; i >= 0; --i) text += i == 0 ? "</AppConfig>" : "</a>";
    return text;
}

// Debug lines while a test runs.
struct LogLines {
    // The callback is registered with this as its context and removed with the same pair, so the
    // object must stay at its address while registered: Add writes through that pointer.
    LogLines() { DbgOutputAddCallback(&LogLines::Add, this); }
    ~LogLines() { DbgOutputDelCallback(&LogLines::Add, this); }
    static void Add(void* self, int, const char* text, size_t count) {
        static_cast<LogLines*>(self)->text.append(text, count);
    }
    std::string text;
};
}  // namespace

// A file the load refuses starts the run with defaults and is kept beside the new one, never
// overwritten; a depth at the limit is still an ordinary file.
TEST(AppConfig, RefusedFilesAreKeptAsideAndTheRunUsesDefaults) {
    struct Case {
        const char* name;
        std::string content;
        const char* reason;  // in the log line
    };
    // The reason spells out 64 while the content follows kMaxXmlDepth, so the two have to agree.
    // One level above the limit is the smallest depth refused.
    const Case cases[] = {
        {"malformed", "<AppConfig BaudRate=\"9600\"", "malformed XML"},
        {"one level too deep", Nested(kMaxXmlDepth + 1), "deeper than 64 levels"},
        {"10^5 levels", Nested(100000), "deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTempHome home;
        const std::string path = home.File("appConfig.xml");
        WriteAll(path, c.content);
        LogLines log;
        EXPECT_FALSE(LoadAppConfig());
        EXPECT_NE(log.text.find("Settings file " + path + " refused (" ), std::string::npos) << log.text;
        EXPECT_NE(log.text.find(c.reason), std::string::npos) << log.text;
        int64_t baud = 115200;
        // A result of false also shows that the 9600 of the refused file did not leak into the
        // document in use.
        EXPECT_FALSE(GetAppConfigRoot().ReadInteger("BaudRate", baud));  // the default stays
        GetAppConfigSection("ObjectInfo").SetAttributeInt64("SaveRadarData", 1);
        ASSERT_TRUE(SaveAppConfigIfModified());
        EXPECT_EQ(ReadAll(path + ".bad"), c.content);
        ASSERT_TRUE(LoadAppConfig());
        EXPECT_FALSE(GetAppConfigSection("ObjectInfo").IsEmpty());
    }

    CTempHome home;
    WriteAll(home.File("appConfig.xml"), Nested(kMaxXmlDepth));
    ASSERT_TRUE(LoadAppConfig());
    int64_t baud = 0;
    EXPECT_TRUE(GetAppConfigRoot().ReadInteger("BaudRate", baud));
    EXPECT_EQ(baud, 9600);
}

TEST(AppConfig, AFifoInPlaceOfTheFileIsRefusedAtOnce) {
    CTempHome home;
    const std::string path = home.File("appConfig.xml");
    ASSERT_TRUE(quenta_test::MakeFifo(path));
    LogLines log;
    // Starts as true, so a false afterwards can only come from the load itself.
    bool loaded = true;
    // Opening a FIFO for reading normally waits for a writer, so a load that opened the path
    // without looking at its type first would hang here.
    ASSERT_TRUE(quenta_test::ReturnsWithoutBlocking(path, [&] { loaded = LoadAppConfig(); }));
    EXPECT_FALSE(loaded);
    EXPECT_NE(log.text.find("not a regular file (a FIFO)"), std::string::npos) << log.text;
    GetAppConfigSection("ObjectInfo").SetAttributeInt64("SaveRadarData", 1);
    // Only the return of the save is checked, not its result.
    ASSERT_TRUE(quenta_test::ReturnsWithoutBlocking(path, [] { SaveAppConfigIfModified(); }));
}
