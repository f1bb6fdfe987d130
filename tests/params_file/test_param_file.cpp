// Loading and saving the parameter file on real files in a temporary folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <pugixml.hpp>
#include <sys/resource.h>

#include "AppConfig.h"
#include "Korvel_Common.h"
#include "ParamFile.h"
#include "ParameterFields.h"
#include "../support/FifoFile.h"

namespace {

// Real files in a temporary folder. googletest builds a new fixture for each test, so no file is
// carried from one test to the next, and QTemporaryDir removes the folder with its contents.
class ParamFileTest : public ::testing::Test {
protected:
    std::string PathOf(const char* name) const { return dir.filePath(name).toStdString(); }
    // Replaces a file of the same name, which the loops below rely on when they reuse one name for
    // several cases. The bytes go out unchanged, without line-end translation.
    std::string Write(const char* name, const std::string& text) const {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.data(), qint64(text.size()));
        return PathOf(name);
    }
    std::string Read(const std::string& path) const {
        QFile file(QString::fromStdString(path));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return file.readAll().toStdString();
    }
    // A set unlike the defaults, so a field that is wrongly overwritten shows.
    static ParameterSet Distinct() {
        // The three tables cover separate ranges, 40 to 43.75, 50 to 57.5 and 60 to 75, so values
        // landing in the wrong table show. Steps of a quarter, a half and one print exactly with
        // two decimals, so a trip through the file loses nothing.
        ParameterSet p;
        p.RangeResolution = 0.3;
        p.DetectRangeMax = 8.4;
        p.ObjectDisappearDelayTime = 41;
        for (int g = 0; g < kGateCount; ++g) {
            p.TriggerThreshold[g] = 40 + g * 0.25;
            p.HoldThreshold[g] = 50 + g * 0.5;
            p.MotionlessHoldThreshold[g] = 60 + g;
        }
        return p;
    }
    // Compares the printed form of each field, which is what the file holds. Differences below the
    // printed decimals do not count.
    static void ExpectSame(const ParameterSet& a, const ParameterSet& b) {
        for (const ParameterField& field : ParameterFields())
            EXPECT_EQ(FormatParameterField(a, field), FormatParameterField(b, field)) << field.name;
    }

    QTemporaryDir dir;
};

TEST_F(ParamFileTest, AFileWithOnlyTheRangeChangesOnlyTheRange) {
    const std::string path = Write("range.xml", "<RadarParam DetectRangeMax=\"7.5\"/>");
    ParameterSet params = Distinct();
    ASSERT_TRUE(LoadParameterFile(path, params));
    ParameterSet expected = Distinct();
    expected.DetectRangeMax = 7.5;
    ExpectSame(params, expected);
}

TEST_F(ParamFileTest, NamesAreMatchedIgnoringCase) {
    const std::string path = Write("lower.xml",
                                   "<?xml version=\"1.0\"?>\n<radarparam detectrangemax=\"3.2\" "
                                   "OBJECTDISAPPEARDELAYTIME=\"33\" triggergate15threshold=\"44.5\" "
                                   "motionlessholdgate0threshold=\"12.25\"/>");
    ParameterSet params = Distinct();
    ASSERT_TRUE(LoadParameterFile(path, params));
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 3.2);
    EXPECT_EQ(params.ObjectDisappearDelayTime, 33u);
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[15], 44.5);
    EXPECT_DOUBLE_EQ(params.MotionlessHoldThreshold[0], 12.25);
    // An attribute the file does not name keeps its value, even when its neighbour in the table is
    // set.
    EXPECT_DOUBLE_EQ(params.TriggerThreshold[14], Distinct().TriggerThreshold[14]);
}

TEST_F(ParamFileTest, TextIsConvertedAsFarAsItIsANumber) {
    struct Case {
        const char* text;
        double range;  // expected DetectRangeMax
    };
    // The leading number counts and the rest is dropped. Text with no number at all gives 0,
    // whereas empty text is treated like a missing attribute and keeps the 8.4 of Distinct().
    const Case cases[] = {{"12ab", 12.0}, {" 6.25m", 6.25}, {"abc", 0.0}, {"", 8.4}, {"-1.5", -1.5}, {"99", 99.0}};
    for (const Case& c : cases) {
        const std::string path = Write("text.xml", std::string("<RadarParam DetectRangeMax=\"") + c.text + "\"/>");
        ParameterSet params = Distinct();
        ASSERT_TRUE(LoadParameterFile(path, params)) << c.text;
        EXPECT_DOUBLE_EQ(params.DetectRangeMax, c.range) << c.text;  // no range check: 99 stays 99
    }
    const std::string path = Write("delay.xml", "<RadarParam ObjectDisappearDelayTime=\"25s\"/>");
    ParameterSet params = Distinct();
    ASSERT_TRUE(LoadParameterFile(path, params));
    EXPECT_EQ(params.ObjectDisappearDelayTime, 25u);
}

// The root counts as the first level, hence the loops from 1: depth 3 gives RadarParam with two
// nested elements. A depth of kMaxXmlDepth + 1 is thus exactly one level too many.
std::string NestedParamFile(int depth) {
    std::string text = "<RadarParam DetectRangeMax=\"1.0\">";
    for (int i = 1; i < depth; ++i) text += "<a>";
    for (int i = 1; i < depth; ++i) text += "</a>";
    return text + "</RadarParam>";
}

TEST_F(ParamFileTest, UnusableFilesLeaveTheSetUnchanged) {
    // Where a case has content, it carries a range of 1.0 against the 8.4 of Distinct(), so a
    // value taken over before the file is rejected would show.
    const std::pair<const char*, std::string> cases[] = {
        {"nested too deep", Write("deep.xml", NestedParamFile(kMaxXmlDepth + 1))},
        {"missing", PathOf("missing.xml")},
        {"empty", Write("empty.xml", "")},
        {"malformed", Write("bad.xml", "<RadarParam DetectRangeMax=\"1.0\"")},
        {"other root", Write("other.xml", "<AppConfig DetectRangeMax=\"1.0\"/>")},
        {"nested only", Write("nested.xml", "<Root><RadarParam DetectRangeMax=\"1.0\"/></Root>")},
    };
    for (const auto& [what, path] : cases) {
        ParameterSet params = Distinct();
        EXPECT_FALSE(LoadParameterFile(path, params)) << what;
        ExpectSame(params, Distinct());
    }
}

TEST_F(ParamFileTest, AFifoIsRefusedAtOnceWithTheReason) {
    const std::string fifo = PathOf("fifo.xml");
    ASSERT_TRUE(quenta_test::MakeFifo(fifo));
    ParameterSet params = Distinct();
    // Starts as true, so the check for false below also proves that the call ran and stored its
    // result.
    bool loaded = true;
    std::string error;
    // Opening a FIFO for reading normally waits for a writer, and none comes here. The loader has
    // to notice the file type without getting caught in that wait.
    ASSERT_TRUE(quenta_test::ReturnsWithoutBlocking(fifo, [&] { loaded = LoadParameterFile(fifo, params, &error); }));
    EXPECT_FALSE(loaded);
    EXPECT_EQ(error, "not a regular file (a FIFO)");
    ExpectSame(params, Distinct());
}

// Saving onto a file that cannot be read as XML writes a new file and keeps the old one aside.
TEST_F(ParamFileTest, SavingOverAnUnreadableFileKeepsItAsBad) {
    const std::pair<const char*, std::string> cases[] = {
        {"too deep", NestedParamFile(10000)},
        {"malformed", "<RadarParam DetectRangeMax=\"1.0\""},
    };
    for (const auto& [what, content] : cases) {
        SCOPED_TRACE(what);
        // Both cases use the same name, so in the second round a .bad file from the first is
        // already there and must be replaced by the newer content.
        const std::string path = Write("kept.xml", content);
        ASSERT_TRUE(SaveParameterFile(path, Distinct()));
        EXPECT_EQ(Read(path + ".bad"), content);
        // The deep file is about 70,000 bytes long, so a size under 4096 shows that none of its
        // nesting was carried into the new file.
        EXPECT_LT(Read(path).size(), 4096u);
        // Starts from the defaults, so the values of Distinct() can only have come from the file.
        ParameterSet loaded;
        ASSERT_TRUE(LoadParameterFile(path, loaded));
        ExpectSame(loaded, Distinct());
    }
}

TEST_F(ParamFileTest, ANewFileGetsTheAttributesInOrderAndReadsBack) {
    const std::string path = PathOf("new.xml");
    ASSERT_TRUE(SaveParameterFile(path, Distinct()));
    // Parsed with pugixml directly, because LoadParameterFile ignores case and order and would
    // hide a wrong spelling or sequence.
    pugi::xml_document document;
    ASSERT_TRUE(document.load_file(path.c_str()));
    const pugi::xml_node element = document.child("RadarParam");
    ASSERT_TRUE(element);
    std::vector<std::string> names;
    for (pugi::xml_attribute a : element.attributes())
        names.push_back(a.name());
    ASSERT_EQ(names.size(), 51u);
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(names[i], ParameterFields()[i].name);
    // One decimal for the resolution, a whole number for the delay and two decimals for
    // thresholds: gate 1 holds 40 + 0.25, gate 15 holds 60 + 15 and keeps its zeros as 75.00.
    EXPECT_STREQ(element.attribute("RangeResolution").value(), "0.3");
    EXPECT_STREQ(element.attribute("ObjectDisappearDelayTime").value(), "41");
    EXPECT_STREQ(element.attribute("TriggerGate1Threshold").value(), "40.25");
    EXPECT_STREQ(element.attribute("MotionlessHoldGate15Threshold").value(), "75.00");

    ParameterSet back;
    ASSERT_TRUE(LoadParameterFile(path, back));
    ExpectSame(back, Distinct());
}

TEST_F(ParamFileTest, SavingKeepsWhatElseTheFileHoldsAndUpdatesInPlace) {
    const std::string path = Write("mixed.xml",
                                   "<?xml version=\"1.0\"?>\n"
                                   "<!-- bench 3 -->\n"
                                   "<radarparam Owner=\"lab\" detectrangemax=\"1.0\" TriggerGate0Threshold=\"2\">\n"
                                   "  <Note text=\"calibrated\"/>\n"
                                   "</radarparam>\n");
    ASSERT_TRUE(SaveParameterFile(path, Distinct()));
    pugi::xml_document document;
    // parse_default drops comments, so they are asked for here. It also leaves out the XML
    // declaration, which is why the comment is the first child.
    ASSERT_TRUE(document.load_file(path.c_str(), pugi::parse_default | pugi::parse_comments));
    ASSERT_EQ(document.first_child().type(), pugi::node_comment);
    const pugi::xml_node element = document.child("radarparam");
    ASSERT_TRUE(element);
    EXPECT_FALSE(document.child("RadarParam"));  // no second element
    EXPECT_STREQ(element.child("Note").attribute("text").value(), "calibrated");
    std::vector<std::string> names;
    for (pugi::xml_attribute a : element.attributes())
        names.push_back(a.name());
    // The 51 fields and the foreign Owner. Two of the fields were there already, so 49 are
    // appended after the three existing attributes.
    ASSERT_EQ(names.size(), 52u);
    EXPECT_EQ(names[0], "Owner");
    EXPECT_EQ(names[1], "detectrangemax");  // kept its place and its spelling
    EXPECT_EQ(names[2], "TriggerGate0Threshold");
    EXPECT_EQ(names[3], "RangeResolution");  // the missing ones are appended
    EXPECT_STREQ(element.attribute("Owner").value(), "lab");
    EXPECT_STREQ(element.attribute("detectrangemax").value(), "8.4");
    EXPECT_STREQ(element.attribute("TriggerGate0Threshold").value(), "40.00");
}

TEST_F(ParamFileTest, AFileThatCannotBeWrittenIsLeftIntact) {
    const std::string original = "<RadarParam DetectRangeMax=\"1.0\"/>";
    const std::string path = Write("keep.xml", original);
    // A file size limit stands in for a full disk (root ignores permissions).
    std::signal(SIGXFSZ, SIG_IGN);
    // Writing past the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the save can report.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit tight = saved;
    // Enough for the original file but far too little for 51 attributes. Only the soft limit is
    // lowered, so the process may raise it again without special rights.
    tight.rlim_cur = 256;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &tight), 0);
    const bool written = SaveParameterFile(path, Distinct());
    // Restored before the first expectation, so that neither the checks nor the test's own output
    // run under the limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_FALSE(written);
    EXPECT_EQ(Read(path), original);
    // The listing also shows that no .bad copy was made: the original is readable XML, and the
    // failed save left it under its own name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.xml"});  // no temporary left behind

    // A missing folder is not created; the save simply fails.
    EXPECT_FALSE(SaveParameterFile(PathOf("no-such-folder/p.xml"), Distinct()));
}

// The settings side: "ParamSetting" and "RadarConfigFile" in the program folder's appConfig.xml.
class ParamSettingsTest : public ParamFileTest {
protected:
    // The settings functions look for appConfig.xml in the program folder, so the override must be
    // in place before a test calls LoadAppConfig.
    void SetUp() override { SetProgramPathOverride(dir.path().toStdString()); }
    void TearDown() override { SetProgramPathOverride(""); }
};

TEST_F(ParamSettingsTest, AMissingSectionKeepsTheDefaultsAndIsWrittenAtTheEnd) {
    Write("appConfig.xml", "<AppConfig BaudRate=\"115200\"/>");
    LoadAppConfig();
    ParameterSet params;
    // Loading is not purely a read: when the section is missing it is added to the settings in
    // memory, which marks them as modified while params keeps its defaults.
    LoadParamSettingSection(params);
    ExpectSame(params, ParameterSet{});
    EXPECT_TRUE(GetAppConfig().IsModified());  // the section was appended
    StoreParamSettingSection(params);
    ASSERT_TRUE(SaveAppConfigIfModified());

    // Reads the settings back from disk, so the checks below see what was saved and not what was
    // still in memory.
    ASSERT_TRUE(LoadAppConfig());
    const XMLNode section = GetAppConfigRoot().FindChildElement("ParamSetting");
    ASSERT_FALSE(section.IsEmpty());
    EXPECT_EQ(section.GetAttributeValue("DetectRangeMax"), "10.5");
    EXPECT_EQ(section.GetAttributeValue("ObjectDisappearDelayTime"), "20");
    EXPECT_EQ(section.GetAttributeValue("HoldGate7Threshold"), "30.00");
    // Starts unlike the defaults, so each field must really be read from the section to match.
    ParameterSet back = Distinct();
    LoadParamSettingSection(back);
    ExpectSame(back, ParameterSet{});
}

TEST_F(ParamSettingsTest, StoringAnUnchangedSetDoesNotMarkTheSettingsChanged) {
    ParameterSet params = Distinct();
    // The folder holds no appConfig.xml yet, so the result of this first load is not checked; the
    // save below creates the file.
    LoadAppConfig();
    StoreParamSettingSection(params);
    ASSERT_TRUE(SaveAppConfigIfModified());
    ASSERT_TRUE(LoadAppConfig());
    ParameterSet read;
    LoadParamSettingSection(read);
    ExpectSame(read, Distinct());
    // The values came from the file's text and print to the same text again, so storing them must
    // leave the modified mark unset.
    StoreParamSettingSection(read);
    EXPECT_FALSE(GetAppConfig().IsModified());
    // The counter-check: one changed threshold is enough to set the mark, so the expectation above
    // cannot pass merely because storing never marks anything.
    read.TriggerThreshold[9] = 1.5;
    StoreParamSettingSection(read);
    EXPECT_TRUE(GetAppConfig().IsModified());
}

TEST_F(ParamSettingsTest, DialogsStartInTheProgramFolderWithTheLastName) {
    LoadAppConfig();
    const std::string folder = dir.path().toStdString();
    // With no name remembered yet, the default file name is offered.
    EXPECT_EQ(ParameterFileInitialPath(), folder + "/RadarParamConfig.xml");
    // Only the file name is kept; the folder it came from is dropped, and the next dialog opens in
    // the program folder again.
    RememberParameterFile("/srv/elsewhere/bench3.xml");
    EXPECT_EQ(GetAppConfigRoot().GetAttributeValue("RadarConfigFile"), "bench3.xml");
    EXPECT_EQ(ParameterFileInitialPath(), folder + "/bench3.xml");
    // A directory smuggled into the setting does not move the dialog out of the program folder.
    GetAppConfigRoot().SetAttributeString("RadarConfigFile", "../../etc/x.xml");
    EXPECT_EQ(ParameterFileInitialPath(), folder + "/x.xml");
}

}  // namespace
