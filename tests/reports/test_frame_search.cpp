#include <gtest/gtest.h>

#include <random>

#include "FrameSearch.h"
#include "LittleEndian.h"
#include "RadarReport.h"

namespace {
size_t NaiveFind(const uint8_t* data, size_t from, size_t limit) {
    for (size_t q = from; q < limit; ++q)
        if (LoadLe32(data + q) == kReportHeaderWord) return q;
    return limit;
}
}  // namespace

// Buffers that stress each path: sparse tags, runs of the first tag byte, partial tags, tags at
// the very edges of the range.
TEST(FrameSearch, BothSearchesMatchTheNaiveOneEverywhere) {
    std::mt19937 rng(3);
    const uint8_t alphabet[] = {0xF4, 0xF3, 0xF2, 0xF1, 0x00, 0xF4};
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> data(40 + rng() % 100);
        for (auto& b : data) b = (round % 3 == 0) ? uint8_t(rng()) : alphabet[rng() % 6];
        if (round % 2 == 0) {
            const size_t at = rng() % (data.size() - 3);
            data[at] = 0xF4, data[at + 1] = 0xF3, data[at + 2] = 0xF2, data[at + 3] = 0xF1;
        }
        for (size_t from = 0; from + 3 < data.size(); from += 1 + rng() % 5) {
            for (size_t limit = from; limit + 3 <= data.size(); limit += 1 + rng() % 7) {
                const size_t expected = NaiveFind(data.data(), from, limit);
                ASSERT_EQ(FindFrameHeader(data.data(), from, limit), expected) << round << " " << from << " " << limit;
                ASSERT_EQ(FindFrameHeaderPortable(data.data(), from, limit), expected) << round;
            }
        }
    }
}

TEST(FrameSearch, NeverReadsPastLimitPlusThree) {
    // The buffer ends exactly at limit + 3: a tag starting at limit must not be seen, and the
    // sanitizers catch any read beyond the end.
    for (size_t size = 3; size < 64; ++size) {
        std::vector<uint8_t> data(size, 0xF4);
        const size_t limit = size - 3;
        EXPECT_EQ(FindFrameHeader(data.data(), 0, limit), limit);
        EXPECT_EQ(FindFrameHeaderPortable(data.data(), 0, limit), limit);
    }
}
