// Recording the engineering stream of a simulated sensor through the real device library.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <thread>

#include "BytewiseFrameScan.h"

#include "CaptureReader.h"
#include "capture_test_util.h"
#include "file_size_limit.h"
#include "Korvel_DataProcess.h"
#include "ScriptedReport.h"
#include "SensorOpen.h"
#include "SentStream.h"
#include "SimulatedSensor.h"
#include "StreamCapture.h"
#include "TestWaits.h"

using namespace frames_test;
using namespace capture_test;

namespace {

quenta_sim::Report ScriptedReport() { return quenta_test::ScriptedReport(0x21); }

// Sets the stop flag after count reports, or runs fn then.
class CStopAfter : public IRadarReportListener {
public:
    CStopAfter(std::atomic<bool>& stop, int count) : m_stop(stop), m_count(count) {}
    bool OnRadarReport(const RadarReport& report) override {
        reports.push_back(Seen(report));
        ++count;
        if (static_cast<int>(reports.size()) == m_count) {
            if (atCount) atCount();
            else m_stop = true;
        }
        return true;
    }
    std::vector<SeenReport> reports;
    std::atomic<size_t> count{0};  // for other threads
    std::function<void()> atCount;

private:
    std::atomic<bool>& m_stop;
    int m_count;
};

class CaptureFromSensor : public ::testing::Test {
protected:
    void SetUp() override {
        quenta_sim::SimConfig config;
        config.reportRate = 100.0;
        sensor = std::make_unique<quenta_sim::SimulatedSensor>(config);
        ASSERT_TRUE(sensor->start()) << sensor->lastError();
        sensor->setReport(ScriptedReport());
        port = RegisterSerialPortPath(sensor->devicePath(), "simulated sensor");
        device = Korvel_Interface_RadarDevice_Serial_Create();
        ASSERT_TRUE(OpenSensorPort(device, SerialSettings{port}, OpenHandshake::LeaveCommandMode, kImmediateOpen));
    }
    void TearDown() override {
        if (device) Korvel_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterSerialPortPath(sensor->devicePath());
        sensor->stop();
    }

    std::unique_ptr<quenta_sim::SimulatedSensor> sensor;
    int port = 0;
    KORVEL_RADAR_DEVICE device = nullptr;
    QTemporaryDir dir;
};

}  // namespace

TEST_F(CaptureFromSensor, FileHoldsExactlyWhatTheSensorSent) {
    std::atomic<bool> stop{false};
    CStopAfter listener(stop, 12);
    // A stop ends the scan at once, and reports still in the last block would be in the file but
    // not decoded. So the sensor falls quiet after 12 reports, and the stop comes once the capture
    // has decoded every report it sent.
    std::atomic<bool> quiet{false};
    listener.atCount = [&] {
        sensor->post([&](quenta_sim::SimContext& ctx) {
            ctx.setCommandMode(true);
            quiet = true;
        });
    };
    std::thread stopper([&] {
        if (quenta_test::WaitUntil([&] { return quiet.load(); })) {
            const Bytes sent = sensor->captured();
            FrameScanStats sentStats;
            BytewiseFrameScan(sent.data(), sent.size(), sentStats, [](const uint8_t*) {});
            quenta_test::WaitUntil([&] { return listener.count == sentStats.reports; });
        }
        stop = true;
    });
    sensor->markCapture();
    const uint64_t deadline = MS_GetTime() + 30000;  // an upper bound only
    const StreamCaptureResult result =
        CaptureEngineeringStream(device, dir.filePath("SaveData").toStdString(), 0, stop, deadline, listener);
    stopper.join();

    ASSERT_TRUE(result.fileOpened);
    EXPECT_FALSE(result.writeFailed);
    EXPECT_FALSE(result.linkLost);
    ASSERT_EQ(result.files.size(), 1u);
    ASSERT_GE(listener.reports.size(), 12u);
    quenta_sim::Report scripted = ScriptedReport();
    const SeenReport expected{scripted.state, scripted.rangeCm, scripted.motion[0], scripted.motion[15],
                              scripted.motionless[0], scripted.motionless[15]};
    for (const SeenReport& r : listener.reports) EXPECT_EQ(r, expected);

    // The file is one unbroken run of the bytes the sensor wrote while the stream was on.
    const Bytes file = ReadFileBytes(result.files[0]);
    EXPECT_EQ(file.size(), result.bytes);
    const Bytes sent = sensor->captured();
    EXPECT_NE(std::search(sent.begin(), sent.end(), file.begin(), file.end()), sent.end());
    EXPECT_GE(file.size(), 12 * kReportFrameSize);

    // Loading the file gives the same reports the capture decoded.
    CCaptureFileReader reader;
    CRecordingListener loaded;
    reader.Load(result.files[0], loaded);
    EXPECT_EQ(loaded.seen.size(), result.stats.reports);

    EXPECT_EQ(sensor->mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(sensor->inCommandMode());
}

TEST_F(CaptureFromSensor, SlicesAndALostLinkEndTheRunPromptly) {
    std::atomic<bool> stop{false};
    CStopAfter listener(stop, 7);
    listener.atCount = [&] { sensor->vanish(); };
    const uint64_t started = MS_GetTime();
    const StreamCaptureResult result = CaptureEngineeringStream(
        device, dir.path().toStdString(), 3, stop, started + 60000, listener);
    EXPECT_TRUE(result.linkLost);
    EXPECT_LT(MS_GetTime() - started, 30000u);
    ASSERT_GE(result.files.size(), 3u);
    CCaptureFileReader reader;
    for (size_t i = 0; i + 1 < result.files.size(); ++i) {
        CRecordingListener loaded;
        reader.Load(result.files[i], loaded);
        EXPECT_GE(loaded.seen.size(), 3u) << result.files[i];
    }
}

// The file starts with the first byte the sensor sent once told to report: the first report is
// whole in it, on a fast unpaced link as on a paced one that delivers the bytes as they go out.
TEST(CaptureStart, FileBeginsWithTheSensorsFirstReportByte) {
    struct Case {
        const char* name;
        bool paced;
        double reportRate;
    };
    const Case cases[] = {{"unpaced", false, 100.0}, {"paced at 115200 baud", true, 20.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        quenta_sim::SimConfig config;
        config.paced = c.paced;
        config.reportRate = c.reportRate;
        quenta_sim::SimulatedSensor sensor(config);
        ASSERT_TRUE(sensor.start()) << sensor.lastError();
        sensor.setReport(ScriptedReport());
        const int port = RegisterSerialPortPath(sensor.devicePath(), "simulated sensor");
        KORVEL_RADAR_DEVICE device = Korvel_Interface_RadarDevice_Serial_Create();
        ASSERT_TRUE(OpenSensorPort(device, SerialSettings{port}, OpenHandshake::LeaveCommandMode, kImmediateOpen));
        QTemporaryDir dir;
        std::atomic<bool> stop{false};
        CStopAfter listener(stop, 3);
        sensor.markCapture();
        const StreamCaptureResult result =
            CaptureEngineeringStream(device, dir.path().toStdString(), 0, stop, MS_GetTime() + 30000, listener);
        Korvel_Interface_RadarDevice_Serial_Destroy(device);
        UnregisterSerialPortPath(sensor.devicePath());
        sensor.stop();

        ASSERT_EQ(result.files.size(), 1u);
        const Bytes file = ReadFileBytes(result.files[0]);
        const Bytes sent = sensor.captured();
        const size_t first = quenta_test::EngineeringStreamStart(sent);
        ASSERT_LT(first, sent.size());
        ASSERT_GE(file.size(), 3 * kReportFrameSize);
        ASSERT_LE(first + file.size(), sent.size());
        EXPECT_TRUE(std::equal(file.begin(), file.end(), sent.begin() + std::ptrdiff_t(first)));
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 4), (Bytes{0xF4, 0xF3, 0xF2, 0xF1}));
        EXPECT_EQ(listener.reports.size(), result.stats.reports);
    }
}

// A full disk (here a file-size limit) stops the capture at its first failed write: the sensor is
// back in data-transfer mode and the file holds, readable, what was written before.
TEST_F(CaptureFromSensor, AFailedWriteStopsTheCaptureAtOnce) {
    std::atomic<uint64_t> failedAt{0};
    struct FailureLine {
        static void Add(void* self, int, const char* text, size_t count) {
            auto* at = static_cast<std::atomic<uint64_t>*>(self);
            if (std::string(text, count).find("writing failed") != std::string::npos && *at == 0) *at = MS_GetTime();
        }
    };
    DbgOutputAddCallback(&FailureLine::Add, &failedAt);
    std::atomic<bool> stop{false};
    CStopAfter listener(stop, 1000000);
    StreamCaptureResult result;
    uint64_t ended = 0;
    {
        const CScopedFileSizeLimit limit(5000);
        ASSERT_TRUE(limit.Active());
        result = CaptureEngineeringStream(device, dir.path().toStdString(), 0, stop, MS_GetTime() + 30000, listener);
        ended = MS_GetTime();
    }
    DbgOutputDelCallback(&FailureLine::Add, &failedAt);

    EXPECT_TRUE(result.writeFailed);
    EXPECT_FALSE(result.writeError.empty());
    ASSERT_NE(failedAt.load(), 0u);
    EXPECT_LT(ended - failedAt, 1000u);
    EXPECT_EQ(result.bytesWritten, 5000u);
    ASSERT_EQ(result.files.size(), 1u);
    const Bytes file = ReadFileBytes(result.files[0]);
    EXPECT_EQ(file.size(), 5000u);
    CCaptureFileReader reader;
    CRecordingListener loaded;
    EXPECT_TRUE(reader.Load(result.files[0], loaded).opened);
    EXPECT_EQ(loaded.seen.size(), 5000u / kReportFrameSize);
    EXPECT_EQ(sensor->mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(sensor->inCommandMode());
}
