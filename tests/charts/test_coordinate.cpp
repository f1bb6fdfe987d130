/*
 * Checks how an axis turns its range and tick count into label texts, rectangles and alignments.
 * The tests set the public fields directly and then ask for one tick at a time, so each answer
 * follows from the fields as they stand at that moment. Fonts are set before the prefix and
 * suffix, because setting a font clears those two. Tick 0 is the left end of a horizontal axis and
 * the top of a vertical one.
 */
#include "Coordinate.h"

#include "chart_test_print.h"

#include <gtest/gtest.h>

namespace {

std::vector<std::string> Texts(const CCoordinate& axis)
{
    std::vector<std::string> texts;
    for (int i = 0; i < axis.TickCount; ++i) texts.push_back(axis.TickText(i));
    return texts;
}

// A tick between round values shows the decimals it needs (up to three), never a rounded number.
TEST(ChartsCoordinate, TicksShowTheDecimalsTheirPositionsNeed)
{
    // Ticks divide the range into ticks - 1 equal steps and share one count of decimals: 12 to 1
    // in five ticks steps by -2.75, so even the first reads 12.00. A vertical axis starts with Max
    // at the top. The decimals passed to SetFont are a lower limit, which is why 0, 5, 10 with 2
    // asked keep two zeros.
    const struct {
        int vertical, decimals, ticks;
        double min, max;
        std::vector<std::string> expected;
    } cases[] = {
        {0, 0, 5, 0, 11.2, {"0.0", "2.8", "5.6", "8.4", "11.2"}},
        {1, 0, 5, 0, 11.2, {"11.2", "8.4", "5.6", "2.8", "0.0"}},
        {1, 0, 5, -32767, 32767, {"32767.0", "16383.5", "0.0", "-16383.5", "-32767.0"}},
        {1, 0, 5, 0, 100, {"100", "75", "50", "25", "0"}},
        {0, 0, 5, 12, 1, {"12.00", "9.25", "6.50", "3.75", "1.00"}},  // a zoomed time axis
        {0, 0, 4, 0, 1, {"0.000", "0.333", "0.667", "1.000"}},         // thirds: three decimals
        {0, 2, 3, 0, 10, {"0.00", "5.00", "10.00"}},                   // more asked than needed
    };
    for (const auto& c : cases) {
        CCoordinate axis;
        axis.Vertical = c.vertical;
        axis.SetFont(8, 0xffffff, c.decimals);
        axis.TickCount = c.ticks;
        axis.Min = c.min;
        axis.Max = c.max;
        EXPECT_EQ(Texts(axis), c.expected) << c.min << ".." << c.max;
    }

    // The step is 10.5 / 5 = 2.1, which has no exact binary form. The count of decimals must
    // tolerate that tiny error, or these labels would grow to three decimals.
    CCoordinate metres;
    metres.SetFont(8, 0xffffff, 1);
    metres.TickCount = 6;
    metres.Min = 0;
    metres.Max = 0.7 * 15;
    EXPECT_EQ(Texts(metres), (std::vector<std::string>{"0.0", "2.1", "4.2", "6.3", "8.4", "10.5"}));
}

TEST(ChartsCoordinate, CustomLabelReplacesNumberFirstOneWins)
{
    CCoordinate x;
    x.SetFont(8, 0xffffff, 0);
    x.TickCount = 3;
    x.Min = 0;
    x.Max = 20;
    x.AddLabel(0, "T0-60");
    x.AddLabel(0, "later");
    EXPECT_EQ(Texts(x), (std::vector<std::string>{"T0-60", "10", "20"}));
    // Masked, because the value also carries a flag for the direction across the axis.
    EXPECT_EQ(x.LabelAlignment(0) & CCoordinate::AlignLeft, CCoordinate::AlignLeft);
    x.ClearLabels();
    EXPECT_EQ(x.TickText(0), "0");
}

TEST(ChartsCoordinate, SetFontEmptiesPrefixAndSuffix)
{
    CCoordinate x;
    x.SetFont(8, 0xffffff, 0);
    x.Prefix = "<";
    x.Suffix = " m";
    x.TickCount = 2;
    x.Min = 1;
    x.Max = 2;
    EXPECT_EQ(x.TickText(1), "<2 m");
    // Besides emptying both strings, this call replaces the colour, so code that changes the font
    // of a live axis must set its prefix and suffix again.
    x.SetFont(9, 0x00ff00, 0);
    EXPECT_EQ(x.TickText(1), "2");
    EXPECT_EQ(x.TextColor, 0x00ff00u);
}

// End cells are length / ticks wide and flush with the ends: 100 / 5 = 20 gives 10..30 and
// 90..110. Inner cells are one pitch wide, 100 / 4 = 25, and centred on their tick: tick 1 sits at
// 10 + 25 = 35 and starts at 35 - 12 = 23. End cells therefore overlap their neighbours by a few
// pixels.
TEST(ChartsCoordinate, LabelRectanglesFlushAtEndsCentredInside)
{
    CCoordinate x;
    x.TickCount = 5;
    x.Rect = {10, 200, 110, 220};  // length 100: cell 20, pitch 25
    const std::vector<WaveRect> expected = {
        {10, 200, 30, 220}, {23, 200, 48, 220}, {48, 200, 73, 220}, {73, 200, 98, 220}, {90, 200, 110, 220}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(x.LabelRect(i), expected[i]) << i;

    CCoordinate y;
    y.Vertical = 1;
    y.TickCount = 5;
    y.Rect = {0, 0, 50, 100};
    EXPECT_EQ(y.LabelRect(0), (WaveRect{0, 0, 50, 20}));
    EXPECT_EQ(y.LabelRect(2), (WaveRect{0, 38, 50, 63}));
    EXPECT_EQ(y.LabelRect(4), (WaveRect{0, 80, 50, 100}));

    // With one tick there is no pitch, as ticks - 1 is 0, and the label gets an empty rectangle.
    CCoordinate single;
    single.TickCount = 1;
    single.Rect = {0, 0, 100, 20};
    EXPECT_TRUE(single.LabelRect(0).IsEmpty());
}

// Along the axis the first and last labels align with the ends and the others are centred,
// matching the rectangles above. Across it, Align decides.
TEST(ChartsCoordinate, AlignmentAlongAndAcrossTheAxis)
{
    using A = CCoordinate;
    CCoordinate bottom;  // X axis, labels at the top of its band
    bottom.TickCount = 3;
    EXPECT_EQ(bottom.LabelAlignment(0), A::AlignLeft | A::AlignTop);
    EXPECT_EQ(bottom.LabelAlignment(1), A::AlignHCenter | A::AlignTop);
    EXPECT_EQ(bottom.LabelAlignment(2), A::AlignRight | A::AlignTop);
    CCoordinate left;  // Y axis, labels against the plot on the right
    left.Vertical = 1;
    left.Align = 2;
    left.TickCount = 3;
    EXPECT_EQ(left.LabelAlignment(0), A::AlignTop | A::AlignRight);
    EXPECT_EQ(left.LabelAlignment(1), A::AlignVCenter | A::AlignRight);
    EXPECT_EQ(left.LabelAlignment(2), A::AlignBottom | A::AlignRight);
}

}  // namespace
