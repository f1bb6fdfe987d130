/*
 * Runs whole firmware sessions against a simulated sensor and compares what the sensor recorded
 * with what the window was told and what the session remembers. GetFirmwareInfo learns whether the
 * bootloader or an application is running, and DownloadFirmware resets the sensor first when it is
 * an application. A test that switches the sensor by hand therefore asks for the information again
 * before it downloads. Options given to StartSensor have to be in place before EnterBootloader.
 * The failure tests also check how far the exchange got, through the recorded resets, image
 * information and packet serial numbers.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "FirmwareImage.h"
#include "firmware_test_support.h"

using namespace fwtest;
using quenta_sim::BootloaderOptions;
using quenta_sim::SimConfig;

namespace {

// One image size and packet limit with the split they must give. The limit covers 20 bytes of
// overhead, so a packet carries limit - 20 bytes of the file, and the fill bytes ride on the last
// packet.
struct SplitCase {
    const char* label;
    uint32_t size;
    uint16_t limit;
    std::vector<uint32_t> packets;  // data and fill bytes of each packet
};

// GoogleTest finds this overload by the argument's namespace, so it has to stay beside the type.
// Without it a failing case is printed as raw bytes.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.label; }

class PacketSplitTest : public SensorFixture, public ::testing::WithParamInterface<SplitCase> {};

// The sensor is already in its bootloader, so each image goes straight in.
TEST_P(PacketSplitTest, ImageArrivesWhole) {
    const SplitCase& c = GetParam();
    SimConfig config;
    // The limit is the sensor's to state; the session has to derive its packet size from it.
    config.bootloaderPacketLimit = c.limit;
    StartSensor(config, BootloaderOptions{});
    EnterBootloader();
    RecordingView view;
    // This call sets the bootloader flag. Without it the download would not know that a reset is
    // needless, and the check for 0 resets below would not hold.
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    ASSERT_TRUE(session->InBootloader());
    const std::vector<uint8_t> image = PatternImage(c.size);
    ASSERT_TRUE(session->DownloadFirmware(view, 1, WriteImage("image.bin", image)));

    const auto record = quenta_sim::bootloaderRecord(*sensor);
    EXPECT_EQ(record.resets, 0);
    // Sizes are compared packet by packet, since a wrong split could still add up to the right
    // image.
    EXPECT_EQ(record.packetDataSizes, c.packets);
    // Serial numbers start at 0 and rise by one without gaps or repeats.
    for (size_t i = 0; i < record.packetSerials.size(); ++i)
        EXPECT_EQ(record.packetSerials[i], i);
    EXPECT_EQ(record.imagesFlashed, 1);
    EXPECT_EQ(record.lastFlashedImage, image);
    // Partition 1 is flashed under the mask 1 << 1 = 2.
    EXPECT_EQ(record.lastFlashedMask, 2u);
    EXPECT_EQ(view.Label(FirmwareLabel::FileSize), "Size of bin file: " + std::to_string(c.size) + " byte\r\n");
    EXPECT_EQ(view.Label(FirmwareLabel::DownloadProgressText), "Download Progress: 100.00%\r\n");
    // Range and progress count bytes of the file. Fill bytes stay out, so 1001 bytes end at 1001
    // although 1004 were sent.
    EXPECT_EQ(view.progressRange, c.size);
    EXPECT_EQ(view.progress, c.size);
    EXPECT_FALSE(view.downloadingVisible);
    EXPECT_TRUE(view.HasLog("Downloading… \r\n"));
    EXPECT_TRUE(view.HasLog("Download successful! \r\n"));
    EXPECT_TRUE(view.messages.empty());
}

// Size 1001 at limit 256: four packets of 236 leave 57 bytes, and 3 fill bytes make the last one
// 60. Size 470 at limit 255: two packets of 235, the second with 2 fill bytes, hence 237, more
// than limit - 20. Limit 21 is the smallest that leaves room for data, one byte a packet. The
// labels become test names, so they must be unique and purely alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Splits, PacketSplitTest,
    ::testing::Values(SplitCase{"Size1000Limit256", 1000, 256, {236, 236, 236, 236, 56}},
                      SplitCase{"Size1001Limit256", 1001, 256, {236, 236, 236, 236, 60}},
                      SplitCase{"Size470Limit255", 470, 255, {235, 237}},
                      SplitCase{"Size5Limit21", 5, 21, {1, 1, 1, 1, 4}},
                      SplitCase{"ShorterThanAChunk", 3, 256, {4}}),
    [](const auto& info) { return std::string(info.param.label); });

// The same number has to reach both ends: the window as text and the bootloader in the image
// information.
TEST_F(SensorFixture, ChecksumOfAbcIsShown) {
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    ASSERT_TRUE(session->DownloadFirmware(view, 0, WriteImage("abc.bin", {'a', 'b', 'c'})));
    EXPECT_EQ(view.Label(FirmwareLabel::FileVerifyNum), "Checksum: 0x00000225\r\n");
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).infoChecksum, 0x225u);
}

TEST_F(SensorFixture, PacketLimitOf20StopsBeforeAnyPacket) {
    SimConfig config;
    // 20 bytes of overhead leave 20 - 20 = 0 bytes for data, so no number of packets could carry
    // the image.
    config.bootloaderPacketLimit = 20;
    StartSensor(config);
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(100))));
    EXPECT_TRUE(view.HasLog("Each pack must be more than 20 byte\r\n"));
    EXPECT_FALSE(view.HasLog("Downloading… \r\n"));
    EXPECT_TRUE(quenta_sim::bootloaderRecord(*sensor).packetSerials.empty());
}

// The window's own rate while the sensor is in its bootloader; after a reset the bootloader's.
TEST_F(SensorFixture, ResetsOnlyASensorThatRunsItsApplication) {
    // Keeps the terminal's rate as it was at the first packet of a download; 0 means no packet has
    // been seen yet. The fixture pointer is needed because the observer captures nothing and gets
    // its state through the context pointer.
    struct Probe {
        SensorFixture* fixture;
        int baud = 0;
    } probe{this};
    session->SetPacketObserver([](void* context, uint32_t, uint32_t) {
        auto* p = static_cast<Probe*>(context);
        if (p->baud == 0)
            p->baud = p->fixture->CurrentTerminalBaud();
    }, &probe);
    FirmwareSerialSettings settings = session->GetSerialSettings();
    // Must differ from 115200, or the two downloads could not be told apart by their rate.
    settings.baud = 9600;
    session->SetSerialSettings(settings);

    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_EQ(view.Label(FirmwareLabel::RunningMode), "Current Firmware: App0");
    EXPECT_FALSE(session->InBootloader());
    ASSERT_TRUE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(600))));
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).resets, 1);
    EXPECT_EQ(probe.baud, 115200);

    // The new application runs; put the sensor into its bootloader by hand this time.
    WaitForPersonality(quenta_sim::Personality::Application);
    // The wait above comes first: a switch made while the sensor is still restarting could be
    // undone when the new application starts.
    EnterBootloader();
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_EQ(view.Label(FirmwareLabel::RunningMode), "Current Firmware: BootLoader");
    // Arms the probe again; otherwise it would keep the 115200 of the first download.
    probe.baud = 0;
    ASSERT_TRUE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(600))));
    // The record adds up over both downloads: still 1 reset, but 2 images flashed.
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).resets, 1);
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).imagesFlashed, 2);
    EXPECT_EQ(probe.baud, 9600);
}

TEST_F(SensorFixture, ResetThatDoesNotReachTheBootloaderFails) {
    // The empty handler swallows the reset: no acknowledgement goes back and the sensor does not
    // change to its bootloader.
    sensor->addHandler(quenta_sim::kBootSoftwareReset, [](quenta_sim::SimContext&, const quenta_sim::Request&) {});
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(100))));
    EXPECT_TRUE(view.HasLog("Software-Reset Failed!\r\n"));
    // A size of 0 shows that not even the image information, the first step after the reset, was
    // sent.
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).infoSize, 0u);
}

TEST_F(SensorFixture, OversizedLocalImageIsRefusedBeforeAnyReset) {
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    const std::string path = WriteImage("huge.bin", {1, 2, 3});
    // Growing the file by its size alone avoids building 8 MB of data. It ends one byte above the
    // limit, the smallest size that must be refused.
    std::filesystem::resize_file(path, kMaxFirmwareImageBytes + 1);
    EXPECT_FALSE(session->DownloadFirmware(view, 0, path));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Bin file too large: 8388609 byte, at most 8388608 byte!");
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).resets, 0);
    // The size check comes before the talk with the sensor, so command mode was not left open
    // either.
    EXPECT_FALSE(sensor->inCommandMode());
}

// The bootloader that answers after the reset must report the device id read before it;
// otherwise nothing of the image is sent.
TEST_F(SensorFixture, ResetIntoAnotherDevicesBootloaderSendsNothing) {
    // The first case fails after the reset, on comparing the two ids, hence 1 reset. The second
    // cannot read the id beforehand and must stop there with 0 resets, since it would have nothing
    // to compare with.
    struct Case {
        const char* name;
        uint32_t bootloaderId;  // 0: the application's own
        std::set<uint16_t> refusedWords;
        int resets;
        const char* log;
    };
    const Case cases[] = {
        {"another device id", 0x4B510002, {}, 1,
         "Device ID after the reset (0x4b510002) differs from the one before (0x4b510001), nothing sent!\r\n"},
        {"no device id before the reset", 0, {quenta_sim::kBootReadDeviceId}, 0, "Failed to obtain device ID\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BootloaderOptions options;
        options.bootloaderDeviceId = c.bootloaderId;
        StartSensor({}, options);
        RecordingView view;
        // The partition is set directly, without GetFirmwareInfo, so the download has to read the
        // device id by itself.
        session->SetPartition(0);
        quenta_sim::Faults faults;
        faults.refusedWords = c.refusedWords;
        sensor->setFaults(faults);
        EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(300))));
        EXPECT_TRUE(view.HasLog(c.log));
        // Both causes end in this general line as well, after the one that names the reason.
        EXPECT_TRUE(view.HasLog("Software-Reset Failed!\r\n"));
        const auto record = quenta_sim::bootloaderRecord(*sensor);
        EXPECT_EQ(record.resets, c.resets);
        EXPECT_EQ(record.infoSize, 0u);
        EXPECT_TRUE(record.packetSerials.empty());
    }
}

// An application's mode and partition mask with what the window must show for them. The last field
// is the partition the session picks by itself: the first in the list, or -1 when the list is
// empty.
struct InfoCase {
    const char* label;
    uint32_t mode;
    uint32_t mask;
    std::string modeText;
    std::vector<int> partitions;
    int partition;
};

void PrintTo(const InfoCase& c, std::ostream* out) { *out << c.label; }

class FirmwareInfoTest : public SensorFixture, public ::testing::WithParamInterface<InfoCase> {};

TEST_P(FirmwareInfoTest, ShowsModeIdAndPartitions) {
    const InfoCase& c = GetParam();
    BootloaderOptions options;
    options.applicationMode = c.mode;
    options.partitionMask = c.mask;
    StartSensor({}, options);
    RecordingView view;
    // Mode 3 and an empty mask are still valid answers, so the call succeeds in all four cases.
    EXPECT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_EQ(view.Label(FirmwareLabel::RunningMode), "Current Firmware: " + c.modeText);
    EXPECT_EQ(view.Label(FirmwareLabel::DeviceId), "Device ID: 0x4b510001\r\n");
    EXPECT_TRUE(view.HasLog("Obtaining firmware information\r\n"));
    EXPECT_TRUE(view.HasLog("Device ID: 0x4b510001\r\n"));
    EXPECT_TRUE(view.partitionsSet);
    EXPECT_EQ(view.partitions, c.partitions);
    EXPECT_EQ(session->Partition(), c.partition);
    EXPECT_FALSE(session->InBootloader());
    // Asking for information has to leave command mode again, or the sensor would stay stopped in
    // it.
    EXPECT_FALSE(sensor->inCommandMode());
}

// Each set bit of the mask is one partition number: 0x80000004 has bits 2 and 31 set, which gives
// {2, 31}. Bit 31 also guards against treating the mask as a signed number.
INSTANTIATE_TEST_SUITE_P(
    Modes, FirmwareInfoTest,
    ::testing::Values(InfoCase{"App0", 2, 0x3, "App0", {0, 1}, 0},
                      InfoCase{"App1HighPartitions", 4, 0x80000004u, "App1", {2, 31}, 2},
                      InfoCase{"Mode3", 3, 0x2, "Unknown", {1}, 1},
                      InfoCase{"NoPartitions", 2, 0, "App0", {}, -1}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(SensorFixture, ModeThreeClearsTheBootloaderFlagAndMaskZeroRefusesTheDownload) {
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    // The flag has to be true first, otherwise the later check for false would prove nothing.
    ASSERT_TRUE(session->InBootloader());
    BootloaderOptions options;
    // Neither the bootloader nor a known application. The flag must still be cleared, because a
    // stale one would make the next download skip the reset.
    options.applicationMode = 3;
    options.partitionMask = 0;
    quenta_sim::setBootloaderOptions(*sensor, options);
    sensor->post([](quenta_sim::SimContext& ctx) { ctx.setPersonality(quenta_sim::Personality::Application); });
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(session->InBootloader());
    EXPECT_EQ(session->Partition(), -1);
    // Partition -1 is refused with a message, before it could be turned into a mask by a shift.
    EXPECT_FALSE(session->DownloadFirmware(view, session->Partition(), WriteImage("image.bin", PatternImage(10))));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], "Please choose the download partition!");
}

// A 5-byte acknowledgement of the mode, then a 7-byte one of the device id.
TEST_F(SensorFixture, AcknowledgementsOfTheWrongLengthFailTheirCommand) {
    quenta_sim::Faults faults;
    faults.malformedAckWords = {quenta_sim::kBootReadRunningMode};
    sensor->setFaults(faults);
    RecordingView view;
    EXPECT_FALSE(session->GetFirmwareInfo(view));
    EXPECT_TRUE(view.HasLog("Failed to obtain operation mode!\r\n"));
    EXPECT_EQ(view.Label(FirmwareLabel::RunningMode), "Current Firmware: Unknown");
    EXPECT_FALSE(view.partitionsSet);

    // With the fault gone the mode is read properly, so the second run gets as far as the device
    // id.
    sensor->setFaults({});
    sensor->addHandler(quenta_sim::kBootReadDeviceId, [](quenta_sim::SimContext& ctx, const quenta_sim::Request& r) {
        // The acknowledgement puts the 2-byte result before these 5 bytes, 7 in all, where exactly
        // 6 are accepted.
        ctx.ack(r.word, 0, {1, 2, 3, 4, 5});
    });
    // A fresh view, so that labels and log lines of the first run cannot satisfy the checks.
    RecordingView second;
    EXPECT_FALSE(session->GetFirmwareInfo(second));
    EXPECT_EQ(second.Label(FirmwareLabel::RunningMode), "Current Firmware: App0");
    EXPECT_TRUE(second.HasLog("Failed to obtain device ID\r\n"));
    EXPECT_EQ(second.Label(FirmwareLabel::DeviceId), "Device ID: Unknown");
    // The partitions are asked for after mode and id, so a failure at either leaves them unset.
    EXPECT_FALSE(second.partitionsSet);
}

TEST_F(SensorFixture, RefusedPacketEndsTheDownloadWithItsSerialNumber) {
    BootloaderOptions options;
    // Serial numbers count from 0, so packets 0 and 1 pass and the third one is refused.
    options.refusedPacket = 2;
    StartSensor({}, options);
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(2000))));
    EXPECT_TRUE(view.HasLog("Failed to download, serial no.: 2, error code: 51\r\n"));
    EXPECT_FALSE(view.HasLog("Download successful! \r\n"));
    // Progress moves on acknowledged packets alone: 2 * 236 = 472 of 2000 bytes.
    EXPECT_EQ(view.progress, 2u * 236u);
    EXPECT_FALSE(view.downloadingVisible);
    EXPECT_EQ(quenta_sim::bootloaderRecord(*sensor).packetSerials.size(), 2u);
}

TEST_F(SensorFixture, RefusedImageInformationShowsItsErrorCode) {
    BootloaderOptions options;
    options.partitionMask = 0x1;  // partition 1 is not on offer
    StartSensor({}, options);
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    // The session does not check the partition against the mask it has read. The refusal comes
    // from the bootloader, and its error code must reach the log.
    EXPECT_FALSE(session->DownloadFirmware(view, 1, WriteImage("image.bin", PatternImage(100))));
    EXPECT_TRUE(view.HasLog("Failed to send bin file information, error code: 55\r\n"));
}

TEST_F(SensorFixture, MissingPortOrFileIsReportedWithoutTalking) {
    RecordingView view;
    FirmwareSerialSettings settings = session->GetSerialSettings();
    // A negative port means none is chosen, which is told apart from a port that cannot be opened.
    settings.port = -1;
    session->SetSerialSettings(settings);
    EXPECT_FALSE(session->GetFirmwareInfo(view));
    EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(10))));
    settings.port = 9999;  // no such port
    session->SetSerialSettings(settings);
    EXPECT_FALSE(session->GetFirmwareInfo(view));
    // The port works again, so the last failure can come from the missing file alone.
    settings.port = port;
    session->SetSerialSettings(settings);
    EXPECT_FALSE(session->DownloadFirmware(view, 0, home.filePath("missing.bin").toStdString()));
    // One view gathers the messages of all four calls, so their order here is the order of the
    // calls.
    ASSERT_EQ(view.messages.size(), 4u);
    EXPECT_EQ(view.messages[0], "Port No. cannot be NULL!");
    EXPECT_EQ(view.messages[1], "Port No. cannot be NULL!");
    EXPECT_EQ(view.messages[2], "Failed to open the port device!");
    EXPECT_EQ(view.messages[3], "Bin file error!");
}

}  // namespace

namespace {

// A sensor that goes away halfway through the image: the download ends without a retry and the
// window is told why.
TEST_F(SensorFixture, ALinkLostDuringTheDownloadIsToldAndNotRetried) {
    EnterBootloader();
    RecordingView view;
    ASSERT_TRUE(session->GetFirmwareInfo(view));
    // The handler lives inside the sensor, so it takes a plain pointer to it and no share in its
    // ownership.
    quenta_sim::SimulatedSensor* gone = sensor.get();
    sensor->addHandler(
        quenta_sim::kBootSendImageData,
        [gone](quenta_sim::SimContext&, const quenta_sim::Request&) { gone->vanish(); },
        quenta_sim::Personality::Bootloader);
    EXPECT_FALSE(session->DownloadFirmware(view, 0, WriteImage("image.bin", PatternImage(2000))));
    const std::string told =
        "The sensor was lost during the download, which is not retried by itself. Plug the sensor in again and "
        "start the download anew: it may be waiting in its bootloader.";
    // The log line and the message box carry the same text; the log adds the line end.
    EXPECT_TRUE(view.HasLog(told + "\r\n"));
    ASSERT_EQ(view.messages.size(), 1u);
    EXPECT_EQ(view.messages[0], told);
    EXPECT_FALSE(view.downloadingVisible);
    const std::vector<uint16_t> words = sensor->receivedWords();
    // The image would need 9 packets of up to 236 bytes. Exactly one arrived, so the first was
    // neither repeated nor followed by another.
    EXPECT_EQ(std::count(words.begin(), words.end(), uint16_t(quenta_sim::kBootSendImageData)), 1);
}

}  // namespace
