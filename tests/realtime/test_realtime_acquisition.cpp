// The worker against the simulated sensor: mode switches, raw saving, decoding, stop and a lost link.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <chrono>

#include "BytewiseFrameScan.h"
#include "RealtimeAcquisition.h"
#include "SentStream.h"
#include "../capture/file_size_limit.h"
#include "realtime_sensor.h"

namespace {

using realtime_test::MakeReport;
using realtime_test::SimulatedLink;
using quenta_test::WaitUntil;

// The test thread polls these counters while acquisition is still running, so they are atomic.
// failedPath and failedBytes are plain members and are read after Stop().
struct CountingSink : IRealtimeReportSink {
    std::atomic<int> reports{0};
    std::atomic<int> linkLost{0};
    std::atomic<uint16_t> lastRange{0};
    void OnRealtimeReport(const RadarReport& report) override {
        // Stored before the count goes up, so a thread that sees the new count also sees this
        // report's range or a later one.
        lastRange = report.rangeCm;
        ++reports;
    }
    void OnRealtimeLinkLost() override { ++linkLost; }
    void OnRealtimeSaveFailed(const std::string& path, const std::string&, uint64_t bytes) override {
        failedPath = path;
        failedBytes = bytes;
        // Raised last, so a thread that reads the new count also finds the path and the byte count
        // filled in.
        ++saveFailed;
    }
    std::atomic<int> saveFailed{0};
    std::string failedPath;
    uint64_t failedBytes = 0;
};

// A file that cannot be opened gives the same empty array as an empty file, so callers check the
// size.
QByteArray ReadAll(const std::string& path) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class RealtimeAcquisitionTest : public ::testing::Test {
protected:
    void SetUp() override {
        // If the link does not open, gtest skips the test body, so the tests need not check it
        // again.
        ASSERT_TRUE(link.Open());
        link.Sensor().setReport(MakeReport(0x01, 250));
    }
    // Each test makes its acquisition as a local, so it is destroyed before the link, latest,
    // history and sink that it was handed.
    SimulatedLink link;
    CLatestReport latest;
    CStateHistory history;
    CountingSink sink;
};

TEST_F(RealtimeAcquisitionTest, SavesTheStreamByteForByteAndDecodesEveryReport) {
    quenta_sim::Faults faults;
    // Noise and damaged tailers make the scan find its place again. The badTailers check at the
    // end shows that damage really reached the file.
    faults.noiseBytesBetweenFrames = 7;
    faults.damagedTailerEvery = 4;
    link.Sensor().setFaults(faults);
    // Shorter than the twelve reports awaited below, so the final fill count of 5 shows the
    // history stopping at its length.
    history.Reset(5);
    // Marked before Start, so the capture also holds what was sent ahead of engineering mode;
    // EngineeringStreamStart finds where that part ends.
    link.Sensor().markCapture();

    CRealtimeAcquisition acquisition(latest, history);
    const std::string folder = link.Home() + "/SaveData";
    ASSERT_TRUE(acquisition.Start(link.Device(), folder, &sink));
    ASSERT_TRUE(WaitUntil([&] { return link.Sensor().mode() == quenta_sim::kModeEngineering; }));
    ASSERT_TRUE(WaitUntil([&] { return sink.reports >= 12; }));
    // A stop ends the scan at once, so a report still in the last block would go unshown while the
    // file keeps it. The sensor falls quiet first and the worker catches up with what it sent.
    std::atomic<bool> quiet{false};
    // The flag goes up after the switch to command mode, so captured() is read when the stream has
    // stopped growing. The lambda holds quiet by reference, and the wait below keeps it from being
    // used too late.
    link.Sensor().post([&](quenta_sim::SimContext& ctx) {
        ctx.setCommandMode(true);
        quiet = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return quiet.load(); }));
    const quenta_sim::Bytes sent = link.Sensor().captured();
    FrameScanStats sentStats;
    // A separate byte-by-byte scan of what was sent gives the expected number of reports. The
    // callback is empty because the statistics are enough.
    BytewiseFrameScan(sent.data(), sent.size(), sentStats, [](const uint8_t*) {});
    ASSERT_TRUE(WaitUntil([&] { return uint64_t(sink.reports) == sentStats.reports; }));
    acquisition.Stop();
    EXPECT_FALSE(acquisition.IsWorkerRunning());
    // The test itself left the sensor in command mode, and Stop still has to bring it back to data
    // transfer with command mode ended.
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(link.Sensor().inCommandMode());

    const std::string path = acquisition.SaveFilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(QFileInfo(QString::fromStdString(path)).dir().absolutePath(), QDir(QString::fromStdString(folder)).absolutePath());
    EXPECT_TRUE(QFileInfo(QString::fromStdString(path)).fileName().startsWith("RadarData_"));
    EXPECT_TRUE(path.ends_with(".dat"));

    // The file is one unbroken stretch of what the sensor sent, noise and damaged frames included,
    // from the first byte it sent in engineering report mode.
    const QByteArray saved = ReadAll(path);
    // Twelve reports of 141 bytes make 1692 bytes, the least the file can hold by now.
    ASSERT_GE(saved.size(), 12 * 141);
    const size_t first = quenta_test::EngineeringStreamStart(sent);
    // This has to hold before std::equal runs, because that form reads as many bytes from sent as
    // saved has, without checking for its end.
    ASSERT_LE(first + size_t(saved.size()), sent.size());
    // QByteArray holds char, which may be signed: without the cast a byte of 0xF4 would compare as
    // -12 against 244.
    EXPECT_TRUE(std::equal(saved.begin(), saved.end(), sent.begin() + std::ptrdiff_t(first),
                           [](char a, uint8_t b) { return uint8_t(a) == b; }));

    FrameScanStats stats;
    BytewiseFrameScan(reinterpret_cast<const uint8_t*>(saved.constData()), size_t(saved.size()), stats,
                      [](const uint8_t*) {});
    EXPECT_EQ(uint64_t(sink.reports), stats.reports);
    EXPECT_EQ(acquisition.DecodedReports(), stats.reports);
    EXPECT_GT(stats.badTailers, 0u);

    EXPECT_EQ(latest.RangeCm(), 250);
    EXPECT_EQ(history.FillCount(), 5);
}

TEST_F(RealtimeAcquisitionTest, WithoutASaveFolderNothingIsWrittenAndEachRunGetsItsOwnFile) {
    CRealtimeAcquisition acquisition(latest, history);
    // An empty folder name turns saving off, while reports are decoded as before.
    ASSERT_TRUE(acquisition.Start(link.Device(), "", &sink));
    ASSERT_TRUE(WaitUntil([&] { return sink.reports >= 2; }));
    acquisition.Stop();
    EXPECT_TRUE(acquisition.SaveFilePath().empty());
    EXPECT_FALSE(QDir(QString::fromStdString(link.Home() + "/SaveData")).exists());

    const std::string folder = link.Home() + "/SaveData";
    std::string first;
    for (int run = 0; run < 2; ++run) {
        // The sink keeps counting across runs, so each run waits for two reports beyond the count
        // it started with.
        const int before = sink.reports;
        ASSERT_TRUE(acquisition.Start(link.Device(), folder, &sink));
        ASSERT_TRUE(WaitUntil([&] { return sink.reports >= before + 2; }));
        acquisition.Stop();
        // Copied before the second Start, after which SaveFilePath() names the new file.
        if (run == 0)
            first = acquisition.SaveFilePath();
    }
    EXPECT_NE(first, acquisition.SaveFilePath());
    EXPECT_GT(ReadAll(first).size(), 0);
    EXPECT_GT(ReadAll(acquisition.SaveFilePath()).size(), 0);
}

TEST_F(RealtimeAcquisitionTest, StopReturnsTheSensorToDataTransferModeWithinAFetchWait) {
    CRealtimeAcquisition acquisition(latest, history);
    ASSERT_TRUE(acquisition.Start(link.Device(), "", &sink));
    ASSERT_TRUE(WaitUntil([&] { return sink.reports >= 1; }));
    const auto begin = std::chrono::steady_clock::now();
    acquisition.Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(5));  // at most 2 s of fetch
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    // Taken after the first stop, so the comparison also shows that no report arrives once Stop
    // has returned.
    const int reports = sink.reports;
    acquisition.Stop();  // a second stop with nothing running
    EXPECT_EQ(sink.reports, reports);
}

TEST_F(RealtimeAcquisitionTest, AVanishedLinkEndsTheWorkerByItself) {
    CRealtimeAcquisition acquisition(latest, history);
    ASSERT_TRUE(acquisition.Start(link.Device(), link.Home() + "/SaveData", &sink));
    ASSERT_TRUE(WaitUntil([&] { return sink.reports >= 2; }));
    link.Sensor().vanish();
    ASSERT_TRUE(WaitUntil([&] { return sink.linkLost == 1; }));
    EXPECT_TRUE(WaitUntil([&] { return !acquisition.IsWorkerRunning(); }));
    // Stopping a worker that has already ended must not announce the lost link a second time.
    acquisition.Stop();
    EXPECT_EQ(sink.linkLost, 1);
}

}  // namespace

TEST_F(RealtimeAcquisitionTest, AFailedWriteOfTheSaveFileEndsTheWorkerByItself) {
    CRealtimeAcquisition acquisition(latest, history);
    {
        // 2000 bytes are 14 reports of 141 bytes and 26 bytes more, so the reported size must
        // count bytes kept, not whole reports. The limit is lifted at the end of the block, once
        // the worker has ended.
        const CScopedFileSizeLimit limit(2000);
        ASSERT_TRUE(limit.Active());
        ASSERT_TRUE(acquisition.Start(link.Device(), link.Home() + "/SaveData", &sink));
        ASSERT_TRUE(WaitUntil([&] { return !acquisition.IsWorkerRunning(); }));
    }
    acquisition.Stop();
    EXPECT_EQ(sink.saveFailed, 1);
    EXPECT_EQ(sink.failedPath, acquisition.SaveFilePath());
    EXPECT_EQ(sink.failedBytes, 2000u);
    EXPECT_EQ(ReadAll(acquisition.SaveFilePath()).size(), 2000);
    // A failed write is told through its own callback and not as a lost link. The link still
    // works, so the sensor must also be put back into data transfer mode.
    EXPECT_EQ(sink.linkLost, 0);
    EXPECT_EQ(link.Sensor().mode(), quenta_sim::kModeDataTransfer);
    EXPECT_FALSE(link.Sensor().inCommandMode());
}
