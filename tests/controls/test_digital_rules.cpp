/*
 * Table-driven checks of the rules behind numeric input, called with plain values and without a
 * widget. One test judges single characters against the text and caret they would meet, one
 * compares values with limits, and one builds the messages for a missed limit. Each table row is
 * one call with its expected result.
 */
#include <gtest/gtest.h>

#include "digital_rules.h"

namespace {

// Acceptance is recognised by this null pointer and not by a text, so it stays distinct from a
// refusal that has nothing to say.
constexpr const char* kAccept = nullptr;
constexpr const char* kSilent = "";

TEST(DigitalRules, CharactersPerKind) {
    struct Case {
        DigitalKind kind;
        bool hex;
        char32_t ch;
        const char* text;
        // The index in text where the character would go. '.' at 1 in "15" would give "1.5" and is
        // accepted for a Float; '-' at 1 in "5" is not in front and is refused.
        int selection;
        const char* refusal;  // kAccept, kSilent or the refusal text
    } cases[] = {
        {DigitalKind::UInt32, false, '-', "", 0, "Invalid character '-'"},
        {DigitalKind::UInt64, false, '-', "", 0, "Invalid character '-'"},
        {DigitalKind::Int32, false, '-', "", 0, kAccept},
        {DigitalKind::Int32, false, '-', "5", 1, "'-' can only the first character"},
        {DigitalKind::Double, false, '-', "-5", 0, "Invalid character '-'"},
        {DigitalKind::Double, false, '.', "1.5", 3, "Invalid character '.'"},
        {DigitalKind::Float, false, '.', "15", 1, kAccept},
        {DigitalKind::Int64, false, '.', "15", 2, "Invalid character '.'"},
        {DigitalKind::Double, false, U'\u3002', "1", 1, kSilent},
        {DigitalKind::Int32, false, 'a', "", 0, "Invalid character 'a'"},
        {DigitalKind::Int32, true, 'a', "", 0, kAccept},
        {DigitalKind::Int32, true, 'F', "", 0, kAccept},
        {DigitalKind::Int32, true, 'g', "", 0, "Invalid character 'g'"},
        {DigitalKind::Int32, false, ' ', "", 0, "Invalid character ' '"},
        {DigitalKind::Int32, false, '+', "", 0, "Invalid character '+'"},
        {DigitalKind::UInt32, false, '7', "", 0, kAccept},
        {DigitalKind::Double, false, U'\u00e9', "", 0, "Invalid character '\u00e9'"},
    };
    for (const Case& c : cases) {
        const CharVerdict v = CheckDigitalChar(c.kind, c.hex, c.ch, c.text, c.selection);
        const std::string label = std::string("kind ") + std::to_string(static_cast<int>(c.kind)) + " char " +
                                  std::to_string(static_cast<uint32_t>(c.ch)) + " in '" + c.text + "'";
        if (c.refusal == kAccept) {
            EXPECT_TRUE(v.accepted) << label;
        } else {
            EXPECT_FALSE(v.accepted) << label;
            // The verdict carries only a format; RefusalText puts the character in. For U+3002 the
            // result is empty, which is how a silent refusal looks to the caller.
            EXPECT_EQ(RefusalText(v.refusalFormat, c.ch), c.refusal) << label;
        }
    }
}

TEST(DigitalRules, LimitsAllowHalfAUnitForIntegersAndTheToleranceForFloats) {
    struct Case {
        DigitalKind kind;
        long double x, limit;
        // Integer kinds pass with 0 here and still allow half a unit: 12.5 meets an upper limit of
        // 12, 12.51 misses it. For a Double the tolerance decides: 12.4 meets 12 with 0.5, while
        // 12.5 misses it with 1e-16.
        double tolerance;
        // lower turns the comparison round: 4.5 still meets a lower limit of 5, 4.4 does not.
        bool lower, missed;
    } cases[] = {
        {DigitalKind::Int32, 12.5, 12, 0, false, false},  {DigitalKind::Int32, 12.51, 12, 0, false, true},
        {DigitalKind::UInt32, 4.5, 5, 0, true, false},    {DigitalKind::UInt32, 4.4, 5, 0, true, true},
        {DigitalKind::Double, 12.5, 12, 1e-16, false, true}, {DigitalKind::Double, 12.0, 12, 1e-16, false, false},
        {DigitalKind::Double, 12.4, 12, 0.5, false, false}, {DigitalKind::Double, -0.001, 0, 1e-16, true, true},
    };
    for (const Case& c : cases) {
        DigitalLimit limit{c.limit, c.tolerance, {}};
        EXPECT_EQ(LimitMissed(c.kind, c.x, limit, c.lower), c.missed)
            << static_cast<double>(c.x) << (c.lower ? " >= " : " <= ") << static_cast<double>(c.limit);
    }
}

TEST(DigitalRules, LimitMessagesUseTheKindsFormatOrTheirOwn) {
    struct Case {
        DigitalKind kind;
        // A double would round 18446744073709551615 up to 18446744073709551616; a long double with
        // a 64-bit mantissa holds it exactly.
        long double value;
        // Empty means the kind's own format. "%.3f s" turns 2.5 into "2.500 s", unit included.
        std::string format;
        bool lower, suggestion;
        const char* expected;
    } cases[] = {
        {DigitalKind::Double, 12.0, "", false, false, "MaxValue Must <= 12"},
        {DigitalKind::Double, 96.32, "", false, false, "MaxValue Must <= 96.32"},
        {DigitalKind::Float, 96.32, "", false, false, "MaxValue Must <= 96.32"},
        {DigitalKind::Double, 0, "", true, false, "MinValue Must >= 0"},
        {DigitalKind::Int32, -3, "", true, true, "MinValue Suggest >= -3"},
        {DigitalKind::UInt32, 5, "", false, true, "MaxValue Suggest <= 5"},
        {DigitalKind::UInt64, 18446744073709551615.0L, "", false, false, "MaxValue Must <= 18446744073709551615"},
        {DigitalKind::Int64, -9000000000LL, "", true, false, "MinValue Must >= -9000000000"},
        {DigitalKind::Double, 2.5, "%.3f s", false, false, "MaxValue Must <= 2.500 s"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LimitMessage(c.kind, DigitalLimit{c.value, 0, c.format}, c.lower, c.suggestion), c.expected);
}

}  // namespace
