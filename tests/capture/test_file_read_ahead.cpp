#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include "FileReadAhead.h"
#include "capture_test_util.h"

using frames_test::Bytes;

namespace {

Bytes RandomBytes(size_t size) {
    std::mt19937 rng(static_cast<uint32_t>(size));
    Bytes bytes(size);
    for (uint8_t& b : bytes)
        b = static_cast<uint8_t>(rng());
    return bytes;
}

}  // namespace

TEST(FileReadAhead, BlocksInFileOrderMakeTheWholeFile) {
    struct Case {
        size_t fileSize, blockSize, blockCount;
    } const cases[] = {
        {0, 64, 2},
        {100, 64, 2},          // a short last block
        {64 * 2 * 50, 64, 2},  // the ring wraps fifty times, the file ends on a block
        {100000, 4096, 3},     // an odd ring
        {(1 << 20) + 17, 8 * 4096, 4},
    };
    QTemporaryDir dir;
    const std::string path = dir.filePath("blocks.dat").toStdString();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.fileSize << " bytes in blocks of " << c.blockSize << " x " << c.blockCount);
        const Bytes bytes = RandomBytes(c.fileSize);
        capture_test::WriteFileBytes(path, bytes);
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        {
            CFileReadAhead ahead(file, c.blockSize, c.blockCount);
            size_t at = 0;
            CFileReadAhead::Block previous;
            for (;;) {
                // The block handed out last must still hold its bytes: its buffer is not read into
                // before it is given back, however far ahead the thread is.
                if (previous.size > 0) {
                    ASSERT_EQ(std::memcmp(previous.data, bytes.data() + at - previous.size, previous.size), 0)
                        << at;
                }
                const CFileReadAhead::Block block = ahead.Next();
                if (block.size == 0) break;
                ASSERT_LE(at + block.size, bytes.size());
                if (at + block.size < bytes.size()) {
                    EXPECT_EQ(block.size, c.blockSize);
                }
                at += block.size;
                previous = block;
            }
            EXPECT_EQ(at, bytes.size());
            EXPECT_FALSE(ahead.ReadError());
            EXPECT_EQ(ahead.Next().size, 0u);  // and so on after the end
        }
        std::fclose(file);
    }
}

TEST(FileReadAhead, ACallerThatEndsEarlyEndsTheThread) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("long.dat").toStdString();
    const Bytes bytes = RandomBytes(4 << 20);
    capture_test::WriteFileBytes(path, bytes);
    for (int taken : {0, 1, 3}) {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        ASSERT_NE(file, nullptr);
        {
            // The thread fills the two buffers and waits for one to be given back.
            CFileReadAhead ahead(file, 4096, 2);
            for (int i = 0; i < taken; ++i) {
                const CFileReadAhead::Block block = ahead.Next();
                ASSERT_EQ(block.size, 4096u);
                EXPECT_EQ(std::memcmp(block.data, bytes.data() + 4096 * i, 4096), 0);
            }
        }  // must return
        std::fclose(file);
    }
}

TEST(FileReadAhead, AFailingReadEndsTheBlocks) {
    // Reading this process's memory file at offset 0 fails: nothing is mapped there.
    if (!std::filesystem::exists("/proc/self/mem")) GTEST_SKIP() << "no memory file for processes here";
    std::FILE* file = std::fopen("/proc/self/mem", "rb");
    ASSERT_NE(file, nullptr);
    {
        CFileReadAhead ahead(file, 4096, 2);
        EXPECT_EQ(ahead.Next().size, 0u);
        EXPECT_TRUE(ahead.ReadError());
    }
    std::fclose(file);
}
