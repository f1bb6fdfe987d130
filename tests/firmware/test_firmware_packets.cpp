/*
 * Checks the byte layouts sent to the bootloader and the reading of its acknowledgements, with no
 * sensor involved. One buffer is filled, compared byte for byte and then filled again for the next
 * packet.
 */
#include <gtest/gtest.h>

#include "FirmwareImage.h"

namespace {

std::vector<uint8_t> Bytes(const CBaseBuffer& buffer) {
    return {buffer.GetBuffer(), buffer.GetBuffer() + buffer.GetAvailSize()};
}

// Fill bytes bring the length up to a multiple of 4 and count 255 each: "abc" gives 97 + 98 + 99 +
// 255 = 549 = 0x225.
TEST(FirmwareImageTest, ChecksumCountsFillBytesAs255) {
    const uint8_t abc[] = {'a', 'b', 'c'};
    EXPECT_EQ(ImageFillCount(3), 1u);
    EXPECT_EQ(ImageChecksum(abc, 3), 0x225u);
    const uint8_t four[] = {1, 2, 3, 250};
    EXPECT_EQ(ImageFillCount(4), 0u);
    EXPECT_EQ(ImageChecksum(four, 4), 256u);
    EXPECT_EQ(ImageFillCount(1001), 3u);
    // With its 2 fill bytes the sum is 16843012 * 255 = 4294968060, which wraps in 32 bits to 764.
    const std::vector<uint8_t> big(0x1010102, 0xFF);  // the sum passes 2^32
    EXPECT_EQ(ImageChecksum(big.data(), uint32_t(big.size())), uint32_t(uint64_t(0xFF) * (big.size() + 2)));
}

TEST(FirmwareImageTest, PayloadsAreLittleEndianWithFillAtTheEnd) {
    CBaseBuffer buffer;
    // Partition 1 goes out as the mask 1 << 1 = 2.
    BuildImageInfo(buffer, 1, 0x01020304, 0xA0B0C0D0);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{2, 0, 0, 0, 4, 3, 2, 1, 0xD0, 0xC0, 0xB0, 0xA0}));
    BuildImageInfo(buffer, 0, 3, 0x225);
    EXPECT_EQ(Bytes(buffer)[0], 1);

    const uint8_t abc[] = {'a', 'b', 'c'};
    // Serial number and checksum take 4 bytes each, so 3 data bytes and 1 fill byte make 12.
    EXPECT_EQ(BuildImageDataPacket(buffer, 0x0102, abc, 3, 1), 12u);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{2, 1, 0, 0, 0x25, 0x02, 0, 0, 'a', 'b', 'c', 0xFF}));
    // The same buffer serves the next, shorter packet.
    EXPECT_EQ(BuildImageDataPacket(buffer, 1, abc, 2, 0), 10u);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{1, 0, 0, 0, 0xC3, 0, 0, 0, 'a', 'b'}));
}

TEST(FirmwareImageTest, AckCheckerNeedsExactlySixBytes) {
    const uint8_t ack[] = {0x05, 0x00, 0x78, 0x56, 0x34, 0x12, 0x99};
    // Bytes 0 and 1 are the result, 2 to 5 the value. At the other lengths the result is 0xA005
    // and the caller's value stays 0xEEEE.
    struct Case {
        uint32_t length;
        uint16_t result;
        uint32_t value;
    } cases[] = {{6, 5, 0x12345678}, {5, 0xA005, 0xEEEE}, {7, 0xA005, 0xEEEE}, {0, 0xA005, 0xEEEE}};
    for (const Case& c : cases) {
        uint32_t value = 0xEEEE;
        EXPECT_EQ(CheckAckValue(eRADAR_PROTOCOL_VERSION_2, ack, c.length, reinterpret_cast<uint64_t>(&value)), c.result)
            << c.length;
        EXPECT_EQ(value, c.value) << c.length;
    }
}

TEST(FirmwareImageTest, RunningModeNames) {
    EXPECT_EQ(RunningModeName(1), "BootLoader");
    EXPECT_EQ(RunningModeName(2), "App0");
    EXPECT_EQ(RunningModeName(4), "App1");
    EXPECT_EQ(RunningModeName(3), "Unknown");
    EXPECT_EQ(RunningModeName(0), "Unknown");
}

}  // namespace
