/*
 * Checks that a recorded file gives the same reports and counts however it is read, in blocks by
 * one reader or in parts side by side into a scan. Most tests build a byte stream in memory from
 * frames, damage and noise, write it to a temporary file and load it. The expected values build on
 * one another: short files are held against written-out lists, longer ones against a single scan
 * of the whole buffer, and loads in parts against the plain reader. The ways a load can end early
 * are covered too: a report limit, a stop flag, a full scan, a failing read and a file that cannot
 * be opened.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <random>

#include "CaptureReader.h"
#include "NoiseScan.h"
#include "capture_test_util.h"
#include "../support/FifoFile.h"

using namespace frames_test;
using namespace capture_test;

TEST(CaptureReader, FilesOfEveryShape) {
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        // Most reports to load; 0 sets no limit.
        uint64_t limit;
        // The range of each expected report, in order. The frames are numbered by their range, so
        // a lost, repeated or swapped report shows in this list.
        std::vector<uint16_t> ranges;
        uint64_t badTailers;
    };
    auto frames = [](Bytes& s, uint16_t first, int count) {
        for (int i = 0; i < count; ++i) AppendReportFrame(s, 1, static_cast<uint16_t>(first + i));
    };
    auto sequence = [](uint16_t first, int count) {
        std::vector<uint16_t> r;
        for (int i = 0; i < count; ++i) r.push_back(static_cast<uint16_t>(first + i));
        return r;
    };
    const Case cases[] = {
        {"empty", [] { return Bytes{}; }, 0, {}, 0},
        {"starts in the middle of a frame", [&] {
             // Frames are 141 bytes long, so 41 bytes of the first are left. They have no header,
             // and the scan has to pass over them to find frame 2.
             Bytes s;
             frames(s, 1, 4);
             s.erase(s.begin(), s.begin() + 100);
             return s;
         }, 0, {2, 3, 4}, 0},
        {"frames split across 4096-byte reads", [&] {
             // For example, 29 frames take 4089 bytes, so byte 4096 lies 7 bytes into frame 30;
             // 8192 lies 14 bytes into frame 59 and 12288 lies 21 bytes into frame 88.
             Bytes s;
             frames(s, 1, 100);  // 14100 bytes: three reads end inside a frame
             return s;
         }, 0, sequence(1, 100), 0},
        {"more than F frames", [&] {
             Bytes s;
             frames(s, 1, 100);
             return s;
         }, 30, sequence(1, 30), 0},
        {"F larger than the file", [&] {
             Bytes s;
             frames(s, 1, 5);
             return s;
         }, 140, sequence(1, 5), 0},
        {"other lengths, damage and the data-transfer frames", [&] {
             // Only the frame of report length with a false last argument counts as a bad tailer.
             // The short frame is intact but no report, and the text is no frame at all; the
             // reports between them must still come through.
             Bytes s;
             AppendFrame(s, 3, true);
             frames(s, 1, 1);
             AppendFrame(s, kReportPayloadLength, false);
             frames(s, 2, 1);
             AppendBytes(s, {'O', 'N', '\r', '\n'});
             frames(s, 3, 1);
             return s;
         }, 0, {1, 2, 3}, 1},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one path; writing truncates the file, so nothing of a longer case before
        // is left in it.
        const std::string path = dir.filePath("RadarData_x.dat").toStdString();
        const Bytes bytes = c.build();
        WriteFileBytes(path, bytes);
        // Has to exist before the load, since it counts the log lines written meanwhile: one per
        // bad tailer is expected.
        CTailerLogCounter log;
        CCaptureFileReader reader;
        CRecordingListener listener;
        const CaptureLoadResult result = reader.Load(path, listener, c.limit);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.readError);
        EXPECT_EQ(listener.Ranges(), c.ranges);
        EXPECT_EQ(result.reports, c.ranges.size());
        EXPECT_EQ(reader.Stats().badTailers, c.badTailers);
        EXPECT_EQ(log.count, static_cast<int>(c.badTailers));
        // A load that reaches its limit may end before the end of the file, so the byte count is
        // fixed only without one.
        if (c.limit == 0) {
            EXPECT_EQ(result.bytesRead, bytes.size());
        }
    }
}

TEST(CaptureReader, MissingFileAndStopRequest) {
    CCaptureFileReader reader;
    CRecordingListener listener;
    const CaptureLoadResult missing = reader.Load("/nonexistent/RadarData.dat", listener);
    EXPECT_FALSE(missing.opened);
    EXPECT_EQ(missing.reports, 0u);

    QTemporaryDir dir;
    const std::string fifo = dir.filePath("fifo.dat").toStdString();
    ASSERT_TRUE(quenta_test::MakeFifo(fifo));
    CaptureLoadResult fromFifo;
    // A plain open would wait here for a writer, so the load runs under a helper that checks that
    // it comes back.
    ASSERT_TRUE(quenta_test::ReturnsWithoutBlocking(fifo, [&] { fromFifo = reader.Load(fifo, listener); }));
    EXPECT_FALSE(fromFifo.opened);
    EXPECT_EQ(fromFifo.openError, "not a regular file (a FIFO)");

    const std::string path = dir.filePath("s.dat").toStdString();
    Bytes s;
    for (int i = 0; i < 100; ++i) AppendReportFrame(s, 1, 1);
    WriteFileBytes(path, s);
    // Set before the load begins: the file is still opened, but the flag must be seen before the
    // first read, so not even one block is taken.
    std::atomic<bool> stop{true};
    CCaptureFileReader stopped(&stop);
    const CaptureLoadResult result = stopped.Load(path, listener);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.reports, 0u);
    EXPECT_EQ(result.bytesRead, 0u);
}

TEST(CaptureReader, ReadsEndingInsideFramesGiveWhatOneScanOfTheWholeFileGives) {
    // The file is read kCaptureReadBlock bytes at a time; the leading noise moves the read
    // boundaries to another place in the frames (inside the header, the payload, right after a
    // tailer). The reports and counts must be those of one scan over the whole file, and a limit or
    // a stop must end the load at exactly that report.
    constexpr size_t kBlock = kCaptureReadBlock;
    // Rounded down, so adding a few reports to it gives a limit or stop that lies in the second
    // read.
    constexpr size_t kReportsInOneRead = kBlock / kReportFrameSize;
    // Noise that puts the read boundaries offsetInFrame bytes into a frame.
    const auto noiseFor = [](size_t offsetInFrame) {
        // Noise plus whole frames must end offsetInFrame bytes before the first boundary. If a
        // block were 1000 bytes, an offset of 70 would give (1000 + 141 - 70) % 141 = 84: 84 bytes
        // of noise and 6 frames make 930, and the boundary falls 70 bytes into the seventh.
        return (kBlock + kReportFrameSize - offsetInFrame) % kReportFrameSize;
    };
    struct Case {
        const char* name;
        size_t leadingNoise;
        size_t size;  // the file is cut here
        bool damagedAcrossFirstBoundary;
        uint64_t limit;
        size_t stopAt;  // the listener sets the stop flag at this report (0: never)
    };
    const Case cases[] = {
        {"exactly one read, the last frame cut", noiseFor(70), kBlock, false, 0, 0},
        {"boundaries inside payloads", noiseFor(60), 3 * kBlock + 5000, false, 0, 0},
        {"boundaries inside headers", noiseFor(4), 3 * kBlock + 5000, false, 0, 0},
        {"boundaries right after tailers", noiseFor(0), 3 * kBlock + 5000, false, 0, 0},
        {"a damaged frame across a boundary", noiseFor(30), 2 * kBlock + 700, true, 0, 0},
        {"a report limit in the second read", noiseFor(60), 3 * kBlock, false, kReportsInOneRead + 10, 0},
        {"stopped in the second read", noiseFor(60), 3 * kBlock, false, 0, kReportsInOneRead + 3},
        // Files this large are read ahead on a second thread, in blocks of their own size.
        {"read ahead: boundaries everywhere in the frames", noiseFor(4), 9 * kBlock + 333, false, 0, 0},
        {"read ahead: a damaged frame", noiseFor(30), 9 * kBlock, true, 0, 0},
        {"read ahead: a report limit", noiseFor(60), 9 * kBlock, false, 5 * kReportsInOneRead + 1, 0},
        {"read ahead: stopped part way", noiseFor(60), 9 * kBlock, false, 0, 4 * kReportsInOneRead + 7},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("RadarData_blocks.dat").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes s;
        std::mt19937 rng(5);
        AppendNoise(s, c.leadingNoise, rng);
        for (int i = 0; s.size() < c.size; ++i) {
            // True for at most one frame, the one that starts before the first boundary and ends
            // after it. With the boundary exactly between two frames it would hold for none, so
            // the damaged cases use an offset of 30.
            if (c.damagedAcrossFirstBoundary && s.size() < kBlock && s.size() + kReportFrameSize > kBlock) {
                AppendFrame(s, kReportPayloadLength, false);
            } else {
                // The modulo keeps the range within 16 bits; the third argument goes on changing,
                // so reports whose range repeats are still built from different values.
                AppendReportFrame(s, MakeReport(1, uint16_t(i % 60000), 2 + i));
            }
        }
        // The last frame added usually runs past the wanted size; the cut leaves it incomplete,
        // and neither way of reading may report it.
        s.resize(c.size);
        WriteFileBytes(path, s);

        CFrameScanner whole;
        CRecordingListener expected;
        whole.Feed(s.data(), s.size(), expected);

        std::atomic<bool> stop{false};
        CCaptureFileReader reader(&stop);
        CRecordingListener recorded;
        // Records first and sets the flag afterwards, so the report numbered stopAt is itself part
        // of the result. It returns true throughout, which leaves the ending to the flag or the
        // limit.
        CRadarReportFunction listener([&](const RadarReport& r) {
            recorded.OnRadarReport(r);
            if (recorded.seen.size() == c.stopAt) stop = true;
            return true;
        });
        const CaptureLoadResult result = reader.Load(path, listener, c.limit);
        // No case sets both a limit and a stop; with neither, the load must give what the single
        // scan gave.
        const size_t wanted = c.limit ? c.limit : c.stopAt ? c.stopAt : expected.seen.size();
        // Checked before expected.seen.begin() + wanted is formed below, which would otherwise run
        // past the end of the vector.
        ASSERT_LT(wanted, expected.seen.size() + 1);
        EXPECT_TRUE(result.opened);
        EXPECT_FALSE(result.readError);
        EXPECT_EQ(result.reports, wanted);
        EXPECT_TRUE(recorded.seen ==
                    std::vector<SeenReport>(expected.seen.begin(), expected.seen.begin() + wanted));
        // The counts of the single scan cover the whole file, so they can be compared only if the
        // load got that far too.
        if (wanted == expected.seen.size()) {
            // Takes in motionDb and as many bytes right after it, so the check depends on the
            // order of the members in the report.
            const size_t dbBytes = 2 * sizeof expected.last.motionDb;
            EXPECT_EQ(std::memcmp(recorded.last.motionDb, expected.last.motionDb, dbBytes), 0);
            EXPECT_EQ(result.bytesRead, s.size());
            EXPECT_EQ(reader.Stats().badTailers, whole.Stats().badTailers);
            EXPECT_EQ(reader.Stats().otherFrames, whole.Stats().otherFrames);
            EXPECT_EQ(reader.Stats().skippedBytes, whole.Stats().skippedBytes);
        } else {
            EXPECT_LT(result.bytesRead, s.size());  // ended there, not at the end of the file
        }
    }
}

TEST(CaptureReader, AFailingReadIsReported) {
    // Reading this process's memory file at offset 0 fails (nothing is mapped there), though it
    // opens as a regular file.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no memory file for processes here";
    CCaptureFileReader reader;
    CRecordingListener listener;
    const CaptureLoadResult result = reader.Load("/proc/self/mem", listener);
    EXPECT_TRUE(result.opened) << result.openError;
    // With no reports, a failed read would look like an empty file; this flag tells the two apart.
    EXPECT_TRUE(result.readError);
    EXPECT_EQ(result.reports, 0u);
}

TEST(CaptureReader, ALoadIntoTheScanEqualsOneScanFromTheStartWhateverLiesAtTheMiddle) {
    // Files large enough to be read in parts side by side; what lies near where a part begins
    // decides whether its frames can be taken after the part before. Each must leave the same
    // arrays and counts as the plain reader does, read in two parts, in four (one beginning at the
    // middle) and in seven.
    constexpr int kFrames = 62000;  // 8.7 MB
    // Runs on from case to case and is not reset, so later files hold other values. That does no
    // harm, as a file is built once per case and both readers load that same file.
    int next = 0;
    const auto frames = [&next](Bytes& s, int count) {
        for (int i = 0; i < count; ++i, ++next) {
            RadarReport r = MakeReport(1, uint16_t(next % 3000), 2 + next % 9000);
            // One gate stands out, and it moves on by one with the next frame, so a frame put in
            // the wrong place changes the arrays.
            r.motionEnergy[next % kRadarGateCount] = 5000 + next;
            AppendReportFrame(s, r);
        }
    };
    std::mt19937 rng(3);
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        // Frames the scans have room for, and the limit given to the plain reader. Above the
        // number of frames in the file it lets the whole file in; below, the load ends early.
        int sliceLength;
    };
    const Case cases[] = {
        {"report frames only", [&] {
             Bytes s;
             frames(s, kFrames);
             return s;
         }, kFrames + 5},
        {"noise and other frames in the first half", [&] {
             Bytes s;
             frames(s, 100);
             AppendNoise(s, 3000, rng);
             AppendFrame(s, 40, true);
             frames(s, kFrames - 100);
             return s;
         }, kFrames + 100},
        {"a report frame inside another frame across the middle", [&] {
             // The middle falls in the outer frame's payload, before a report frame within it.
             Bytes s, inner;
             frames(s, kFrames / 2);
             frames(inner, 1);
             AppendFrame(s, 1000, true);
             // Counted back from the end: 4 bytes of tailer and 1000 of payload, then 500 forward.
             // The inner 141 bytes thus lie wholly inside the payload. A scan from the start takes
             // the outer frame as one and never reports the inner, but a part beginning at the
             // middle meets the inner frame first.
             std::copy(inner.begin(), inner.end(), s.end() - 4 - 1000 + 500);
             // Three frames fewer here move the middle of the file back by about 211 bytes (3 *
             // 141 / 2), which keeps it well before the inner frame.
             frames(s, kFrames / 2 - 3);
             return s;
         }, kFrames + 5},
        {"a damaged frame right after the middle", [&] {
             Bytes s;
             frames(s, kFrames / 2);
             // Two neighbouring parts meet around this frame, and its bad tailer must be counted
             // once in total, not by both or by neither.
             AppendFrame(s, kReportPayloadLength, false);
             frames(s, kFrames / 2);
             return s;
         }, kFrames + 5},
        {"a slice ending in the first half", [&] {
             // Room for 62000 / 3 = 20666 frames, fewer than the first of two parts holds, so what
             // the later part reads must reach neither the arrays nor the counts.
             Bytes s;
             frames(s, kFrames);
             return s;
         }, kFrames / 3},
        {"a slice ending in the second half", [&] {
             // 61000 of 62000 frames fit, so the slice fills up in the last part, whether the file
             // is read in two, four or seven.
             Bytes s;
             frames(s, kFrames);
             return s;
         }, kFrames - 1000},
        {"a slice ending in the second half after noise in the first", [&] {
             Bytes s;
             // Noise at the front means that a part's first frame number cannot be worked out from
             // its byte position, yet the slice must still end at exactly the right frame.
             AppendNoise(s, 5000, rng);
             frames(s, kFrames);
             return s;
         }, kFrames - 1000},
        {"noise all over where the second of four parts would find its first frame", [&] {
             // 600,000 bytes from 2.1 MB on hold the first quarter's end (of 9.3 MB) and the
             // 262,144 bytes after it: the part before reads on to the third part's first frame.
             Bytes s;
             // In bytes, the noise runs from 2,115,000 to 2,715,000. The first quarter ends at
             // 2,335,500, and 262,144 bytes on from there is 2,597,644, still within the noise.
             frames(s, 15000);
             AppendNoise(s, 600000, rng);
             frames(s, kFrames - 15000);
             return s;
         }, kFrames + 5},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("RadarData_split.dat").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileBytes(path, c.build());
        for (const unsigned parts : {2u, 4u, 7u}) {
            SCOPED_TRACE(parts);
            CNoiseScan plain, split;
            ASSERT_TRUE(plain.Resize(c.sliceLength));
            ASSERT_TRUE(split.Resize(c.sliceLength));
            plain.SetPublishEachFrame(false);
            CCaptureFileReader reader;
            const CaptureLoadResult expected = reader.Load(path, plain, uint64_t(c.sliceLength));
            // Needed because publishing after each frame is off. The split scan gets no such call:
            // the load in parts has to leave its frames published by itself.
            plain.Flush();
            split.SetPublishEachFrame(false);
            FrameScanStats stats;
            // Takes no limit: the room left in the scan decides where the load ends, where the
            // plain reader above is given the slice length.
            const CaptureLoadResult result = LoadCaptureIntoScan(path, split, nullptr, &stats, parts);

            EXPECT_TRUE(result.opened);
            EXPECT_EQ(result.reports, expected.reports);
            EXPECT_EQ(stats.reports, reader.Stats().reports);
            EXPECT_EQ(stats.otherFrames, reader.Stats().otherFrames);
            EXPECT_EQ(stats.badTailers, reader.Stats().badTailers);
            EXPECT_EQ(stats.skippedBytes, reader.Stats().skippedBytes);
            // Must hold before the comparison below, which reads this many values from both scans.
            ASSERT_EQ(split.FrameCount(), plain.FrameCount());
            // Counts the series that differ, so a mismatch gives one failure and not one per
            // series. The values are compared bit for bit: a sum added up in another order could
            // already fail.
            int differing = 0;
            for (int s = 0; s < CNoiseScan::kSeriesCount; ++s)
                differing += std::memcmp(split.SeriesData(s), plain.SeriesData(s),
                                         sizeof(double) * plain.FrameCount()) != 0;
            EXPECT_EQ(differing, 0);
            if (plain.FrameCount() < c.sliceLength) {  // else each reading ends where its block did
                EXPECT_EQ(result.bytesRead, expected.bytesRead);
            }
        }
    }
}

TEST(CaptureReader, ALoadInPartsStoppedBeforeItBeginsLoadsNothingAndReturns) {
    Bytes s;
    for (int i = 0; i < 40000; ++i) AppendReportFrame(s, 1, uint16_t(i % 3000));
    QTemporaryDir dir;
    const std::string path = dir.filePath("RadarData_stopped.dat").toStdString();
    WriteFileBytes(path, s);
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(40000));
    scan.SetPublishEachFrame(false);
    // Set before the call: the file still counts as opened, but none of the four parts may read a
    // byte or add a frame.
    std::atomic<bool> stop{true};
    FrameScanStats stats;
    const CaptureLoadResult result = LoadCaptureIntoScan(path, scan, &stop, &stats, 4);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.reports, 0u);
    EXPECT_EQ(result.bytesRead, 0u);
    EXPECT_EQ(scan.FrameCount(), 0);
}

TEST(CaptureReader, ALoadInPartsGoesOnAfterTheFramesTheScanHoldsAsOneScanDoes) {
    Bytes s;
    for (int i = 0; i < 40000; ++i) AppendReportFrame(s, MakeReport(1, uint16_t(i % 3000), 2 + i));
    QTemporaryDir dir;
    const std::string path = dir.filePath("RadarData_after.dat").toStdString();
    WriteFileBytes(path, s);
    CNoiseScan plain, split;
    for (CNoiseScan* scan : {&plain, &split}) {
        ASSERT_TRUE(scan->Resize(40100));
        scan->SetPublishEachFrame(false);
        // Both scans start with the same 300 blank reports, so only 40100 - 300 = 39800 of the
        // file's 40000 frames fit and the last 200 must be left out.
        for (int i = 0; i < 300; ++i) scan->AddReport(RadarReport{});
    }
    CCaptureFileReader reader;
    // The limit is above the 40000 reports in the file and so never takes effect; the full scan is
    // what ends this load.
    reader.Load(path, plain, 40100);
    plain.Flush();
    LoadCaptureIntoScan(path, split, nullptr, nullptr, 4);
    ASSERT_EQ(split.FrameCount(), 40100);
    int differing = 0;
    for (int series = 0; series < CNoiseScan::kSeriesCount; ++series)
        differing += std::memcmp(split.SeriesData(series), plain.SeriesData(series), sizeof(double) * 40100) != 0;
    EXPECT_EQ(differing, 0);
}
