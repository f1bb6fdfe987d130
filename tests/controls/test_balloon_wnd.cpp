/*
 * Drives the real balloon window through its life: showing a message starts the tick, ticks run
 * each message down, the last expiry starts the fade, and the end of the fade hides the window and
 * empties the list. Most tests call the tick handlers by hand, so three seconds of display cost no
 * waiting; the last one lets the real timers run. Others cover mouse entry, the close button, a
 * hidden anchor, the window mask near screen edges and what assistive technology sees.
 */
#include <QAccessible>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QScreen>

#include <cstdlib>

#include "CBalloonWnd.h"
#include "CColorStatic.h"
#include "widget_fixture.h"

namespace {

// Gives each test a shown window with an anchor widget in it and a balloon built on that anchor.
class Balloon : public WidgetTest {
protected:
    void SetUp() override {
        ShowWindow();
        anchor = new QWidget(window.get());
        anchor->setGeometry(20, 20, 100, 24);
        anchor->show();
        balloon = new CBalloonWnd(anchor);
    }
    // A thin strip 50 pixels into the anchor, in global coordinates because placement is made
    // against the screen.
    QRect AnchorRect() const { return QRect(anchor->mapToGlobal(QPoint(50, 0)), QSize(5, anchor->height())); }
    void ShowMessage(const QString& text, int key, int icon = 3) {
        balloon->Show("Input Error", text, icon, anchor, AnchorRect(), key);
    }
    // Each call stands for 100 ms of display time, so 30 use up a message.
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) balloon->OnTick();
    }
    // Copies the texts in display order, newest first.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const BalloonMessage& m : balloon->Messages()) texts.push_back(m.text);
        return texts;
    }
    QWidget* anchor = nullptr;
    CBalloonWnd* balloon = nullptr;  // owned by the window
};

TEST_F(Balloon, TwoKeyedMessagesNewestOnTopExpireThenFade) {
    ShowMessage("first", 1);
    // Gives the first message a lead of one second, so the two expire at different ticks.
    Ticks(10);
    ShowMessage("second", 2, 2);
    EXPECT_TRUE(balloon->isVisible());
    // Showing the balloon must not take the focus from the window the user is typing in.
    EXPECT_FALSE(balloon->isActiveWindow());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"second", "first"}));
    const BalloonMessage& top = balloon->Messages()[0];
    const BalloonMessage& below = balloon->Messages()[1];
    EXPECT_LT(top.textRect.bottom, below.titleRect.top);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(balloon)->text(QAccessible::Description),
              "Input Error: second; Input Error: first");

    const int fullHeight = balloon->height();
    Ticks(20);  // "first" reaches its 3 s
    // An expired message keeps its entry at 0 ms until the whole balloon goes; only its room is
    // given up.
    EXPECT_EQ(balloon->Messages()[1].remainingMs, 0);
    EXPECT_LT(balloon->height(), fullHeight) << "relaid out without the expired message";
    // The second message has used 20 of its 30 ticks, so the countdown must go on.
    EXPECT_TRUE(balloon->TickRunning());
    Ticks(10);  // "second" reaches its 3 s
    EXPECT_FALSE(balloon->TickRunning());
    ASSERT_TRUE(balloon->FadeRunning());
    for (int i = 0; i < 14; ++i) balloon->OnFadeTick();
    EXPECT_TRUE(balloon->isVisible());
    // 255 - 238 leaves 17, so the window is still faintly visible one step before the end.
    EXPECT_EQ(balloon->Opacity(), 255 - 14 * 17);
    balloon->OnFadeTick();  // the 15th tick: 1.5 s after the last expiry
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_TRUE(balloon->Messages().empty());
    EXPECT_FALSE(balloon->FadeRunning());
}

TEST_F(Balloon, SameKeyReplacesTextAndRestartsItsTime) {
    ShowMessage("old", 1);
    Ticks(25);
    ShowMessage("new", 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"new"}));
    // The old message had 5 ticks left. Surviving 29 more proves that the replacement got a full
    // 30.
    Ticks(29);
    EXPECT_TRUE(balloon->TickRunning());
    Ticks(1);
    EXPECT_TRUE(balloon->FadeRunning());
}

TEST_F(Balloon, HidingByKeyRemovesOneAndTheLastHidesTheBalloon) {
    ShowMessage("a", 13);
    ShowMessage("b", 14);
    // An unknown key leaves the messages as they are.
    balloon->HideMessage(99);
    EXPECT_EQ(balloon->Messages().size(), 2u);
    balloon->HideMessage(14);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"a"}));
    EXPECT_TRUE(balloon->isVisible());
    balloon->HideMessage(13);
    // Hiding the last message by key takes the window down at once, with no fade.
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_FALSE(balloon->TickRunning());
}

TEST_F(Balloon, AnchorNearTheBottomPutsItAboveWithThePointerBelow) {
    const QRect screen = anchor->screen()->geometry();
    // Too little room is left below this strip for a balloon, which forces it above.
    const QRect low(screen.left() + 100, screen.bottom() - 30, 5, 20);
    balloon->Show("", "near the bottom", 1, anchor, low, 1);
    EXPECT_TRUE(balloon->Placement().above);
    // The bottom of a QRect is its last pixel row, so one is added to get the edge that lies 2
    // above the anchor.
    EXPECT_EQ(balloon->geometry().bottom() + 1, low.top() - 2);
    EXPECT_EQ(balloon->x(), low.left() - 20);
    const QRegion mask = balloon->mask();
    const int h = balloon->height();
    // The pointer's tip is 20 in from the left, so this point lies within it and the next one, at
    // 5, lies beside it.
    EXPECT_TRUE(mask.contains(QPoint(21, h - 5))) << "pointer at the bottom";
    EXPECT_FALSE(mask.contains(QPoint(5, h - 5))) << "beside the pointer is outside the window";
    // Takes the pointer's 20 rows off the height to land in the middle of the body.
    EXPECT_TRUE(mask.contains(QPoint(balloon->width() / 2, (h - 20) / 2)));

    // The same key reuses the message, so the side and the mask must both be worked out again for
    // the new anchor.
    balloon->Show("", "near the top", 1, anchor, QRect(screen.left() + 100, screen.top() + 10, 5, 20), 1);
    EXPECT_FALSE(balloon->Placement().above);
    EXPECT_TRUE(balloon->mask().contains(QPoint(21, 5))) << "pointer at the top";
}

TEST_F(Balloon, MouseInsideKeepsItUpAndLeavingGivesTwoSeconds) {
    ShowMessage("stay", 1);
    // Leaves 100 ms, so the two seconds checked after the mouse leaves can't be left over from the
    // original time.
    Ticks(29);
    QEnterEvent enter(QPointF(10, 30), QPointF(10, 30), balloon->mapToGlobal(QPointF(10, 30)));
    QApplication::sendEvent(balloon, &enter);
    // While the mouse is inside, neither the countdown nor the fade runs.
    EXPECT_FALSE(balloon->TickRunning());
    EXPECT_FALSE(balloon->FadeRunning());
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(balloon, &leave);
    EXPECT_EQ(balloon->Messages()[0].remainingMs, 2000);
    EXPECT_TRUE(balloon->TickRunning());
    // 2000 ms is 20 ticks: 19 must not be enough, and one more starts the fade.
    Ticks(19);
    EXPECT_TRUE(balloon->TickRunning());
    Ticks(1);
    EXPECT_TRUE(balloon->FadeRunning());
}

TEST_F(Balloon, CloseButtonAndAHiddenAnchorHideIt) {
    ShowMessage("close me", 1);
    QTest::mouseClick(balloon, Qt::LeftButton, {}, balloon->CloseButtonRect().center());
    EXPECT_FALSE(balloon->isVisible());
    EXPECT_TRUE(balloon->Messages().empty());

    ShowMessage("anchor goes", 1);
    anchor->hide();
    // The tick after the anchor is hidden must leave the balloon hidden too, although its message
    // still had time.
    balloon->OnTick();
    EXPECT_FALSE(balloon->isVisible());
}

// A long text wraps to a column of sensible width, and the balloon stays on the screen's
// available area whatever edge its anchor is near.
TEST_F(Balloon, LongTextWrapsAndStaysOnTheScreen) {
    // Leaves out space reserved by panels or task bars, so it can be smaller than the full screen
    // geometry.
    const QRect screen = anchor->screen()->availableGeometry();
    const QString longText = QString("Data storage is enabled. The estimated data storage speed is 3.39 MB per hour. "
                                     "Please ensure there is sufficient disk space. ").repeated(3);
    // One strip near the right edge, one near the bottom left corner and one in the centre.
    const QRect anchors[] = {QRect(screen.right() - 3, screen.top() + 40, 5, 20),
                             QRect(screen.left() + 2, screen.bottom() - 25, 5, 20),
                             QRect(screen.center(), QSize(5, 20))};
    for (const QRect& at : anchors) {
        balloon->Show("", longText, 0, anchor, at, 2);
        const QRect shown = balloon->geometry();
        EXPECT_TRUE(screen.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width();
        // The extra 100 leaves room for margins around the widest text column.
        EXPECT_LE(shown.width(), kBalloonMaxTextWidth + 100);
        // More than three line heights can only come from wrapping, as the text has no line
        // breaks.
        EXPECT_GT(balloon->Messages()[0].textRect.Height(), 3 * QFontMetrics(ControlsFont(9)).height());
        // The button's rectangle is relative to the balloon, so it is moved to global coordinates
        // first.
        EXPECT_TRUE(screen.contains(balloon->CloseButtonRect().translated(shown.topLeft())));
        const int tip = balloon->Placement().pointerX + shown.left();
        // Kept on the screen, the pointer moves along the body towards the anchor.
        EXPECT_LE(std::abs(tip - at.left()), kBalloonPointerWidth + kBalloonPointerInset);
    }
}

// Assistive technology finds the balloon as an alert window among the application's windows.
TEST_F(Balloon, AppearsToAssistiveTechnologyAsAnAlertWithTitleAndText) {
    ShowMessage("Value must be below 12", 1, 2);
    QAccessibleInterface* alert = QAccessible::queryAccessibleInterface(balloon);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->role(), QAccessible::AlertMessage);
    EXPECT_EQ(alert->text(QAccessible::Name), "Input Error");
    EXPECT_EQ(alert->text(QAccessible::Description), "Input Error: Value must be below 12");
    QAccessibleInterface* application = QAccessible::queryAccessibleInterface(qApp);
    // The balloon is owned by a widget, yet it must hang directly under the application, and be
    // listed among its children, to be found as a window of its own.
    EXPECT_EQ(alert->parent(), application);
    bool listed = false;
    for (int i = 0; i < application->childCount(); ++i) listed |= application->child(i) == alert;
    EXPECT_TRUE(listed) << "not among the application's windows";
}

TEST_F(Balloon, RealTimersRunOutTheMessage) {
    ShowMessage("brief", 1);
    // About 3 s of display and 1.5 s of fading are due; the longer limit allows for a slow
    // machine.
    EXPECT_TRUE(WaitUntil([&] { return !balloon->isVisible(); }, 10000));
}

}  // namespace
