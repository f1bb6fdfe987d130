/*
 * Checks the two functions that turn line heights, box height and alignment into the top of each
 * line, one for styled lines and one for window text.
 */
#include <gtest/gtest.h>

#include "color_static_layout.h"

namespace {

using Tops = std::vector<double>;

// Spare height is shared over one gap more than there are lines: (100 - 60) / 4 = 10, so centred
// tops are 10, 40 and 70. Far alignment ends the last line at the box's bottom.
TEST(ColorStaticLayout, StyledLinesSpreadOrStackFromTheAlignedEdge) {
    struct Case {
        const char* name;
        Tops heights;
        double height;
        int align;
        Tops expected;
    } cases[] = {
        {"centred, room to spare", {20, 20, 20}, 100, 1, {10, 40, 70}},
        {"centred, too little room: no gap", {20, 20, 20}, 50, 1, {0, 20, 40}},
        {"near starts at the top", {20, 20, 20}, 100, 0, {0, 30, 60}},
        {"far ends at the bottom", {20, 20, 20}, 100, 2, {20, 50, 80}},
        {"far with too little room never starts above 0", {20, 20, 20}, 50, 2, {0, 20, 40}},
        {"unknown alignment starts at 0", {10, 10}, 50, 7, {0, 20}},
    };
    for (const Case& c : cases) EXPECT_EQ(StyledLineTops(c.heights, 0, c.height, c.align), c.expected) << c.name;
    EXPECT_TRUE(StyledLineTops({}, 0, 100, 1).empty());
}

// A nonzero spacing is used as it is: 60 - (16 + 8 + 16) = 20 for the first top. Without room the
// start may be negative, 40 - 60 = -20, where styled lines stop at 0.
TEST(ColorStaticLayout, WindowTextLinesUseTheFixedGapAndMayStartAboveTheTop) {
    struct Case {
        const char* name;
        Tops heights;
        double height;
        int align, spacing;
        Tops expected;
    } cases[] = {
        {"spacing 8, far", {16, 16}, 60, 2, 8, {20, 44}},
        {"spacing 0 spreads evenly", {16, 16}, 62, 1, 0, {10, 36}},
        {"negative even gap becomes 0", {30, 30}, 40, 0, 0, {0, 30}},
        {"far without room starts above", {30, 30}, 40, 2, 0, {-20, 10}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowTextLineTops(c.heights, 0, c.height, c.align, c.spacing), c.expected) << c.name;
}

}  // namespace
