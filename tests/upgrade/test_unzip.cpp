/*
 * Checks what CUnzipper writes for good packages and that refused ones leave the disk as it was.
 * Each test writes its archives with the shared zip helpers into a temporary folder of its own,
 * unpacks them there and compares file contents or the listing of the tree. Unsafe packages run
 * through one parameterised test that puts a bad entry behind a good one. The last test damages a
 * good archive at random over many rounds.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <random>

#include "Korvel_Common.h"
#include "common_unzip.h"
#include "upgrade_test_support.h"

namespace fs = std::filesystem;
using namespace testsupport;

namespace {

class UnzipTest : public ::testing::Test {
protected:
    std::string Path(const std::string& name) const { return m_dir.filePath(QString::fromStdString(name)).toStdString(); }
    // Everything under the temporary folder, as relative paths.
    std::set<std::string> Listing() const {
        // A set sorts the names, so comparisons do not depend on the order in which the file
        // system yields them.
        std::set<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_dir.path().toStdString()))
            names.insert(fs::relative(entry.path(), m_dir.path().toStdString()).string());
        return names;
    }
    QTemporaryDir m_dir;
};

TEST_F(UnzipTest, UnpacksNestedEntriesAndReplacesTheOldFolder) {
    ASSERT_TRUE(WriteZip(Path("p.zip"), {{"APP0.bin", Bytes("zero")}, {"sub/", {}}, {"sub/APP1.bin", Bytes("one")}}));
    fs::create_directories(Path("out"));
    WriteAll(Path("out/stale.bin"), Bytes("old"));

    CUnzipper unzipper;
    // The target ends in a slash here and has none in the other tests, so both spellings are
    // covered.
    ASSERT_TRUE(unzipper.Unzip(Path("p.zip"), Path("out") + "/", true)) << unzipper.LastError();
    EXPECT_EQ(ReadAll(Path("out/APP0.bin")), Bytes("zero"));
    EXPECT_EQ(ReadAll(Path("out/sub/APP1.bin")), Bytes("one"));
    // The full listing shows that stale.bin is gone and that no temporary file is left beside the
    // result.
    EXPECT_EQ(Listing(), (std::set<std::string>{"p.zip", "out", "out/APP0.bin", "out/sub", "out/sub/APP1.bin"}));
}

TEST_F(UnzipTest, WithoutOverwriteAFolderWithContentIsKept) {
    ASSERT_TRUE(WriteZip(Path("p.zip"), {{"APP0.bin", Bytes("new")}}));
    fs::create_directories(Path("out"));
    WriteAll(Path("out/APP0.bin"), Bytes("old"));
    CUnzipper unzipper;
    EXPECT_FALSE(unzipper.Unzip(Path("p.zip"), Path("out"), false));
    EXPECT_EQ(ReadAll(Path("out/APP0.bin")), Bytes("old"));
}

struct BadPackage {
    const char* label;
    std::vector<ZipEntry> entries;
    std::pair<std::string, std::string> patch;  // bytes replaced in the archive after writing
};

// GoogleTest finds this by argument type and prints the label instead of the raw bytes of the
// parameter.
void PrintTo(const BadPackage& bad, std::ostream* out) { *out << bad.label; }

class UnsafePackageTest : public UnzipTest, public ::testing::WithParamInterface<BadPackage> {};

// Each package is refused as a whole: the old folder stays as it was and nothing appears
// anywhere else, not even the good entries listed before the bad one.
TEST_P(UnsafePackageTest, IsRefusedAndWritesNothing) {
    const BadPackage& bad = GetParam();
    std::vector<ZipEntry> entries{{"APP0.bin", Bytes("good first entry")}};
    entries.insert(entries.end(), bad.entries.begin(), bad.entries.end());
    ASSERT_TRUE(WriteZip(Path("p.zip"), entries));
    if (!bad.patch.first.empty()) {
        // A count of zero would mean the bytes were not found and the package under test was still
        // a good one.
        ASSERT_GT(PatchFile(Path("p.zip"), bad.patch.first, bad.patch.second), 0);
    }
    // With the target two levels down, ../x and a/../../x would both land at deep/x, still inside
    // the tree that Listing sees.
    fs::create_directories(Path("deep/out"));
    WriteAll(Path("deep/out/keep.bin"), Bytes("kept"));
    const auto before = Listing();

    CUnzipper unzipper(CUnzipper::Limits{1000, 16});
    EXPECT_FALSE(unzipper.Unzip(Path("p.zip"), Path("deep/out"), true));
    EXPECT_FALSE(unzipper.LastError().empty());
    EXPECT_EQ(Listing(), before);
    EXPECT_FALSE(fs::exists(Path("x")));
    EXPECT_EQ(ReadAll(Path("deep/out/keep.bin")), Bytes("kept"));
}

const std::vector<uint8_t> kStoredData = Bytes("stored data that gets damaged");

// The NUL case patches its name in afterwards because a C string would end there; both spellings
// are five bytes long. The duplicate is patched too, since libzip refuses to add a name twice. The
// byte cap is 1000, so the entry of 1001 bytes is over it alone. Turning g into G in stored data
// keeps every length the same, so only the checksum can give it away.
INSTANTIATE_TEST_SUITE_P(
    Packages, UnsafePackageTest,
    ::testing::Values(BadPackage{"ParentStep", {{"../x", Bytes("escape")}}, {}},
                      BadPackage{"ParentStepInside", {{"a/../../x", Bytes("escape")}}, {}},
                      BadPackage{"Absolute", {{"/tmp/x", Bytes("escape")}}, {}},
                      BadPackage{"Backslash", {{"..\\x", Bytes("escape")}}, {}},
                      BadPackage{"DriveColon", {{"C:x", Bytes("escape")}}, {}},
                      BadPackage{"Nul", {{"xNULx.bin", Bytes("nul")}}, {"xNULx", std::string("x\0ULx", 5)}},
                      BadPackage{"Symlink", {{"link", Bytes("/etc/passwd"), true}}, {}},
                      BadPackage{"Duplicate", {{"APP1.bin", Bytes("one")}}, {"APP1.bin", "APP0.bin"}},
                      BadPackage{"DuplicateByCase", {{"app0.BIN", Bytes("two")}}, {}},
                      BadPackage{"OverTheByteCap", {{"big.bin", std::vector<uint8_t>(1001, 7)}}, {}},
                      BadPackage{"FlippedDataByte", {{"APP1.bin", kStoredData, false, true}},
                                 {"that gets", "that Gets"}}),
    [](const auto& info) { return std::string(info.param.label); });

TEST_F(UnzipTest, TooManyEntriesAndNonZipFilesAreRefused) {
    std::vector<ZipEntry> many;
    // Five entries exceed the limit of 4, while their five bytes in all stay far below the cap of
    // 1000.
    for (int i = 0; i < 5; ++i)
        many.push_back({"f" + std::to_string(i), Bytes("x")});
    ASSERT_TRUE(WriteZip(Path("many.zip"), many));
    WriteAll(Path("text.zip"), Bytes("not a zip archive at all"));
    CUnzipper unzipper(CUnzipper::Limits{1000, 4});
    EXPECT_FALSE(unzipper.Unzip(Path("many.zip"), Path("out"), true));
    EXPECT_FALSE(unzipper.Unzip(Path("text.zip"), Path("out"), true));
    EXPECT_FALSE(unzipper.Unzip(Path("missing.zip"), Path("out"), true));
    EXPECT_FALSE(fs::exists(Path("out")));
}

// Damaged anywhere (headers, directory, data), a package either unpacks to exactly its entries
// or fails whole; it never crashes the unpacker or leaves anything behind.
TEST_F(UnzipTest, RandomDamageNeverYieldsWrongContent) {
    const std::vector<uint8_t> app0 = Bytes(std::string(300, 'a') + "zero"), app1 = Bytes("one");
    ASSERT_TRUE(WriteZip(Path("good.zip"), {{"APP0.bin", app0}, {"dir/APP1.bin", app1, false, true}}));
    const std::vector<uint8_t> good = ReadAll(Path("good.zip"));
    std::mt19937 random(11);
    int unpacked = 0;
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> damaged = good;
        const int flips = 1 + int(random() % 3);
        // The mask runs from 1 to 255 and is never 0, so each XOR changes the byte it hits.
        for (int i = 0; i < flips; ++i)
            damaged[random() % damaged.size()] ^= uint8_t(1 + random() % 255);
        // Rounds 0, 10, 20 and so on also cut the archive short, possibly to nothing.
        if (round % 10 == 0)
            damaged.resize(random() % damaged.size());
        WriteAll(Path("bad.zip"), damaged);
        // Output of an earlier round would otherwise be taken for this one's.
        fs::remove_all(Path("out"));
        CUnzipper unzipper;
        if (unzipper.Unzip(Path("bad.zip"), Path("out"), true)) {
            ++unpacked;
            for (const auto& entry : fs::recursive_directory_iterator(Path("out"))) {
                const std::string name = fs::relative(entry.path(), Path("out")).string();
                EXPECT_TRUE(name == "APP0.bin" || name == "dir" || name == "dir/APP1.bin") << name;
            }
            if (fs::exists(Path("out/APP0.bin"))) {
                EXPECT_EQ(ReadAll(Path("out/APP0.bin")), app0);
            }
            if (fs::exists(Path("out/dir/APP1.bin"))) {
                EXPECT_EQ(ReadAll(Path("out/dir/APP1.bin")), app1);
            }
        } else {
            EXPECT_FALSE(fs::exists(Path("out")));
        }
        for (const std::string& name : Listing())
            EXPECT_TRUE(name == "good.zip" || name == "bad.zip" || name.rfind("out", 0) == 0) << name;
    }
    // At least one round must be refused, which shows that the damage has an effect.
    EXPECT_LT(unpacked, 300);
}

}  // namespace
