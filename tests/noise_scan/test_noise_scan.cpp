// The noise scan over decoded frames: dB per gate, the strongest moving target, the slice
// limit, a new file's zeroing, and the worker loading capture files.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <fstream>
#include <vector>

#include "EnergyDb.h"
#include "FrameScanner.h"
#include "NoiseScan.h"
#include "NoiseScanRun.h"
#include "TestWaits.h"

namespace {

// motion energy of gate g: 10^(db[g] / 10), so the frame decodes to exactly these dB.
RadarReport ReportWithMotionDb(const std::vector<double>& db) {
    RadarReport report;
    for (int g = 0; g < kRadarGateCount; ++g) {
        const double value = g < int(db.size()) ? db[g] : 0.0;
        report.motionEnergy[g] = value > 0 ? int32_t(std::lround(std::pow(10.0, value / 10.0))) : int32_t(value);
        report.motionlessEnergy[g] = 100 * (g + 1);
    }
    return report;
}

std::vector<uint8_t> Frames(const std::vector<RadarReport>& reports) {
    std::vector<uint8_t> bytes(reports.size() * kReportFrameSize);
    for (size_t i = 0; i < reports.size(); ++i)
        EncodeReportFrame(reports[i], bytes.data() + i * kReportFrameSize);
    return bytes;
}

// Decodes the frames through the scanner, as the worker does, into a scan of length frames.
void ScanFrames(CNoiseScan& scan, const std::vector<RadarReport>& reports) {
    CFrameScanner scanner;
    const std::vector<uint8_t> bytes = Frames(reports);
    scanner.Feed(bytes.data(), bytes.size(), scan);
}

TEST(StrongestTarget, JudgesEachGateAgainstItsThresholdAndPrefersTheNearerOnATie) {
    NoiseScanThresholds thresholds;  // 30 dB everywhere, 0.7 m per gate
    thresholds.trigger[2] = 50;
    struct Case {
        const char* what;
        std::vector<double> db;
        double range;
    };
    const Case cases[] = {
        {"nothing above any threshold", {10, 20, 49, 29}, 0.0},
        {"equal to the threshold is no target", {30, 0, 50, 30}, 0.0},
        {"strongest above its threshold", {31, 0, 45, 40, 35}, 3 * 0.7},
        {"a gate over a high threshold", {31, 0, 60, 40}, 2 * 0.7},
        {"equal dB on two gates: the nearer", {0, 0, 0, 40, 0, 40}, 3 * 0.7},
        {"the last gate", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 31}, 15 * 0.7},
    };
    for (const Case& c : cases) {
        double db[kRadarGateCount] = {};
        std::copy(c.db.begin(), c.db.end(), db);
        EXPECT_DOUBLE_EQ(StrongestTargetRange(db, thresholds), c.range) << c.what;
    }
    // The distance follows the parameter set's resolution, like every distance of the tool.
    thresholds.rangeResolution = 0.5;
    const double db[kRadarGateCount] = {0, 0, 0, 40};
    EXPECT_DOUBLE_EQ(StrongestTargetRange(db, thresholds), 1.5);
}

TEST(NoiseScan, FramesOfEnergiesZeroOrOneGiveZeroDbAndNoRange) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(140));
    NoiseScanThresholds low;
    std::fill(std::begin(low.trigger), std::end(low.trigger), -1.0);  // even 0 dB would count
    scan.SetThresholds(low);
    RadarReport ones = ReportWithMotionDb({});
    for (int g = 0; g < kRadarGateCount; ++g) {
        ones.motionEnergy[g] = g % 2;
        ones.motionlessEnergy[g] = (g + 1) % 2 - (g == 3 ? 5 : 0);  // 0, 1 and a negative value
    }
    ScanFrames(scan, {ones});
    ASSERT_EQ(scan.FrameCount(), 1);
    for (int g = 0; g < kRadarGateCount; ++g) {
        EXPECT_EQ(scan.Motion(g)[0], 0.0) << g;
        EXPECT_EQ(scan.Motionless(g)[0], 0.0) << g;
    }
    EXPECT_EQ(scan.Range()[0], 0.0);
}

TEST(NoiseScan, StoresDbPerGateAndFrameUpToTheSliceLength) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(3));
    std::vector<RadarReport> reports;
    for (int i = 0; i < 5; ++i)
        reports.push_back(ReportWithMotionDb({0, 10.0 * i, 0, 40}));
    ScanFrames(scan, reports);
    EXPECT_EQ(scan.FrameCount(), 3);
    EXPECT_TRUE(scan.Full());
    EXPECT_FALSE(scan.AddReport(reports[0]));
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(scan.Motion(1)[i], 10.0 * i, 1e-6);
        EXPECT_NEAR(scan.Motion(3)[i], 40.0, 1e-6);
        EXPECT_NEAR(scan.Motionless(4)[i], 10 * std::log10(500.0), 1e-9);
        EXPECT_NEAR(scan.Range()[i], 3 * 0.7, 1e-12);
    }
}

TEST(NoiseScan, ANewFileStartsAgainAtFrameZero) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(10));
    ScanFrames(scan, std::vector<RadarReport>(6, ReportWithMotionDb({35, 35})));
    scan.BeginFile();
    EXPECT_EQ(scan.FrameCount(), 0);
    EXPECT_FALSE(scan.Full());
    ScanFrames(scan, std::vector<RadarReport>(2, ReportWithMotionDb({20, 20})));
    EXPECT_EQ(scan.FrameCount(), 2);
    EXPECT_NEAR(scan.Motion(0)[0], 20, 1e-3);
    EXPECT_NEAR(scan.Motion(0)[1], 20, 1e-3);
    // A new length starts empty; the same length keeps the frames.
    ASSERT_TRUE(scan.Resize(10));
    EXPECT_EQ(scan.FrameCount(), 2);
    ASSERT_TRUE(scan.Resize(12));
    EXPECT_EQ(scan.FrameCount(), 0);
}

TEST(NoiseScan, AReaderNeverSeesAFrameBeforeItIsComplete) {
    // The writer publishes frame i only after storing all 33 of its values; a reader that takes
    // the frames below the count it loaded must find every one of them complete.
    CNoiseScan scan;
    constexpr int kFrames = 20000;
    ASSERT_TRUE(scan.Resize(kFrames));
    NoiseScanThresholds thresholds;
    thresholds.trigger[15] = 0;
    scan.SetThresholds(thresholds);
    RadarReport report;
    report.motionDb[15] = 20;
    std::thread writer([&] {
        for (int i = 0; i < kFrames; ++i)
            scan.AddReport(report);
    });
    int incomplete = 0;
    for (int seen = 0; seen < kFrames;) {
        const int count = scan.FrameCount();
        for (int i = seen; i < count; ++i)
            incomplete += scan.Range()[i] == 15 * 0.7 && scan.Motion(15)[i] > 19 ? 0 : 1;
        seen = count;
    }
    writer.join();
    EXPECT_EQ(incomplete, 0);
}

TEST(NoiseScan, ALoadStoresTheSameFramesAsACaptureWhateverTheLengthAndStops) {
    // Loads stage frames and store them a cache line at a time; lengths off the cache-line grid,
    // a file begun again in the middle and the end of the slice must change nothing.
    RadarReport report;
    const auto frame = [&report](int i) -> const RadarReport& {
        for (int g = 0; g < kRadarGateCount; ++g) {
            // Gates five apart tie; every fourth frame has no gate above its threshold.
            report.motionDb[g] = i % 4 == 3 ? (i + g) % 30 : (i * 7 + (g % 5) * 13) % 61;
            report.motionlessDb[g] = i + g * 0.5;
        }
        return report;
    };
    for (const int length : {1, 7, 513, 1029, 2048, 2400}) {
        CNoiseScan captured, loaded;
        ASSERT_TRUE(captured.Resize(length));
        ASSERT_TRUE(loaded.Resize(length));
        loaded.SetPublishEachFrame(false);
        for (int i = 0; i < 300; ++i)
            loaded.AddReport(frame(i + 5));
        loaded.BeginFile();
        EXPECT_EQ(loaded.FrameCount(), 0) << length;
        // The first frames one by one, as a capture would, then staged from inside a cache line.
        loaded.SetPublishEachFrame(true);
        int taken = 0;
        for (int i = 0; i < length + 3; ++i) {
            if (i == 5)
                loaded.SetPublishEachFrame(false);
            captured.AddReport(frame(i));
            taken += loaded.AddReport(frame(i)) ? 1 : 0;
        }
        EXPECT_EQ(taken, length);
        EXPECT_TRUE(loaded.Full());
        loaded.Flush();
        ASSERT_EQ(loaded.FrameCount(), length);
        ASSERT_EQ(captured.FrameCount(), length);
        int differing = 0;
        for (int i = 0; i < length; ++i) {
            for (int g = 0; g < kRadarGateCount; ++g)
                differing += loaded.Motion(g)[i] != captured.Motion(g)[i] ||
                             loaded.Motionless(g)[i] != captured.Motionless(g)[i];
            differing += loaded.Range()[i] != captured.Range()[i];
        }
        EXPECT_EQ(differing, 0) << length;
        EXPECT_DOUBLE_EQ(loaded.Range()[0], 4 * 0.7);  // gates 4, 9 and 14 hold 52 dB in frame 0
        if (length > 3) {
            EXPECT_EQ(loaded.Range()[3], 0.0);
        }
    }
}

class NoiseScanRunTest : public ::testing::Test {
protected:
    std::string WriteFile(const char* name, const std::vector<uint8_t>& bytes) {
        const std::string path = dir.filePath(name).toStdString();
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path;
    }
    // Loads path into scan and waits for the worker's end.
    bool Load(const std::string& path) {
        struct Sink : INoiseScanRunSink {
            void OnNoiseScanFrame() override { ++frames; }
            void OnNoiseScanEnded() override { ended = true; }
            std::atomic<int> frames{0};
            std::atomic<bool> ended{false};
        } sink;
        NoiseScanRunRequest request;
        request.load = true;
        request.loadPath = path;
        if (!run.Start(request, &sink))
            return false;
        WaitForWorker();
        return sink.ended && sink.frames == 0;
    }

    // A load ends by itself; Stop would cut it short.
    void WaitForWorker() {
        EXPECT_TRUE(quenta_test::WaitUntil([&] { return !run.IsWorkerRunning(); }));
        run.Stop();
    }

    QTemporaryDir dir;
    CNoiseScan scan;
    CNoiseScanRun run{scan};
};

TEST_F(NoiseScanRunTest, LoadingAnalysesAtMostOneSliceOfAFile) {
    ASSERT_TRUE(scan.Resize(140));
    std::vector<RadarReport> reports;
    for (int i = 0; i < 300; ++i)
        reports.push_back(ReportWithMotionDb({double(i % 50)}));
    const std::string path = WriteFile("long.dat", Frames(reports));
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(scan.FrameCount(), 140);
    EXPECT_NEAR(scan.Motion(0)[139], 39, 1e-3);
}

TEST_F(NoiseScanRunTest, AnEmptyOrMissingFileLoadsNothingAndDropsTheLastLoad) {
    ASSERT_TRUE(scan.Resize(140));
    ASSERT_TRUE(Load(WriteFile("some.dat", Frames(std::vector<RadarReport>(5, ReportWithMotionDb({40}))))));
    ASSERT_GT(scan.FrameCount(), 0);
    ASSERT_TRUE(Load(WriteFile("empty.dat", {})));
    EXPECT_EQ(scan.FrameCount(), 0);
    ASSERT_TRUE(Load(dir.filePath("missing.dat").toStdString()));
    EXPECT_EQ(scan.FrameCount(), 0);
}

TEST_F(NoiseScanRunTest, ASliceOfZeroFramesStartsNothing) {
    ASSERT_TRUE(scan.Resize(0));
    NoiseScanRunRequest request;
    request.saveFolder = dir.filePath("out").toStdString();
    EXPECT_FALSE(run.Start(request, nullptr));
    EXPECT_FALSE(run.IsWorkerRunning());
    EXPECT_FALSE(QDir(dir.filePath("out")).exists());
}

}  // namespace

namespace {
// The decoder's dB of an energy equal to the raw threshold (30 dB is raw 1000) need not equal the
// threshold's dB to the last bit; such an energy is still no target.
TEST(NoiseScanThresholdsTest, ADecodedEnergyEqualToTheRawThresholdIsNoTarget) {
    double trigger[kRadarGateCount];
    std::fill(std::begin(trigger), std::end(trigger), 30.0);
    const NoiseScanThresholds thresholds = MakeNoiseScanThresholds(trigger, 0.7);
    double motionDb[kRadarGateCount] = {};
    motionDb[4] = EnergyToDb(1000);
    EXPECT_EQ(StrongestTargetRange(motionDb, thresholds), 0.0);
    motionDb[4] = EnergyToDb(1001);
    EXPECT_DOUBLE_EQ(StrongestTargetRange(motionDb, thresholds), 4 * 0.7);
}
}  // namespace
