#pragma once
// The balloon tip's state without a window: its keyed messages, their expiry, the fade, and the
// layout and placement arithmetic. The window (CBalloonWnd) measures texts and paints.
#include <string>
#include <vector>

struct BalloonRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const BalloonRect&) const = default;
};

struct BalloonMessage {
    int key = -1;  // -1: found again by title and text
    int icon = 0;  // 0 none; 1/4 information; 2/5 warning; 3/6 error
    std::string title;
    int titleLineGap = -1;
    std::string text;
    int textLineGap = -1;
    int remainingMs = 0;  // 0: expired
    BalloonRect iconBox, titleRect, textRect;
};

enum class BalloonIcon { None, Information, Warning, Error };
BalloonIcon BalloonIconKind(int icon);

constexpr int kBalloonDisplayMs = 3000;
constexpr int kBalloonTickMs = 100;
constexpr int kBalloonPointerHeight = 20;
constexpr int kBalloonPointerWidth = 20;
constexpr int kBalloonPointerInset = 8;  // nearest the pointer comes to a side of the body
constexpr int kBalloonMouseLeaveMinMs = 2000;
// Widest text column: longer texts wrap (the screen may make it narrower).
constexpr int kBalloonMaxTextWidth = 380;
constexpr int kBalloonFadeStep = 17;

// Messages, newest first.
class CBalloonMessageList {
public:
    // Updates the message with the same key (key -1: same title and text) and moves it to the
    // front with a fresh display time, or inserts a new one at the front.
    void Show(const std::string& title, const std::string& text, int icon, int key, int textLineGap,
              int displayMs = kBalloonDisplayMs);
    // True when a message with that key was removed.
    bool Hide(int key);
    void Clear() { m_messages.clear(); }

    struct TickResult {
        bool anyLeft = false;
        bool expiredNow = false;
    };
    // One timer tick: every message loses elapsedMs; one at elapsedMs or less expires.
    TickResult Tick(int elapsedMs = kBalloonTickMs);
    // The mouse left the balloon: every message gets at least minMs left.
    void ExtendTo(int minMs = kBalloonMouseLeaveMinMs);

    bool AnyLeft() const;
    std::vector<BalloonMessage>& Messages() { return m_messages; }
    const std::vector<BalloonMessage>& Messages() const { return m_messages; }

private:
    std::vector<BalloonMessage> m_messages;
};

// Opacity after one fade tick; 0 or below means the fade is over.
inline int NextFadeOpacity(int opacity) { return opacity - kBalloonFadeStep; }

struct BalloonTextSize {
    int titleWidth = 0, titleHeight = 0;
    int textWidth = 0, textHeight = 0;
};

struct BalloonSize {
    int width = 0, height = 0;
};

// Places the boxes of every message with time left (sizes in the same order as the messages,
// expired ones included) for a balloon whose pointer is at the top; returns the balloon size.
BalloonSize LayoutBalloon(std::vector<BalloonMessage>& messages, const std::vector<BalloonTextSize>& sizes);

struct BalloonPlacement {
    int x = 0, y = 0;            // top-left corner on the screen
    bool above = false;          // balloon above the anchor, pointer at the bottom
    bool centred = false;        // pointer in the middle instead of 20 pixels from the left
    int pointerX = 0;            // pointer tip, balloon coordinates
    bool operator==(const BalloonPlacement&) const = default;
};

// anchor in screen coordinates; screen is the screen's available area; (dx, dy) how far the
// anchor window has moved since the balloon was shown. The balloon lies inside screen whenever
// it fits.
BalloonPlacement PlaceBalloon(const BalloonRect& anchor, const BalloonRect& screen, BalloonSize size, int dx = 0,
                              int dy = 0);

// Rectangle of the close button, balloon coordinates.
BalloonRect BalloonCloseButton(BalloonSize size, bool above);
// Body of the balloon (rounded rectangle) and the pointer triangle (three points x0,y0,...).
BalloonRect BalloonBody(BalloonSize size, bool above);
std::vector<int> BalloonPointer(BalloonSize size, const BalloonPlacement& placement);
