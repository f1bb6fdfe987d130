/*
 * Checks XMLParser and the XMLNode handles it gives out, mostly on documents held in memory, with
 * a temporary folder for saving. Nodes work on the parser's own document, so a change made through
 * a node shows in IsModified of that parser; the tests use this to tell real edits from writing
 * the same text again. Other cases cover typed reads with defaults, refused input, encoding
 * detection and a save that fails part way.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <filesystem>

#include "../capture/file_size_limit.h"
#include "settings_test_util.h"
#include "XMLParser.h"

using namespace settings_test;

namespace {
// A failed parse is recorded but does not stop the test, because Root creates a missing root
// element. The node refers into doc, so doc must outlive it.
XMLNode LoadRoot(XMLParser& doc, const char* xml) {
    EXPECT_TRUE(doc.LoadBuffer(xml, std::strlen(xml)));
    return doc.Root("AppConfig");
}
}  // namespace

TEST(XmlNode, LookupsIgnoreCaseAndUpdatesKeepTheStoredName) {
    XMLParser doc;
    XMLNode root = LoadRoot(doc, R"(<appconfig baudRATE="9600"><dataprocess ScanTime="30"/></appconfig>)");
    ASSERT_FALSE(root.IsEmpty());
    int64_t baud = 0;
    EXPECT_TRUE(root.ReadInteger("BaudRate", baud));
    EXPECT_EQ(baud, 9600);
    XMLNode section = root.FindOrAppendChildElement("DataProcess");
    // The stored spelling together with the clear flag shows that the existing element was found
    // and no second one appended.
    EXPECT_EQ(std::string(section.Node().name()), "dataprocess");
    EXPECT_EQ(doc.IsModified(), 0);

    EXPECT_EQ(root.SetAttributeInt64("BaudRate", 115200), 1);
    EXPECT_EQ(doc.IsModified(), 1);
    EXPECT_STREQ(root.Node().first_attribute().name(), "baudRATE");
    EXPECT_STREQ(root.Node().first_attribute().value(), "115200");
    // A setter that missed the attribute because of its letter case would have appended BaudRate
    // beside baudRATE.
    EXPECT_EQ(root.Node().first_attribute().next_attribute(), pugi::xml_attribute());
}

TEST(XmlNode, SettersChangeTheFlagOnlyWhenTheTextChanges) {
    // Setters compare texts, not numbers: 7.0 is written as 7.000000, so a stored "7.0" counts as
    // changed though its value is equal. Colours ignore letter case, which leaves 0xFF00FF00 as it
    // was, while strings compare exactly, so /data/Capture is replaced by /data/capture.
    struct Case {
        const char* stored;
        std::function<void(XMLNode&)> set;
        int modified;
        const char* after;
    } const cases[] = {
        {"0xFF00FF00", [](XMLNode& n) { n.SetAttributeColor("V", 0xff00ff00); }, 0, "0xFF00FF00"},
        {"0xff00ff00", [](XMLNode& n) { n.SetAttributeColor("V", 0xff00ff01); }, 1, "0xff00ff01"},
        {"20", [](XMLNode& n) { n.SetAttributeInt64("V", 20); }, 0, "20"},
        {"7.000000", [](XMLNode& n) { n.SetAttributeDouble("V", 7.0); }, 0, "7.000000"},
        {"7.0", [](XMLNode& n) { n.SetAttributeDouble("V", 7.0); }, 1, "7.000000"},
        {"/data/Capture", [](XMLNode& n) { n.SetAttributeString("V", "/data/capture"); }, 1, "/data/capture"},
        {"/data/capture", [](XMLNode& n) { n.SetAttributeString("V", "/data/capture"); }, 0, "/data/capture"},
        {"x", [](XMLNode& n) { n.SetAttributeString("V", nullptr); }, 0, "x"},
        // The numeric texts are never cut short.
        {"0", [](XMLNode& n) { n.SetAttributeInt64("V", INT64_MIN); }, 1, "-9223372036854775808"},
        {"0", [](XMLNode& n) { n.SetAttributeDouble("V", 1e20); }, 1, "100000000000000000000.000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        XMLParser doc;
        // The attribute is stored as v and addressed as V, so each row also passes through the
        // lookup that ignores case.
        const std::string xml = std::string("<AppConfig v=\"") + c.stored + "\"/>";
        XMLNode root = LoadRoot(doc, xml.c_str());
        c.set(root);
        EXPECT_EQ(doc.IsModified(), c.modified);
        EXPECT_EQ(root.GetAttributeValue("V"), std::optional<std::string>(c.after));
    }
}

TEST(XmlNode, AbsentAttributesAndEmptyNodes) {
    XMLParser doc;
    XMLNode root = LoadRoot(doc, "<AppConfig Empty=\"\"/>");
    root.SetAttributeString("Path", nullptr);  // only makes sure it exists
    EXPECT_EQ(root.GetAttributeValue("path"), std::optional<std::string>(""));
    EXPECT_EQ(root.GetAttributeValue("Missing"), std::nullopt);

    XMLNode none = root.FindChildElement("Nowhere");
    EXPECT_TRUE(none.IsEmpty());
    // On an empty node the setter returns 1 and stores nothing, so its result alone does not prove
    // that a value was written.
    EXPECT_EQ(none.SetAttributeInt64("A", 1), 1);
    EXPECT_EQ(none.GetAttributeValue("A"), std::nullopt);
    // Neither the empty Path added above nor the write to the empty node counts as a change; the
    // value appended below does.
    EXPECT_EQ(doc.IsModified(), 0);

    root.SetAttributeInt64("Appended", 5);
    EXPECT_EQ(root.GetAttributeValue("appended"), std::optional<std::string>("5"));
    EXPECT_EQ(doc.IsModified(), 1);
}

TEST(XmlNode, TypedReadsKeepTheDefaultWhenNothingIsStored) {
    XMLParser doc;
    const XMLNode root =
        LoadRoot(doc, R"(<AppConfig Empty="" Color="0xffc3c3c3" Fps="7.5" Flag="3" Neg="-12" Text="a b" Junk="x"/>)");
    int scanTime = 20;
    EXPECT_FALSE(root.ReadInteger("ScanTime", scanTime));
    // An attribute with empty text is treated like a missing one: the read returns false and
    // scanTime keeps its 20.
    EXPECT_FALSE(root.ReadInteger("Empty", scanTime));
    EXPECT_EQ(scanTime, 20);
    uint32_t color = 0;
    EXPECT_TRUE(root.ReadUnsigned("color", color));
    EXPECT_EQ(color, 0xffc3c3c3u);
    double fps = 0;
    EXPECT_TRUE(root.ReadDouble("FPS", fps));
    EXPECT_DOUBLE_EQ(fps, 7.5);
    bool flag = false;
    EXPECT_TRUE(root.ReadFlag("Flag", flag));
    // The stored 3 reads as true, so a flag is not limited to 0 and 1.
    EXPECT_TRUE(flag);
    int neg = 0;
    EXPECT_TRUE(root.ReadInteger("Neg", neg));
    EXPECT_EQ(neg, -12);
    std::string text = "default";
    EXPECT_TRUE(root.ReadString("TEXT", text));
    EXPECT_EQ(text, "a b");
    EXPECT_FALSE(root.ReadString("Empty", text));
    EXPECT_EQ(text, "a b");
    int junk = 9;
    EXPECT_TRUE(root.ReadInteger("Junk", junk));  // a value that is no number reads as 0
    EXPECT_EQ(junk, 0);
}

TEST(XmlParser, MalformedOrMissingInputLeavesAnEmptyDocument) {
    XMLParser doc;
    const char bad[] = "<AppConfig><Unclosed></AppConfig>";
    // sizeof counts the terminating zero, which is not part of the XML.
    EXPECT_FALSE(doc.LoadBuffer(bad, sizeof bad - 1));
    // pugixml keeps what it parsed before an error, so the parser has to drop that partial tree
    // for this to hold.
    EXPECT_FALSE(doc.Doc().first_child());
    EXPECT_FALSE(doc.LoadFile("/nonexistent/appConfig.xml"));
    EXPECT_FALSE(doc.Doc().first_child());
    EXPECT_EQ(doc.IsModified(), 0);
    EXPECT_FALSE(doc.Root("AppConfig").IsEmpty());
    // Root added the missing element, and that alone marks the document as modified.
    EXPECT_EQ(doc.IsModified(), 1);
}

TEST(XmlParser, DetectsTheEncodingOfTheFile) {
    // UTF-16 little-endian with a byte order mark.
    const std::u16string text = u"\xFEFF<AppConfig SaveFilePath=\"Daten\u00E4\"/>";
    XMLParser doc;
    // The size is in bytes, two for each char16_t, and includes the byte order mark.
    ASSERT_TRUE(doc.LoadBuffer(text.data(), text.size() * 2));
    // Values come out as UTF-8 whatever the file used: U+00E4 becomes the two bytes C3 A4.
    EXPECT_EQ(doc.Root("AppConfig").GetAttributeValue("SaveFilePath"), std::optional<std::string>("Daten\xC3\xA4"));
}

TEST(XmlParser, FailedSaveKeepsTheOldFileWhole) {
    CTempHome home;
    const std::string path = home.File("appConfig.xml");
    const std::string old = "<AppConfig Old=\"1\"/>";
    WriteAll(path, old);

    XMLParser doc;
    XMLNode root = doc.Root("AppConfig");
    // The value alone is 65536 bytes, 16 times the limit set below, so the write cannot complete.
    root.SetAttributeString("Big", std::string(64 * 1024, 'x'));

    bool saved_ok = true;
    {
        // The limit ends with this block, so the checks and the second save below run without it.
        const CScopedFileSizeLimit limit(4096);  // the write fails part way, as on a full disk
        ASSERT_TRUE(limit.Active());
        saved_ok = doc.SaveFile(path);
    }

    EXPECT_FALSE(saved_ok);
    // Writing straight into path would have cut the old text before the failure.
    EXPECT_EQ(ReadAll(path), old);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(home.Path())) ++files;
    EXPECT_EQ(files, 1u);  // no temporary left behind

    EXPECT_TRUE(doc.SaveFile(path));
    EXPECT_NE(ReadAll(path).find("Big=\"xxx"), std::string::npos);
    // Saving does not create a missing folder; it fails.
    EXPECT_FALSE(doc.SaveFile(home.File("missing-folder/appConfig.xml")));
}
