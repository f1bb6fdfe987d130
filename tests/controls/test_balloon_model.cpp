/*
 * Checks the balloon's logic without opening a window. The message list keeps the newest message
 * first and counts down a separate time for each. The layout writes rectangles into those messages
 * and returns the balloon's size, which placement then combines with an anchor and a screen to
 * choose the side, position and pointer offset. Close button, body and pointer shapes follow from
 * that size and side, so a change to a margin shows up in several expectations.
 */
#include <gtest/gtest.h>

#include "balloon_model.h"

namespace {

// Reduces the list to its keys in display order, so one comparison covers both order and
// membership.
std::vector<int> Keys(const CBalloonMessageList& list) {
    std::vector<int> keys;
    for (const BalloonMessage& m : list.Messages()) keys.push_back(m.key);
    return keys;
}

TEST(BalloonMessages, NewestFirstReplacedByKeyOrByTitleAndText) {
    CBalloonMessageList list;
    list.Show("A", "first", 3, 1, -1);
    list.Show("B", "second", 2, 2, -1);
    EXPECT_EQ(Keys(list), (std::vector<int>{2, 1}));

    // Takes 1000 ms from both messages, so the refreshed one below can be told from the one left
    // to run on.
    list.Tick(1000);
    list.Show("A", "changed", 1, 1, 5);  // same key: updated, moved up, fresh time
    ASSERT_EQ(Keys(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(list.Messages()[0].text, "changed");
    EXPECT_EQ(list.Messages()[0].icon, 1);
    EXPECT_EQ(list.Messages()[0].textLineGap, 5);
    EXPECT_EQ(list.Messages()[0].remainingMs, kBalloonDisplayMs);
    EXPECT_EQ(list.Messages()[1].remainingMs, kBalloonDisplayMs - 1000);

    list.Show("T", "x", 0, -1, -1);
    list.Show("T", "x", 0, -1, -1);  // key -1: same title and text is the same message
    list.Show("T", "y", 0, -1, -1);
    EXPECT_EQ(Keys(list), (std::vector<int>{-1, -1, 1, 2}));

    EXPECT_TRUE(list.Hide(2));
    // The key is gone after the first call, so hiding it again reports false.
    EXPECT_FALSE(list.Hide(2));
    EXPECT_EQ(Keys(list), (std::vector<int>{-1, -1, 1}));
}

TEST(BalloonMessages, EachExpiresOnItsOwnAfterThirtyTicks) {
    CBalloonMessageList list;
    list.Show("", "old", 0, 1, -1);
    for (int i = 0; i < 10; ++i) list.Tick();
    list.Show("", "new", 0, 2, -1);
    // Indexed by key minus 1; 0 means not expired yet.
    int expiryTicks[2] = {0, 0};
    // Ten ticks were used before "new" appeared, hence the start at 11. The limit of 60 ends the
    // loop even if nothing expires.
    for (int tick = 11; tick <= 60 && list.AnyLeft(); ++tick) {
        const auto result = list.Tick();
        if (result.expiredNow) {
            // Expired messages stay in the list with 0 ms left, so only the first tick that finds
            // one is recorded.
            for (const BalloonMessage& m : list.Messages())
                if (m.remainingMs == 0 && !expiryTicks[m.key - 1]) expiryTicks[m.key - 1] = tick;
        }
        EXPECT_EQ(result.anyLeft, list.AnyLeft());
    }
    EXPECT_EQ(expiryTicks[0], 30);  // 3 s after showing
    EXPECT_EQ(expiryTicks[1], 40);
}

TEST(BalloonMessages, LeavingWithTheMouseGivesAtLeastTwoSeconds) {
    CBalloonMessageList list;
    list.Show("", "a", 0, 1, -1);
    list.Show("", "b", 0, 2, -1);
    list.Tick(2900);  // b: 100 left
    // Already above the two-second floor, to show that extending never shortens a message's time.
    list.Messages()[1].remainingMs = 2500;
    list.ExtendTo();
    EXPECT_EQ(list.Messages()[0].remainingMs, 2000);
    EXPECT_EQ(list.Messages()[1].remainingMs, 2500);
}

TEST(BalloonFade, FifteenTicksFromFullOpacity) {
    int ticks = 0;
    // Each tick takes off 255 / 15 = 17, so 17 is left after 14 ticks and 0 after the 15th.
    for (int opacity = 255; opacity > 0; opacity = NextFadeOpacity(opacity)) ++ticks;
    EXPECT_EQ(ticks, 15);
}

TEST(BalloonLayout, MessagesStackBelowThePointer) {
    CBalloonMessageList list;
    list.Show("Title", "text", 3, 1, -1);  // with icon
    list.Show("", "note", 0, 2, -1);      // newest, no icon, no title
    // In list order, newest first: title width and height, then text width and height.
    std::vector<BalloonTextSize> sizes = {{0, 0, 100, 15}, {60, 20, 150, 15}};
    const BalloonSize size = LayoutBalloon(list.Messages(), sizes);
    const BalloonMessage& top = list.Messages()[0];
    const BalloonMessage& second = list.Messages()[1];
    // An empty title still gets a position: 20 for the pointer plus a margin of 8 gives 28. The
    // text starts 2 further down.
    EXPECT_EQ(top.titleRect, (BalloonRect{24, 28, 24, 28}));
    EXPECT_EQ(top.textRect, (BalloonRect{24, 30, 124, 45}));
    // The icon occupies 14 to 44 across, which moves this message's text from 24 to 54.
    EXPECT_EQ(second.iconBox, (BalloonRect{14, 55, 44, 85}));
    // The text above ends at 45, and a gap of 8 puts this title at 53.
    EXPECT_EQ(second.titleRect, (BalloonRect{54, 53, 114, 73}));
    EXPECT_EQ(second.textRect, (BalloonRect{54, 75, 204, 90}));
    EXPECT_EQ(size.width, 244);   // 204 + 40, already a multiple of 4
    EXPECT_EQ(size.height, 98);   // 90 + 8

    sizes[1].textWidth = 151;     // 205 + 40 rounds up to 248
    EXPECT_EQ(LayoutBalloon(list.Messages(), sizes).width, 248);

    list.Messages()[0].remainingMs = 0;  // an expired message takes no room
    // The lost 25 is the first message's span from 28 to 45 plus the gap of 8, so the second moves
    // up to 28.
    EXPECT_EQ(LayoutBalloon(list.Messages(), sizes).height, 98 - 25);
}

TEST(BalloonLayout, PlacementAgainstTheScreenEdges) {
    const BalloonRect screen{0, 0, 1920, 1080};
    const BalloonSize size{200, 100};
    struct Case {
        const char* name;
        BalloonRect anchor;
        int dx, dy;
        // Normally x is the anchor's left minus 20 and y its bottom plus 2. Reaching the right
        // edge switches to centring: 1800 - 100 = 1700. The pointer offset is held between 8 and
        // 172 on this width of 200, so the anchor at 1900 with x moved in to 1720 gives 172, not
        // 180.
        BalloonPlacement expected;
    } cases[] = {
        {"room below and right", {500, 300, 504, 320}, 0, 0, {480, 322, false, false, 20}},
        {"near the bottom: above, pointer at the bottom", {500, 990, 504, 1010}, 0, 0, {480, 888, true, false, 20}},
        {"near the right edge: centred on the anchor", {1800, 300, 1804, 320}, 0, 0, {1700, 322, false, true, 100}},
        {"right edge reached exactly", {1740, 300, 1744, 320}, 0, 0, {1640, 322, false, true, 100}},
        {"anchor window moved", {500, 300, 504, 320}, 7, -3, {487, 319, false, false, 20}},
        {"centred would run off the right: moved in, pointer follows", {1900, 300, 1904, 320}, 0, 0,
         {1720, 322, false, true, 172}},
        {"at the left edge: moved in", {5, 300, 9, 320}, 0, 0, {0, 322, false, false, 8}},
        {"no room above or below a tall anchor: kept on screen", {500, 50, 504, 1070}, 0, 0,
         {480, 0, true, false, 20}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlaceBalloon(c.anchor, screen, size, c.dx, c.dy), c.expected) << c.name;
    // A second screen to the right, starting below the first one's top.
    const BalloonRect second{1920, 100, 3840, 1180};
    // Below would end at 1170 + 2 + 100 = 1272, past 1180, so it goes above. The x of 1905 lies on
    // the other screen and is moved in to 1920.
    const BalloonPlacement p = PlaceBalloon({1925, 1150, 1929, 1170}, second, size);
    EXPECT_TRUE(p.above);
    EXPECT_EQ(p.x, 1920);
    EXPECT_EQ(p.y, 1150 - 2 - 100);
    EXPECT_EQ(p.pointerX, 8);
}

TEST(BalloonLayout, CloseButtonAndPointerFollowThePlacement) {
    const BalloonSize size{200, 100};
    // With the pointer on top, the body starts at 20 and the button 12 below that. With the
    // pointer at the bottom, the body starts at 0.
    EXPECT_EQ(BalloonCloseButton(size, false), (BalloonRect{170, 32, 190, 52}));
    EXPECT_EQ(BalloonCloseButton(size, true), (BalloonRect{170, 12, 190, 32}));
    BalloonPlacement above;
    above.above = true;
    above.pointerX = 20;
    // A flat list of x and y pairs, so odd indexes are heights.
    const std::vector<int> pointer = BalloonPointer(size, above);
    EXPECT_EQ(pointer[1], 99);  // tip at the bottom edge
    EXPECT_EQ(pointer[3], 80);  // base where the body ends
    EXPECT_EQ(BalloonBody(size, true).bottom, 80);
}

}  // namespace
