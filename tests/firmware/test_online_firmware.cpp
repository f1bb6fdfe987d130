/*
 * Checks the way of a firmware package from an online service to the sensor, with a local web
 * server in place of the service. Serve writes zip packages and an index into a temporary folder
 * and points the upgrade library at the server. The code under test then lists newer versions,
 * fetches and unpacks a package below FW_Image in the program's home folder, and flashes the image
 * that belongs to the chosen partition. Damaged or hostile packages must fail without reaching the
 * sensor or leaving files elsewhere.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "FirmwareImage.h"
#include "OnlineFirmware.h"
#include "firmware_test_support.h"
#include "upgrade_test_support.h"

namespace fs = std::filesystem;
using namespace fwtest;
using namespace testsupport;

namespace {

TEST(NewerVersionsTest, KeepsWellFormedVersionsAboveTheSensorsInOrder) {
    // Entries are split at semicolons. The empty one and "garbage" are dropped, a leading v may be
    // missing, and each version comes back spelled as it was.
    const std::string history = "v1.0.1;v1.0.3;;1.1.0;garbage;1.0.2";
    EXPECT_EQ(NewerVersions(history, "1.0.2"), (std::vector<std::string>{"v1.0.3", "1.1.0"}));
    // An empty sensor version ranks below all others, so every well-formed entry is kept. The
    // equal 1.0.2 was left out above because only higher versions count.
    EXPECT_EQ(NewerVersions(history, ""), (std::vector<std::string>{"v1.0.1", "v1.0.3", "1.1.0", "1.0.2"}));
    // A version may have fewer parts than those it is compared with: 9 already beats 1.1.0 at the
    // first.
    EXPECT_TRUE(NewerVersions(history, "9").empty());
}

// Adds a package service to the sensor fixture. A test calls Serve before it asks for versions or
// packages, since the server's address is known only once it has started.
class OnlineFirmwareTest : public SensorFixture {
protected:
    void SetUp() override {
        SensorFixture::SetUp();
        m_service = m_serviceDir.path().toStdString();
        m_home = home.path().toStdString();
        fs::create_directories(m_service + "/p");
    }
    void TearDown() override {
        // The address is set for the whole process, so it would otherwise outlive this test and
        // its server.
        Korvel_Upgrade_SetServiceUrl("");
        SensorFixture::TearDown();
    }
    // Serves one package per version (entries in the given order).
    void Serve(const std::vector<std::pair<std::string, std::vector<ZipEntry>>>& packages, const std::string& sha = {}) {
        std::vector<std::pair<std::string, std::string>> index;
        for (const auto& [version, entries] : packages) {
            const std::string name = "p/" + version + ".zip";
            // An ASSERT here ends Serve alone, not the calling test, which goes on and fails at
            // its own checks.
            ASSERT_TRUE(WriteZip(m_service + "/" + name, entries));
            index.push_back({version, name});
        }
        // Written after the packages because the digests are taken from the finished files. A
        // value in sha replaces them, which lets a test serve a wrong one.
        ASSERT_TRUE(WriteServiceIndex(m_service, index, sha));
        ASSERT_TRUE(m_server.Start(m_serviceDir.path()));
        Korvel_Upgrade_SetServiceUrl(m_server.BaseUrl().toStdString());
    }
    std::set<std::string> HomeListing() const {
        std::set<std::string> names;
        // Paths are taken relative to the home folder, so they can be compared although its name
        // is different in each run.
        for (const auto& entry : fs::recursive_directory_iterator(m_home))
            names.insert(fs::relative(entry.path(), m_home).string());
        return names;
    }

    // Declared before the server, so it is destroyed after it and the folder stays in place while
    // the server may still read from it.
    QTemporaryDir m_serviceDir;
    std::string m_service, m_home;
    StaticWebServer m_server;
};

TEST_F(OnlineFirmwareTest, ListsVersionsNewerThanTheSensorsOwn) {
    Serve({{"v1.0.1", {{"APP0.bin", Bytes("a")}}}, {"v1.0.3", {{"APP0.bin", Bytes("b")}}},
           {"v1.1.0", {{"APP0.bin", Bytes("c")}}}});
    // The version is read from the simulated sensor, which reports 1.0.2; of the three packages
    // v1.0.1 is therefore not offered.
    const std::string sensorVersion = ReadSensorVersion(session->Device(), session->GetSerialSettings());
    EXPECT_EQ(sensorVersion, "1.0.2");
    std::vector<std::string> versions;
    ASSERT_EQ(ListOnlineVersions(sensorVersion, versions), 0);
    EXPECT_EQ(versions, (std::vector<std::string>{"v1.0.3", "v1.1.0"}));

    // A sensor that cannot be opened counts as the empty version: everything is offered.
    FirmwareSerialSettings unreachable = session->GetSerialSettings();
    unreachable.port = 9999;
    EXPECT_EQ(ReadSensorVersion(session->Device(), unreachable), "");
    ASSERT_EQ(ListOnlineVersions("", versions), 0);
    EXPECT_EQ(versions.size(), 3u);
}

TEST_F(OnlineFirmwareTest, GetAndDownloadSendsThePartitionsImage) {
    // Other length and other content than APP0.bin, so flashing the wrong image could not go
    // unnoticed.
    const std::vector<uint8_t> app1 = PatternImage(700, 3);
    Serve({{"v1.0.3", {{"APP0.bin", PatternImage(500, 2)}, {"APP1.bin", app1}}}});
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    session->SetPartition(1);
    struct LastProgress : INetFileCopyProgressListener {
        int OnCopyProgress(uint64_t, uint64_t done, uint64_t total, double) override {
            percent = FetchPercent(done, total);
            // A return value of 1 lets the copy go on.
            return 1;
        }
        // Starts outside the range of percentages, so a listener that is not called cannot pass
        // for one that has finished.
        int percent = -1;
    } listener;
    ASSERT_TRUE(GetAndDownload(*session, view, "v1.0.3", &listener));
    const auto record = quenta_sim::bootloaderRecord(*sensor);
    EXPECT_EQ(record.lastFlashedImage, app1);
    EXPECT_EQ(record.lastFlashedMask, 2u);
    // Partition 1 takes APP1.bin. The unpacked image and the fetched archive both stay in the home
    // folder after the download.
    EXPECT_EQ(ReadAll(m_home + "/FW_Image/v1.0.3/APP1.bin"), app1);
    EXPECT_TRUE(fs::exists(m_home + "/FW_Image/download.zip"));
    EXPECT_EQ(view.versionProgress, 0);  // set to 0 before the fetch; the listener takes it from there
    EXPECT_EQ(listener.percent, 100);
}

TEST_F(OnlineFirmwareTest, PackageWithoutThePartitionsImageIsRefused) {
    Serve({{"v1.0.3", {{"APP0.bin", Bytes("zero")}, {"other.bin", Bytes("x")}}}});
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    // The package holds APP0.bin but no APP1.bin. Flashing the image of another partition instead
    // would be wrong, so the download is refused.
    session->SetPartition(1);
    EXPECT_FALSE(GetAndDownload(*session, view, "v1.0.3", nullptr));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Bin file error!");
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).infoSize, 0u);

    // The button's choice: the partition's image, else the first image of the package.
    const std::string folder = m_home + "/FW_Image/v1.0.3";
    // The last argument allows falling back to the first image. With it partition 1 and even -1
    // get APP0.bin; without it a missing image gives an empty path. The folder is there because
    // the refused download above had already unpacked it.
    EXPECT_EQ(ChoosePackageImage(folder, 0, true), folder + "/APP0.bin");
    EXPECT_EQ(ChoosePackageImage(folder, 1, true), folder + "/APP0.bin");
    EXPECT_EQ(ChoosePackageImage(folder, -1, true), folder + "/APP0.bin");
    EXPECT_EQ(ChoosePackageImage(folder, 1, false), "");
}

// A package whose image unpacks far larger than any partition is refused before the reset.
TEST_F(OnlineFirmwareTest, OversizedImageOfAPackageIsRefusedBeforeAnyReset) {
    // One byte above the limit, all of one value, so the archive itself may be far smaller than
    // the image it unpacks to.
    Serve({{"v1.0.3", {{"APP0.bin", std::vector<uint8_t>(kMaxFirmwareImageBytes + 1, 0x5A)}}}});
    // The sensor is left in its application on purpose: a download would have to reset it, so 0
    // resets shows that the size was checked first.
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(GetAndDownload(*session, view, "v1.0.3", nullptr));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Bin file too large: 8388609 byte, at most 8388608 byte!");
    const auto record = quenta_sim::bootloaderRecord(*sensor);
    EXPECT_EQ(record.resets, 0);
    EXPECT_EQ(record.infoSize, 0u);
}

// One way to spoil a package: extra entries, a false digest in the index, or a text replaced in
// the finished archive. Fields left empty change nothing.
struct BadPackage {
    const char* label;
    std::vector<ZipEntry> entries;
    std::string sha;                            // index digest override
    std::pair<std::string, std::string> patch;  // applied to the served package after indexing
};

void PrintTo(const BadPackage& bad, std::ostream* out) { *out << bad.label; }

class BadPackageTest : public OnlineFirmwareTest, public ::testing::WithParamInterface<BadPackage> {};

// Whatever is wrong, the user sees the fetch fail, nothing reaches the sensor and nothing of the
// package lands outside its place.
TEST_P(BadPackageTest, IsReportedAndNeverFlashed) {
    const BadPackage& bad = GetParam();
    // The text must stand readable in the archive, since the patch searches for part of it there.
    // This valid image comes first, ahead of the bad entries.
    std::vector<ZipEntry> entries{{"APP0.bin", Bytes("stored image bytes"), false, true}};
    entries.insert(entries.end(), bad.entries.begin(), bad.entries.end());
    Serve({{"v1.0.3", entries}}, bad.sha);
    if (!bad.patch.first.empty()) {
        // Damaged after the digest was taken: the index is rewritten to match the damage, so
        // only the archive's own checks can catch it.
        ASSERT_GT(PatchFile(m_service + "/p/v1.0.3.zip", bad.patch.first, bad.patch.second), 0);
        ASSERT_TRUE(WriteServiceIndex(m_service, {{"v1.0.3", "p/v1.0.3.zip"}}));
    }
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(GetAndDownload(*session, view, "v1.0.3", nullptr));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Download FW File Failed\r\n");
    EXPECT_EQ(view.messageStyles[0].captionId, 10000);
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).infoSize, 0u);
    // The valid image must not stay behind either, or a later choice from this folder could flash
    // part of a rejected package.
    EXPECT_FALSE(fs::exists(m_home + "/FW_Image/v1.0.3/APP0.bin"));
    // The home folder may hold image.bin, FW_Image and what lies below it; rfind from position 0
    // tests for the prefix.
    for (const std::string& name : HomeListing())
        EXPECT_TRUE(name == "image.bin" || name == "FW_Image" || name.rfind("FW_Image/", 0) == 0) << name;
    EXPECT_FALSE(fs::exists(m_home + "/x"));
    EXPECT_FALSE(fs::exists("/tmp/quenta_escape_x"));
}

// Two names try to leave the version's folder, one by a parent step and one by an absolute path.
// The patch swaps one letter for another, so lengths and offsets in the archive still fit and the
// entry's stored CRC is what no longer matches.
INSTANTIATE_TEST_SUITE_P(
    Packages, BadPackageTest,
    ::testing::Values(BadPackage{"WrongDigest", {}, std::string(64, 'b'), {}},
                      BadPackage{"ParentStep", {{"../x", Bytes("escape")}}, {}, {}},
                      BadPackage{"Absolute", {{"/tmp/quenta_escape_x", Bytes("escape")}}, {}, {}},
                      BadPackage{"FlippedDataByte", {}, {}, {"image bytes", "image Bytes"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(OnlineFirmwareTest, UnreachableServiceFailsTheLogon) {
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails at
    // once and without a network.
    Korvel_Upgrade_SetServiceUrl("http://127.0.0.1:1/");
    RecordingView view;
    std::string folder;
    EXPECT_FALSE(GetOnlineFirmware(view, "v1.0.3", nullptr, folder));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Logon Failed\r\n");
    std::vector<std::string> versions;
    EXPECT_EQ(ListOnlineVersions("1.0.2", versions), 10431);
}

TEST_F(OnlineFirmwareTest, NewestLocalImageWinsAndTheFirstOfEqualsIsTaken) {
    fs::create_directories(m_home + "/Firmware");
    // Two files share 1.0.3, and image_ comes before other_ by name. The rest must be passed over
    // although some have higher numbers: no "_v", a capital V, a part that is not a number, or
    // another file ending.
    for (const char* name : {"image_v1.0.1.bin", "image_v1.0.3.bin", "other_v1.0.3.bin", "Image1.0.9.bin",
                             "image_V2.0.0.bin", "image_v9.x.bin", "notes_v5.0.txt"})
        WriteAll(m_home + "/Firmware/" + name, Bytes("image"));
    LocalImage found;
    ASSERT_TRUE(FindNewerLocalImage("v1.0.2", found));
    EXPECT_EQ(found.version, "v1.0.3");
    EXPECT_EQ(found.path, m_home + "/Firmware/image_v1.0.3.bin");
    EXPECT_FALSE(FindNewerLocalImage("v1.0.3", found));
    // An unknown sensor version finds no local image here, while NewerVersions offers everything
    // for it.
    EXPECT_FALSE(FindNewerLocalImage("", found));
}

}  // namespace
