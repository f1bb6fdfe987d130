/*
 * Sends numbered report frames through the capture writer and the recorder into temporary folders,
 * then compares the files with the stream that went in, as raw bytes and as decoded reports. Each
 * frame's number is its range, so a list of ranges shows which frames got through and in what
 * order. The writer tests cover plain bytes, a missing folder and a disk that fills up. The
 * recorder tests feed blocks, let slices roll over into new files and set what the listener saw
 * against what the files hold.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "CaptureFile.h"
#include "CaptureReader.h"
#include "CaptureRecorder.h"
#include "capture_test_util.h"
#include "file_size_limit.h"

using namespace frames_test;
using namespace capture_test;

namespace {
// Report i carries first + i as its range, so Frames(1, 3) gives ranges 1, 2 and 3. Each frame
// takes kReportFrameSize bytes, which lets the tests cut the stream at known places.
Bytes Frames(uint16_t first, int count) {
    Bytes s;
    for (int i = 0; i < count; ++i) AppendReportFrame(s, 1, static_cast<uint16_t>(first + i));
    return s;
}

std::vector<uint16_t> LoadRanges(const std::string& path) {
    CCaptureFileReader reader;
    CRecordingListener listener;
    reader.Load(path, listener);
    return listener.Ranges();
}
}  // namespace

TEST(CaptureWriter, WritesBlocksAsTheyAreAndFailsSoftly) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("a.dat").toStdString();
    CCaptureFileWriter writer;
    ASSERT_TRUE(writer.Open(path));
    // The zero byte and the CR LF pair would suffer if the block were handled as a string or
    // written through a text mode that translates line ends.
    const Bytes block = {0xF4, 0x00, 0xFF, 0x0D, 0x0A};
    EXPECT_TRUE(writer.Write(block.data(), block.size()));
    EXPECT_TRUE(writer.Write(block.data(), 2));
    writer.Close();
    EXPECT_EQ(ReadFileBytes(path), (Bytes{0xF4, 0x00, 0xFF, 0x0D, 0x0A, 0xF4, 0x00}));
    EXPECT_EQ(writer.BytesWritten(), 7u);

    // Open does not create the missing folder. The writer then refuses data and reports the
    // failure through its return values and Failed().
    EXPECT_FALSE(writer.Open(dir.filePath("missing/a.dat").toStdString()));
    EXPECT_FALSE(writer.Write(block.data(), block.size()));
    EXPECT_TRUE(writer.Failed());

    // A full disk.
    ASSERT_TRUE(writer.Open("/dev/full"));
    // The device opens like a file but refuses data. The first refused write also closes the
    // writer, so the next one fails for want of a file.
    EXPECT_FALSE(writer.Write(block.data(), block.size()));
    EXPECT_FALSE(writer.IsOpen());
    EXPECT_FALSE(writer.Write(block.data(), block.size()));
}

TEST(CaptureWriter, WhatWasWrittenBeforeAFailureStaysReadable) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("b.dat").toStdString();
    const Bytes stream = Frames(1, 30);  // 4230 bytes
    CCaptureFileWriter writer;
    ASSERT_TRUE(writer.Open(path));

    bool allWritten = true;
    {
        const CScopedFileSizeLimit limit(3000);
        ASSERT_TRUE(limit.Active());
        // The writes at 0, 1000 and 2000 fill the limit exactly; those at 3000 and 4000 fail.
        // Write stands left of && so that it is still called after a failure.
        for (size_t at = 0; at < stream.size(); at += 1000)
            allWritten = writer.Write(stream.data() + at, std::min<size_t>(1000, stream.size() - at)) && allWritten;
    }

    EXPECT_FALSE(allWritten);
    EXPECT_EQ(writer.BytesWritten(), 3000u);
    const Bytes onDisk = ReadFileBytes(path);
    EXPECT_EQ(onDisk, Bytes(stream.begin(), stream.begin() + 3000));
    // 3000 / 141 gives 21 whole frames (2961 bytes); the 39 bytes left of frame 22 yield no
    // report.
    EXPECT_EQ(LoadRanges(path).size(), 3000u / kReportFrameSize);
}

TEST(CaptureRecorder, SlicesAfterFReportsUnderFreshNames) {
    QTemporaryDir dir;
    const std::string folder = dir.filePath("deep/SaveData").toStdString();
    CRecordingListener listener;
    CCaptureRecorder recorder(listener);
    ASSERT_TRUE(recorder.Start(folder, 3));
    const Bytes stream = Frames(1, 10);
    for (size_t at = 0; at < stream.size(); at += kReportFrameSize) {
        recorder.OnBlock(stream.data() + at, kReportFrameSize);
        // A full slice opens no file until more data comes.
        if (at == 8 * kReportFrameSize) {
            // Frame 9 has just completed the third slice of 3; the fourth file appears with frame
            // 10.
            EXPECT_EQ(recorder.Files().size(), 3u);
        }
    }
    recorder.Stop();

    ASSERT_EQ(recorder.Files().size(), 4u);
    // A set drops duplicates, so a size of 4 means four different names, even for slices that
    // follow each other within moments.
    EXPECT_EQ(std::set<std::string>(recorder.Files().begin(), recorder.Files().end()).size(), 4u);
    Bytes joined;
    for (const std::string& file : recorder.Files()) {
        const std::string name = std::filesystem::path(file).filename().string();
        EXPECT_EQ(name.rfind("RadarData_", 0), 0u) << name;
        EXPECT_EQ(std::filesystem::path(file).extension(), ".dat");
        EXPECT_EQ(std::filesystem::path(file).parent_path(), std::filesystem::path(folder));
        const Bytes part = ReadFileBytes(file);
        joined.insert(joined.end(), part.begin(), part.end());
    }
    EXPECT_EQ(joined, stream);
    EXPECT_EQ(LoadRanges(recorder.Files()[0]), (std::vector<uint16_t>{1, 2, 3}));
    EXPECT_EQ(LoadRanges(recorder.Files()[3]), (std::vector<uint16_t>{10}));
    EXPECT_EQ(listener.seen.size(), 10u);
}

TEST(CaptureRecorder, TheBlockThatCompletesASliceIsWrittenWholeAndItsRestCountsNowhere) {
    QTemporaryDir dir;
    CRecordingListener listener;
    CCaptureRecorder recorder(listener);
    ASSERT_TRUE(recorder.Start(dir.path().toStdString(), 2));
    const Bytes stream = Frames(1, 7);
    // Block 1: frames 1, 2 and half of 3. Block 2: the rest of 3, frames 4, 5 and 6 whole.
    const size_t cut1 = 2 * kReportFrameSize + 70;
    // With frames of 141 bytes the cuts lie at 352 and 846, so the last block is frame 7 alone.
    const size_t cut2 = 6 * kReportFrameSize;
    recorder.OnBlock(stream.data(), cut1);
    recorder.OnBlock(stream.data() + cut1, cut2 - cut1);
    recorder.OnBlock(stream.data() + cut2, stream.size() - cut2);
    recorder.Stop();

    ASSERT_EQ(recorder.Files().size(), 3u);
    EXPECT_EQ(ReadFileBytes(recorder.Files()[0]), Bytes(stream.begin(), stream.begin() + cut1));
    EXPECT_EQ(LoadRanges(recorder.Files()[0]), (std::vector<uint16_t>{1, 2}));
    // Frame 3 is split over two files, frame 6 arrived after the slice was full: neither counts.
    EXPECT_EQ(LoadRanges(recorder.Files()[1]), (std::vector<uint16_t>{4, 5, 6}));
    EXPECT_EQ(LoadRanges(recorder.Files()[2]), (std::vector<uint16_t>{7}));
    EXPECT_EQ(listener.Ranges(), (std::vector<uint16_t>{1, 2, 4, 5, 7}));
}

TEST(CaptureRecorder, WithoutSlicingAndWithoutAFileTheScanGoesOn) {
    QTemporaryDir dir;
    CRecordingListener listener;
    CCaptureRecorder recorder(listener);
    ASSERT_TRUE(recorder.Start(dir.path().toStdString(), 0));
    const Bytes stream = Frames(1, 50);
    recorder.OnBlock(stream.data(), stream.size());
    recorder.Stop();
    EXPECT_EQ(recorder.Files().size(), 1u);
    EXPECT_EQ(ReadFileBytes(recorder.Files()[0]), stream);

    // A folder that cannot be made: nothing is written, reports still arrive.
    CRecordingListener unsaved;
    CCaptureRecorder noFile(unsaved);
    // /proc accepts no new folders, whatever rights the user has.
    EXPECT_FALSE(noFile.Start("/proc/no/such/folder", 0));
    noFile.OnBlock(stream.data(), stream.size());
    EXPECT_EQ(unsaved.seen.size(), 50u);
}
