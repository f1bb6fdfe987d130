/*
 * Exercises the shared helpers end to end: number parsing, the growable byte buffer, dated file
 * names, path handling, text formatting, the thread wrapper and debug output. Most cases are plain
 * input and output pairs, but three parts hold state that outlives a call. The program path
 * override and the debug callbacks are set through free functions, so the tests that use them also
 * undo them. The thread test has to raise its own stop flag before it asks the thread to stop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "Korvel_Common.h"

namespace {

// One parse per row. The type picks the grammar: 5 takes signed decimal, 6 takes hex after 0x or
// unsigned decimal, 10 takes a real number and 2 gives 0 or 1. The expected value is a double so
// that one table serves all four; 4294967295 still fits it exactly.
struct DigitalCase {
    const char* text;
    int type;
    bool ok;
    double expected;
};

TEST(DigtalStringToValue, ParsesEachTypeAsFarAsTheTextIsANumber) {
    const DigitalCase cases[] = {
        {"115200", 5, true, 115200},   {"-12", 5, true, -12},       {"12abc", 5, true, 12},
        {"abc", 5, false, 0},          {"", 5, false, 0},           {"  7", 5, true, 7},
        {"0x00ff00ff", 6, true, 0x00ff00ff}, {"0XFF", 6, true, 255}, {"4294967295", 6, true, 4294967295.0},
        {"0x", 6, false, 0},           {"-1", 6, false, 0},         {"10.5", 10, true, 10.5},
        {"3.25e1", 10, true, 32.5},    {"1.5x", 10, true, 1.5},     {"x1.5", 10, false, 0},
        {"1", 2, true, 1},             {"0", 2, true, 0},           {"5", 2, true, 1},
    };
    for (const DigitalCase& c : cases) {
        // Starts at a value no row expects, so the rows that fail also prove that a failed parse
        // stores 0 and doesn't leave the output alone.
        double value = -99;
        // A length of -1 stands for the whole terminated text.
        EXPECT_EQ(DigtalStringToValueA(c.text, -1, &value, c.type), c.ok) << c.text;
        EXPECT_DOUBLE_EQ(value, c.expected) << c.text << " type " << c.type;
    }
}

TEST(DigtalStringToValue, HonoursLengthAndConvertsToTheOutType) {
    uint8_t byteSize = 0;
    // Only the first character may be read: the full 8123 would not fit the one-byte output, while
    // "8" does.
    EXPECT_TRUE(DigtalStringToValueA("8123", 1, &byteSize, 5));
    EXPECT_EQ(byteSize, 8);
    uint32_t colour = 0;
    EXPECT_TRUE(DigtalStringToValueA("0xAABBGGRR", 4, &colour, 6));  // "0xAA"
    EXPECT_EQ(colour, 0xAAu);
    bool flag = false;
    EXPECT_TRUE(DigtalStringToValueA("1", 1, &flag, 2));
    EXPECT_TRUE(flag);
}

TEST(CBaseBuffer, AppendSetAndConsumeKeepBytesInOrder) {
    CBaseBuffer buffer;
    EXPECT_EQ(buffer.GetAvailSize(), 0u);
    ASSERT_TRUE(buffer.AppendBuffer("abc", 3));
    ASSERT_TRUE(buffer.AppendBuffer("defg", 4));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetBuffer()), buffer.GetAvailSize()), "abcdefg");
    // SetBuffer from a tail of its own contents: the scanners keep the unscanned rest this way.
    ASSERT_TRUE(buffer.SetBuffer(buffer.GetBuffer() + 4, 3));
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetBuffer()), buffer.GetAvailSize()), "efg");
    // Appending the buffer to itself while it grows must not read freed memory.
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(buffer.AppendBuffer(buffer.GetBuffer(), buffer.GetAvailSize()));
    // Each pass doubles the content, so five passes turn 3 bytes into 3 x 2^5 = 96.
    EXPECT_EQ(buffer.GetAvailSize(), 3u * 32);
    // Drops 93 bytes from the front, which leaves the last of the 32 copies.
    buffer.Consume(3u * 31);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.GetBuffer()), buffer.GetAvailSize()), "efg");
    // The count of valid bytes may not exceed the allocated size; the call refuses and reports it.
    EXPECT_FALSE(buffer.SetAvailSize(buffer.GetBufferSize() + 1));
    ASSERT_TRUE(buffer.SetBufferSize(100));
    EXPECT_TRUE(buffer.SetAvailSize(100));
    EXPECT_TRUE(buffer.SetBuffer(nullptr, 0));
    EXPECT_EQ(buffer.GetAvailSize(), 0u);
}

TEST(FileNames, ByDateAreUniqueWithinTheRun) {
    std::set<std::string> names;
    // The calls follow each other at once, so a coarse clock reading could repeat. The set drops
    // duplicates, and a final size of 5 shows that none occurred.
    for (int i = 0; i < 5; ++i) {
        CBaseStringW name;
        GetFileNameByDateW(name, ".dat", "RadarData_", "", 0, 1, 0);
        EXPECT_EQ(name.rfind("RadarData_", 0), 0u) << name;
        EXPECT_EQ(name.substr(name.size() - 4), ".dat");
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 5u);
}

TEST(Paths, JoinSplitAndRelate) {
    CBaseStringW out = "/home/user";
    // The output is also the first input, so the join must not clear it before reading it.
    CombinePathNameW(out, out, "Log");
    EXPECT_EQ(out, "/home/user/Log");
    // The slash already ending the folder must not be doubled.
    CombinePathNameW(out, "/a/", "b.xml");
    EXPECT_EQ(out, "/a/b.xml");
    EXPECT_EQ(GetFileShortNameW("/a/b/RadarParamConfig.xml"), "RadarParamConfig.xml");
    EXPECT_EQ(GetFileExtNameW("/a/b.c/APP1.bin"), ".bin");
    // The dot in the folder b.c doesn't count, because an extension is looked for in the last path
    // component alone.
    EXPECT_EQ(GetFileExtNameW("/a/b.c/README"), "");
    std::string name = "v1.0.3.bin";
    SetFileExtNameA(name, "");
    EXPECT_EQ(name, "v1.0.3");
    EXPECT_EQ(GetFileRelativePathA("/prog/CaptureData", "/prog"), "CaptureData");
    // A path outside the base folder comes back unchanged, as does an already absolute one in the
    // opposite call.
    EXPECT_EQ(GetFileRelativePathA("/elsewhere/x", "/prog"), "/elsewhere/x");
    EXPECT_EQ(GetFileAbsolutePathA("CaptureData", "/prog"), "/prog/CaptureData");
    EXPECT_EQ(GetFileAbsolutePathA("/abs/x", "/prog"), "/abs/x");
}

TEST(Paths, HomeOverrideAndFileFunctions) {
    const std::filesystem::path home = std::filesystem::temp_directory_path() / "quenta_common_test_home";
    // A run that stops at a failed ASSERT never reaches the removal at the end, so leftovers are
    // cleared first.
    std::filesystem::remove_all(home);
    SetProgramPathOverride(home.string());
    CBaseStringW program;
    ASSERT_TRUE(GetProgramPathW(0, program));
    EXPECT_EQ(program, home.string());
    CBaseStringW folder;
    CombinePathNameW(folder, program, "Firmware/deep/er");
    // Creates the missing parents as well, including Firmware, which the files below need.
    EXPECT_TRUE(RecursiveCreateDirectoryW(folder));
    // The temporary stream closes at the end of the statement, so the bytes are on disk before the
    // folder is listed or read.
    std::ofstream(home / "Firmware" / "b.bin") << "xyz";
    std::ofstream(home / "Firmware" / "a.BIN") << "1";
    std::ofstream(home / "Firmware" / "c.txt") << "1";
    CPtrListCtrl list;
    ASSERT_TRUE(GetLocalFolderFileListA((home / "Firmware").string(), 0, list, ".bin", 0, 0));
    // The filter ignores case, skips c.txt and the subfolder, and the names come back sorted,
    // although b.bin was written first.
    EXPECT_EQ(list, (CPtrListCtrl{"a.BIN", "b.bin"}));
    uint8_t* data = nullptr;
    // The call allocates the data, and the caller gives it back through ReleaseFileData.
    EXPECT_EQ(ReadFileDataW((home / "Firmware" / "b.bin").string(), &data), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(data), 3), "xyz");
    ReleaseFileData(data);
    EXPECT_EQ(ReadFileDataW((home / "missing").string(), &data), 0u);
    // The pointer still held the released block before this call, so a failed read has to reset
    // it.
    EXPECT_EQ(data, nullptr);
    EXPECT_TRUE(IsFileExistW((home / "Firmware" / "b.bin").string()));
    EXPECT_FALSE(IsFileExistW((home / "Firmware").string()));
    SetProgramPathOverride("");
    std::filesystem::remove_all(home);
}

TEST(Text, SizesDisplayFormatsAndSplitting) {
    CBaseStringW size;
    FormatFileSizeW(512, size);
    EXPECT_EQ(size, "512 B");
    // Units step by 1024: 3553200 / 1048576 is 3.3886, shown as 3.39.
    FormatFileSizeW(3553200, size);  // 7 frames/s x 141 bytes x 3600 s
    EXPECT_EQ(size, "3.39 MB");
    EXPECT_EQ(GetDoubleSuitableDisplayFormatW(10.5, 2), "10.5");
    EXPECT_EQ(GetDoubleSuitableDisplayFormatW(30.0, 2), "30");
    // Rounding comes before trailing zeros are cut: 29.999 becomes 30.00, then 30.
    EXPECT_EQ(GetDoubleSuitableDisplayFormatW(29.999, 2), "30");
    EXPECT_EQ(GetDoubleSuitableDisplayFormatW(0.074, 2), "0.07");
    // Rounds to negative zero, which must be shown without its sign.
    EXPECT_EQ(GetDoubleSuitableDisplayFormatW(-0.001, 2), "0");
    EXPECT_EQ(DevideStringByCharListA("a;b;;c", ";", true), (CPtrArrayCtrl{"a", "b", "c"}));
    // With false the empty pieces stay, so two trailing separators give two empty entries.
    EXPECT_EQ(DevideStringByCharListA("a;;", ";", false), (CPtrArrayCtrl{"a", "", ""}));
    std::string version = "v1.0.2";
    RemoveCharList(version, "v");
    EXPECT_EQ(version, "1.0.2");
    EXPECT_EQ(ParseSerialPortNumber("COM12 /dev/ttyUSB0 CP2102"), 12);
    // No digits after the prefix gives 0.
    EXPECT_EQ(ParseSerialPortNumber("COM"), 0);
}

struct CountingBody : IThreadFuncInterface {
    // Atomic because the test thread writes it while the body's thread polls it.
    std::atomic<bool> stop{false};
    std::atomic<uint64_t> seen{0};
    void ThreadFunc(uint64_t value) override {
        seen = value;
        while (!stop)
            HQ_Sleep(1);
    }
};

TEST(CBaseThread, StopWaitsForTheBody) {
    // Declared before the thread object, so it is destroyed after it.
    CountingBody body;
    CBaseThread thread;
    EXPECT_TRUE(thread.IsThreadExit());
    ASSERT_TRUE(thread.StartThread("ReadData", &body, 42, 0, 0x400000, 0));
    EXPECT_FALSE(thread.StartThread("ReadData", &body, 1));  // one body at a time
    // Bounds the wait, so a thread that never starts fails the test and doesn't hang it.
    const uint64_t deadline = MS_GetTime() + 5000;
    while (body.seen != 42 && MS_GetTime() < deadline)
        HQ_Sleep(1);
    EXPECT_EQ(body.seen, 42u);
    // The body returns only once this is set, so it must come before StopThread waits for it.
    body.stop = true;
    thread.StopThread();
    EXPECT_TRUE(thread.IsThreadExit());
}

// The context is the string to fill. The text is appended by its count, so no terminator is
// needed.
void Collect(void* context, int, const char* text, size_t count) {
    static_cast<std::string*>(context)->append(text, count);
}

TEST(DebugOutput, CallbacksReceiveEachLine) {
    std::string collected;
    ASSERT_TRUE(DbgOutputAddCallback(&Collect, &collected));
    // With type 0 the line arrives as the formatted text alone, which allows an exact comparison.
    DbgOutputSetTimeType(0);
    DbgOutputA(2, "%s, result: Success\r\n", "ReadSetting_RadarOperatorConfig");
    EXPECT_EQ(collected, "ReadSetting_RadarOperatorConfig, result: Success\r\n");
    // Function and context together name the registration. It must go before the local string
    // does, and a second removal finds nothing and returns false.
    EXPECT_TRUE(DbgOutputDelCallback(&Collect, &collected));
    DbgOutputA(2, "gone\r\n");
    EXPECT_EQ(collected.find("gone"), std::string::npos);
    EXPECT_FALSE(DbgOutputDelCallback(&Collect, &collected));
}

}  // namespace
