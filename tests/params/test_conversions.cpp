/*
 * Checks how raw device values turn into dB and metres and back, and how the fields of a parameter
 * set are named, ordered, printed and parsed. The first test calls the conversion functions alone
 * and pins their rounding and clamping. The second looks fields up by index and by name, then
 * formats and parses one ParameterSet through the same table entries.
 */
#include <gtest/gtest.h>

#include "ParameterFields.h"
#include "ParameterSet.h"

namespace {

TEST(ParameterConversions, EnergiesAndRanges) {
    struct {
        uint32_t raw;
        double db;
    } const energies[] = {{0, 0.0}, {1, 0.0}, {10, 10.0}, {1000, 30.0}, {100000, 50.0}};
    for (const auto& c : energies)
        EXPECT_DOUBLE_EQ(RawEnergyToDb(c.raw), c.db) << c.raw;
    EXPECT_EQ(DbToRawEnergy(30.0), 1000u);
    // 10^9.632 rounded to a whole number. This is close to the top of the 32-bit field: 96.33 dB
    // would already exceed it.
    EXPECT_EQ(DbToRawEnergy(96.32), 4285485204u);
    // 0 dB goes to raw 0 although raw 1 also reads as 0 dB, so a raw 1 does not survive the way
    // there and back.
    EXPECT_EQ(DbToRawEnergy(0.0), 0u);
    EXPECT_EQ(DbToRawEnergy(-3.0), 0u);
    EXPECT_EQ(DbToRawEnergy(200.0), UINT32_MAX);  // beyond the field: clamped, never wrapped
    EXPECT_EQ(MetresToRawRange(10.5), 105u);
    EXPECT_EQ(MetresToRawRange(0.05), 1u);  // half away from zero
    EXPECT_EQ(MetresToRawRange(-1.0), 0u);
    EXPECT_DOUBLE_EQ(RawRangeToMetres(105), 10.5);
}

TEST(ParameterFields, NamesFormsAndOrderOfTheFile) {
    const auto& fields = ParameterFields();
    // Three general fields, then 16 gates for each of three threshold tables: 3 + 3 * 16 = 51.
    // Gate 7 of the first table is therefore index 3 + 7 = 10.
    ASSERT_EQ(fields.size(), 51u);
    EXPECT_EQ(fields[0].name, "RangeResolution");
    EXPECT_EQ(fields[2].name, "ObjectDisappearDelayTime");
    EXPECT_EQ(fields[3].name, "TriggerGate0Threshold");
    EXPECT_EQ(fields[18].name, "TriggerGate15Threshold");
    EXPECT_EQ(fields[19].name, "HoldGate0Threshold");
    EXPECT_EQ(fields[50].name, "MotionlessHoldGate15Threshold");
    ParameterSet params;
    params.MotionlessHoldThreshold[15] = 12.345;
    EXPECT_EQ(FormatParameterField(params, fields[0]), "0.7");
    EXPECT_EQ(FormatParameterField(params, fields[1]), "10.5");
    EXPECT_EQ(FormatParameterField(params, fields[2]), "20");
    EXPECT_EQ(FormatParameterField(params, fields[3]), "30.00");
    EXPECT_EQ(FormatParameterField(params, fields[50]), "12.35");
    EXPECT_EQ(FindParameterField("triggergate7threshold"), 10);
    EXPECT_EQ(FindParameterField("NoSuchField"), -1);
    EXPECT_TRUE(ParseParameterField(params, fields[1], "6.3m"));
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 6.3);
    // Empty text is refused and the 6.3 parsed before stays, while a trailing unit as in "6.3m" is
    // accepted.
    EXPECT_FALSE(ParseParameterField(params, fields[1], ""));
    EXPECT_DOUBLE_EQ(params.DetectRangeMax, 6.3);
}

}  // namespace
