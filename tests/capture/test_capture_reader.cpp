#include <gtest/gtest.h>

#include <functional>

#include "CaptureReader.h"
#include "capture_test_util.h"
#include "../support/FifoFile.h"

using namespace frames_test;
using namespace capture_test;

TEST(CaptureReader, FilesOfEveryShape) {
    struct Case {
        const char* name;
        std::function<Bytes()> build;
        uint64_t limit;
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
             Bytes s;
             frames(s, 1, 4);
             s.erase(s.begin(), s.begin() + 100);
             return s;
         }, 0, {2, 3, 4}, 0},
        {"frames split across 4096-byte reads", [&] {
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
        const std::string path = dir.filePath("RadarData_x.dat").toStdString();
        const Bytes bytes = c.build();
        WriteFileBytes(path, bytes);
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
    ASSERT_TRUE(quenta_test::ReturnsWithoutBlocking(fifo, [&] { fromFifo = reader.Load(fifo, listener); }));
    EXPECT_FALSE(fromFifo.opened);
    EXPECT_EQ(fromFifo.openError, "not a regular file (a FIFO)");

    const std::string path = dir.filePath("s.dat").toStdString();
    Bytes s;
    for (int i = 0; i < 100; ++i) AppendReportFrame(s, 1, 1);
    WriteFileBytes(path, s);
    std::atomic<bool> stop{true};
    CCaptureFileReader stopped(&stop);
    const CaptureLoadResult result = stopped.Load(path, listener);
    EXPECT_TRUE(result.opened);
    EXPECT_EQ(result.reports, 0u);
    EXPECT_EQ(result.bytesRead, 0u);
}
