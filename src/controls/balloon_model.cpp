/*
 * Keeps a balloon's messages with their remaining times, and computes where its parts and the
 * balloon itself go. Show puts a message in front, Tick runs its time down, and LayoutBalloon
 * stacks those with time left into a size. PlaceBalloon turns that size and an anchor into a
 * position, from which the body, pointer and close button follow. Expired messages stay in the
 * list until they are hidden, cleared or shown again.
 */
#include "balloon_model.h"

#include <algorithm>

BalloonIcon BalloonIconKind(int icon) {
    switch (icon) {
    case 1:
    case 4: return BalloonIcon::Information;
    case 2:
    case 5: return BalloonIcon::Warning;
    case 3:
    case 6: return BalloonIcon::Error;
    default: return BalloonIcon::None;
    }
}

void CBalloonMessageList::Show(const std::string& title, const std::string& text, int icon, int key, int textLineGap,
                               int displayMs) {
    auto same = std::find_if(m_messages.begin(), m_messages.end(), [&](const BalloonMessage& m) {
        return key == -1 ? (m.key == -1 && m.title == title && m.text == text) : m.key == key;
    });
    BalloonMessage message;
    if (same != m_messages.end()) {
        // Copied before the erase, which invalidates the iterator. Fields not set below, such as
        // titleLineGap, keep their old values.
        message = *same;
        m_messages.erase(same);
    }
    message.key = key;
    message.icon = icon;
    message.title = title;
    message.text = text;
    message.textLineGap = textLineGap;
    message.remainingMs = displayMs;
    m_messages.insert(m_messages.begin(), std::move(message));
}

bool CBalloonMessageList::Hide(int key) {
    // With key -1 this removes the newest message that has no key of its own.
    auto it = std::find_if(m_messages.begin(), m_messages.end(), [&](const BalloonMessage& m) { return m.key == key; });
    if (it == m_messages.end()) return false;
    m_messages.erase(it);
    return true;
}

CBalloonMessageList::TickResult CBalloonMessageList::Tick(int elapsedMs) {
    TickResult result;
    for (BalloonMessage& m : m_messages) {
        // Skipping expired messages makes expiredNow true only in the tick that ends one. With
        // 3000 ms and ticks of 100 that is the 30th.
        if (m.remainingMs <= 0) continue;
        if (m.remainingMs <= elapsedMs) {
            m.remainingMs = 0;
            result.expiredNow = true;
        } else {
            m.remainingMs -= elapsedMs;
            result.anyLeft = true;
        }
    }
    return result;
}

void CBalloonMessageList::ExtendTo(int minMs) {
    // This reaches expired messages too: 0 becomes 2000 and the message counts as left again,
    // while 2500 stays as it is.
    for (BalloonMessage& m : m_messages) m.remainingMs = std::max(m.remainingMs, minMs);
}

bool CBalloonMessageList::AnyLeft() const {
    return std::any_of(m_messages.begin(), m_messages.end(), [](const BalloonMessage& m) { return m.remainingMs > 0; });
}

BalloonSize LayoutBalloon(std::vector<BalloonMessage>& messages, const std::vector<BalloonTextSize>& sizes) {
    constexpr int kIconSize = 30, kIconX = 14, kIconGap = 10, kColumnWithIcon = 54, kColumnWithout = 24;
    int y = kBalloonPointerHeight;
    int right = 0;
    for (size_t i = 0; i < messages.size() && i < sizes.size(); ++i) {
        BalloonMessage& m = messages[i];
        // An expired message takes no room and keeps its old boxes, so check remainingMs before
        // using them.
        if (m.remainingMs <= 0) continue;
        const BalloonTextSize& s = sizes[i];
        const bool icon = BalloonIconKind(m.icon) != BalloonIcon::None;
        m.iconBox = icon ? BalloonRect{kIconX, y + kIconGap, kIconX + kIconSize, y + kIconGap + kIconSize}
                         : BalloonRect{};
        const int column = icon ? kColumnWithIcon : kColumnWithout;
        m.titleRect = {column, y + 8, column + s.titleWidth, y + 8 + s.titleHeight};
        m.textRect = {column, m.titleRect.bottom + 2, column + s.textWidth, m.titleRect.bottom + 2 + s.textHeight};
        right = std::max({right, m.iconBox.right, m.titleRect.right, m.textRect.right});
        // The next message starts below the lowest of the three boxes, so a short text cannot pull
        // it up over the icon.
        y = std::max({m.iconBox.bottom, m.titleRect.bottom, m.textRect.bottom});
    }
    BalloonSize size;
    // Adds 40 to the right edge and rounds up to a multiple of 4: a right edge of 254 gives 294,
    // then 296.
    size.width = (right + 40 + 3) / 4 * 4;
    size.height = y + 8;
    return size;
}

BalloonPlacement PlaceBalloon(const BalloonRect& anchorAtShow, const BalloonRect& screen, BalloonSize size, int dx,
                              int dy) {
    const BalloonRect anchor{anchorAtShow.left + dx, anchorAtShow.top + dy, anchorAtShow.right + dx,
                             anchorAtShow.bottom + dy};
    BalloonPlacement p;
    // True when a balloon starting 20 pixels left of the anchor would reach the screen's right
    // edge. With the anchor at 1800, a width of 300 and an edge at 1920, x becomes 1650 and is
    // then pulled back to 1620 below.
    p.centred = anchor.left + size.width - kBalloonPointerWidth >= screen.right;
    p.x = p.centred ? anchor.left - size.width / 2 : anchor.left - kBalloonPointerWidth;
    p.above = anchor.bottom + size.height >= screen.bottom;
    p.y = p.above ? anchor.top - 2 - size.height : anchor.bottom + 2;
    // The whole balloon, close button included, stays on the screen; the pointer moves along the
    // body to keep touching the anchor, short of the rounded corners.
    p.x = std::max(std::min(p.x, screen.right - size.width), screen.left);
    p.y = std::max(std::min(p.y, screen.bottom - size.height), screen.top);
    // Measured from the final x, so 1800 - 1620 puts the tip at 180. The inner max keeps the upper
    // bound from falling below the lower one on a narrow balloon, which std::clamp does not allow.
    p.pointerX = std::clamp(anchor.left - p.x, kBalloonPointerInset,
                            std::max(kBalloonPointerInset, size.width - kBalloonPointerWidth - kBalloonPointerInset));
    return p;
}

BalloonRect BalloonCloseButton(BalloonSize size, bool above) {
    // With the pointer at the top the body starts 20 pixels lower, and the button moves down with
    // it.
    const int top = above ? 12 : 32;
    return {size.width - 30, top, size.width - 10, top + 20};
}

BalloonRect BalloonBody(BalloonSize size, bool above) {
    return above ? BalloonRect{0, 0, size.width - 1, size.height - kBalloonPointerHeight}
                 : BalloonRect{0, kBalloonPointerHeight, size.width - 1, size.height - 1};
}

std::vector<int> BalloonPointer(BalloonSize size, const BalloonPlacement& placement) {
    // The tip touches the anchor; the base, 20 pixels wide, opens into the body.
    const int tipX = placement.pointerX;
    // The largest pointerX from PlaceBalloon is normally width - 28, whose base ends exactly at
    // width - 8, so the cap matters only for balloons narrower than 36.
    const int baseX = std::min(tipX + kBalloonPointerWidth, size.width - 8);
    if (placement.above) {
        const int base = size.height - kBalloonPointerHeight;
        return {tipX, size.height - 1, tipX, base, baseX, base};
    }
    return {tipX, 0, tipX, kBalloonPointerHeight, baseX, kBalloonPointerHeight};
}
