// The little-endian reader and writer: known bytes, and every way of running past the end.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "FrameTags.h"
#include "LittleEndian.h"

using Bytes = std::vector<uint8_t>;

TEST(LeReader, ReadsFieldsInOrderFromTheirLowByte) {
    // The 13 bytes hold fields of 1, 2, 4, 4 and 2 bytes, each with its low byte first.
    const Bytes bytes = {0x7F, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xAA, 0xBB};
    LeReader fields(bytes);
    EXPECT_EQ(fields.U8(), 0x7F);
    EXPECT_EQ(fields.U16(), 0x1234);
    EXPECT_EQ(fields.U32(), 0x12345678u);
    // FE FF FF FF is 0xFFFFFFFE, which is -2 as a signed value.
    EXPECT_EQ(fields.I32(), -2);
    const uint8_t* rest = fields.Bytes(2);
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(rest[1], 0xBB);
    EXPECT_TRUE(fields.Ok());
    EXPECT_EQ(fields.Remaining(), 0u);
    // Reads at a fixed offset don't depend on the cursor, so this works with nothing remaining.
    EXPECT_EQ(fields.U32At(3), 0x12345678u);
    // Spans the two 32-bit fields: the one at offset 3 becomes the low half, the one at offset 7
    // the high half.
    EXPECT_EQ(LeReader(bytes).U64At(3), 0xFFFFFFFE12345678ull);
    // The tags read as the words the scanners compare with.
    EXPECT_EQ(LeReader(kReportHeader, 4).U32(), 0xF1F2F3F4u);
    EXPECT_EQ(LeReader(kReportTailer, 4).U32(), 0xF5F6F7F8u);
}

TEST(LeReader, APastTheEndReadGivesZeroAndEveryLaterOneFails) {
    struct Case {
        const char* what;
        size_t size;
        // The lambdas capture nothing, so they convert to a plain function pointer.
        uint32_t (*read)(LeReader&);
    } const cases[] = {
        {"16 bits from one byte", 1, [](LeReader& r) { return uint32_t(r.U16()); }},
        {"32 bits from three bytes", 3, [](LeReader& r) { return r.U32(); }},
        {"anything from nothing", 0, [](LeReader& r) { return uint32_t(r.U8()); }},
        {"after a skip past the end", 4, [](LeReader& r) { r.Skip(5); return uint32_t(r.U8()); }},
        {"at the last byte", 4, [](LeReader& r) { return uint32_t(r.U16At(3)); }},
        {"at an offset that wraps", 4, [](LeReader& r) { return r.U32At(std::numeric_limits<size_t>::max() - 1); }},
        {"bytes beyond the end", 4, [](LeReader& r) { return uint32_t(r.Bytes(5) != nullptr); }},
    };
    // The wrapping offset needs care: the maximum minus 1, plus 4, overflows to 2, which would
    // pass a simple "offset + 4 <= size" check.
    const Bytes bytes = {0x11, 0x22, 0x33, 0x44};
    for (const Case& c : cases) {
        // The reader is told of fewer bytes than exist in some rows, so an overrun would show up
        // as real data: 16 bits from one byte would give 0x2211, not 0.
        LeReader fields(bytes.data(), c.size);
        EXPECT_EQ(c.read(fields), 0u) << c.what;
        EXPECT_FALSE(fields.Ok()) << c.what;
        // A failed read leaves the cursor where it was.
        EXPECT_EQ(fields.Position(), 0u) << c.what;
        EXPECT_EQ(fields.U8(), 0) << c.what << ": a read that would fit fails after the first failure";
    }
    // A null pointer makes the size 0 whatever length is given, so reads fail before touching
    // memory.
    LeReader none(nullptr, 10);
    EXPECT_EQ(none.Size(), 0u);
    EXPECT_EQ(none.U8(), 0);
    EXPECT_FALSE(none.Ok());
}

TEST(LeReader, ArraysAreReadWholeOrNotAtAll) {
    Bytes bytes;
    LeWriter out(bytes);
    for (int32_t v : {1, -1, 1 << 20}) out.I32(v);
    int32_t values[3] = {};
    LeReader fields(bytes);
    ASSERT_TRUE(fields.I32Array(values, 3));
    EXPECT_EQ(values[1], -1);
    EXPECT_EQ(values[2], 1 << 20);

    // Four values need 16 bytes and only 12 exist. A partial copy would replace the first 7 with
    // 1.
    int32_t untouched[4] = {7, 7, 7, 7};
    LeReader shorter(bytes);
    EXPECT_FALSE(shorter.I32Array(untouched, 4));
    EXPECT_EQ(untouched[0], 7);
    EXPECT_FALSE(shorter.Ok());
}

TEST(LeWriter, FillsAFixedBufferAndWritesNothingBeyondIt) {
    std::array<uint8_t, 7> buffer{};
    // A filler that none of the writes produce shows which bytes stayed untouched.
    buffer.fill(0xEE);
    LeWriter out(buffer);
    out.U16(0x0102);
    out.U32(0x03040506);
    EXPECT_TRUE(out.Ok());
    out.U16(0x0708);  // one byte too many: nothing of it is written
    EXPECT_FALSE(out.Ok());
    out.U8(0x09);     // would fit, but the writer has failed
    EXPECT_EQ(buffer, (std::array<uint8_t, 7>{0x02, 0x01, 0x06, 0x05, 0x04, 0x03, 0xEE}));
    // The 2-byte and 4-byte writes count; the refused ones don't move the position.
    EXPECT_EQ(out.Position(), 6u);

    LeWriter none(nullptr, 4);
    none.U8(1);
    EXPECT_FALSE(none.Ok());
}

TEST(LeWriter, AppendsToAVectorAndReadsBackTheSame) {
    // The byte already present must survive, since the writer appends to a vector and doesn't
    // overwrite it.
    Bytes bytes = {0xAA};
    LeWriter out(bytes);
    out.Bytes(kCommandHeader);
    out.U16(0x0004);
    out.I32(-3);
    out.Fill(0xFF, 2);
    // Null with a count of zero is a valid empty write and must not put the writer into its failed
    // state.
    out.Bytes(nullptr, 0);
    EXPECT_TRUE(out.Ok());
    EXPECT_EQ(bytes, (Bytes{0xAA, 0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xFD, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    LeReader back(bytes);
    // Steps over the initial byte and the four header bytes.
    back.Skip(5);
    EXPECT_EQ(back.U16(), 4);
    EXPECT_EQ(back.I32(), -3);
    EXPECT_TRUE(back.Ok());
}
