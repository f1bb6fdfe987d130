/*
 * Checks the order and the validity flag that Korvel_Upgrade_CompareVersion gives for pairs of
 * version texts, by running a table of cases forwards, swapped and without the flag pointer.
 */
#include <gtest/gtest.h>

#include "Korvel_Upgrade.h"

namespace {

struct Case {
    const char* a;
    const char* b;
    int sign;        // of the result
    int wellFormed;  // value of the out after the call, which starts at -1
};

TEST(CompareVersionTest, OrdersDottedNumbersAndFlagsWellFormedPairs) {
    // The twenty-digit parts do not fit in 64 bits, so they cannot be compared as plain integers.
    // A malformed text compares as equal and leaves the flag at -1, while an empty one ranks below
    // a valid version.
    const Case cases[] = {
        {"v1.0.3", "v1.0.2", 1, 1},  {"1.0.2", "v1.0.3", -1, 1},   {"v1.0.10", "1.0.9", 1, 1},
        {"1.0", "1.0.0", 0, 1},      {"V2", "v1.99.99", 1, 1},     {"v01.002", "1.2", 0, 1},
        {"1.0.99999999999999999999", "1.0.99999999999999999998", 1, 1},
        {"v1.0.3", "", 1, -1},       {"", "v0.0.1", -1, -1},       {"", "", 0, -1},
        {"v1.0.x", "v1.0.2", 0, -1}, {"v1..2", "v1.0.2", 0, -1},   {"1.0.", "1.0", 0, -1},
        {"vv1.0", "1.0", 0, -1},     {"garbage", "", 0, -1},       {"1.0 ", "1.0", 0, -1},
    };
    for (const Case& c : cases) {
        int wellFormed = -1;
        const int result = Korvel_Upgrade_CompareVersion(c.a, c.b, &wellFormed);
        // Only the sign counts, so a result of 5 becomes 1 before it is compared.
        EXPECT_EQ((result > 0) - (result < 0), c.sign) << c.a << " vs " << c.b;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.a << " vs " << c.b;
        EXPECT_EQ(Korvel_Upgrade_CompareVersion(c.a, c.b, nullptr), result);
        // Swapped, the order turns round and the flag stays.
        wellFormed = -1;
        const int swapped = Korvel_Upgrade_CompareVersion(c.b, c.a, &wellFormed);
        EXPECT_EQ((swapped > 0) - (swapped < 0), -c.sign) << c.b << " vs " << c.a;
        EXPECT_EQ(wellFormed, c.wellFormed) << c.b << " vs " << c.a;
    }
}

}  // namespace
