/*
 * Shows a speech-bubble window with timed messages and takes it through layout, ageing and fading.
 * Show stores a message and its anchor, Relayout measures the texts, places the window and cuts
 * its mask, and paintEvent draws from the rectangles kept in the messages. The tick timer ages the
 * messages through OnTick; once none is left the fade timer takes over, and OnFadeTick ends in
 * Hide, which empties the list. Changes to the list are made under m_lock, and since Relayout
 * takes that lock itself, its callers release it first.
 */
#include "CBalloonWnd.h"
#include "controls_accessible.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

#include "CColorStatic.h"
#include "Gdiplus_Imaging.h"

namespace {

const QColor kTitleColor(0, 51, 153);

QFont TitleFont() { return ControlsFont(14); }
QFont BodyFont() { return ControlsFont(9); }

// Turns each CR LF into a single LF, so splitting at "\n" leaves no stray carriage return at the
// end of a line.
QString Unified(const std::string& text) {
    return QString::fromStdString(text).replace(QLatin1String("\r\n"), QLatin1String("\n"));
}

// Measuring and drawing share these flags; if they differed, text could wrap at other places than
// the layout reserved room for.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Size of a text wrapped to maxWidth, drawn as one block (gap -1 or less) or line by line gap
// pixels apart.
QSize MeasureText(const QFont& font, const QString& text, int gap, int maxWidth) {
    if (text.isEmpty()) return {};
    const QFontMetrics metrics(font);
    // The height is only a generous limit: the width alone decides where lines wrap.
    const QRect room(0, 0, maxWidth, 100000);
    if (gap <= 0) return metrics.boundingRect(room, kTextFlags, text).size();
    const QStringList lines = text.split(QLatin1Char('\n'));
    // The gaps go between lines, not after the last: 3 lines with a gap of 4 start at 4 * 2 = 8,
    // and the line heights are added to that.
    int width = 0, height = gap * static_cast<int>(lines.size() - 1);
    for (const QString& line : lines) {
        // A blank line is measured as a space so that it still takes up the height of a row.
        const QRect box = metrics.boundingRect(room, kTextFlags, line.isEmpty() ? QStringLiteral(" ") : line);
        width = std::max(width, box.width());
        height += box.height();
    }
    return {width, height};
}

// Has to step through the text as MeasureText does. Lines wrap at the width of rect here, not at
// the maximum width used for measuring, so a narrower rect could need more height than was
// measured.
void DrawText(QPainter& painter, const QFont& font, const QColor& colour, const QRect& rect, const QString& text,
              int gap) {
    painter.setFont(font);
    painter.setPen(colour);
    if (gap <= 0) {
        painter.drawText(rect, kTextFlags, text);
        return;
    }
    const QFontMetrics metrics(font);
    int y = rect.top();
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const int height =
            metrics.boundingRect(QRect(0, 0, rect.width(), 100000), kTextFlags, line.isEmpty() ? " " : line).height();
        painter.drawText(QRect(rect.left(), y, rect.width(), height), kTextFlags, line);
        y += height + gap;
    }
}

QRect ToQRect(const BalloonRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }
// BalloonRect's right and bottom lie one past the last pixel, while QRect::right() is the last
// pixel itself. A QRect at x 10 with width 30 must give right 40, not 39, or each conversion would
// lose a pixel.
BalloonRect ToBalloonRect(const QRect& r) { return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()}; }

void DrawIcon(QPainter& painter, BalloonIcon icon, const QRect& box) {
    // Pen, brush, font and antialiasing set for the icon are undone at the end, so they don't
    // affect the texts drawn after it.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    switch (icon) {
    case BalloonIcon::Information:
        painter.setPen(QColor(0, 78, 140));
        painter.setBrush(QColor(0, 120, 215));
        // A one-pixel outline reaches one pixel beyond the given width and height, so the ellipse
        // is made smaller by one to stay within the box.
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        painter.setPen(Qt::white);
        painter.setFont(ControlsFont(14));
        painter.drawText(box, Qt::AlignCenter, QStringLiteral("i"));
        break;
    case BalloonIcon::Warning: {
        painter.setPen(QColor(255, 185, 0));
        painter.setBrush(QColor(252, 225, 0));
        // QRect's right() and bottom() are already the last pixels inside the box, so these
        // corners need no such correction.
        const QPolygon triangle{QPoint(box.center().x(), box.top()), QPoint(box.right(), box.bottom()),
                                QPoint(box.left(), box.bottom())};
        painter.drawPolygon(triangle);
        painter.setPen(Qt::black);
        painter.setFont(ControlsFont(10));
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignBottom, QStringLiteral("!"));
        break;
    }
    case BalloonIcon::Error: {
        painter.setPen(QColor(165, 38, 19));
        painter.setBrush(QColor(240, 58, 23));
        painter.drawEllipse(box.adjusted(0, 0, -1, -1));
        painter.setPen(QPen(Qt::white, 2));
        const QRect cross = box.adjusted(8, 8, -8, -8);
        painter.drawLine(cross.topLeft(), cross.bottomRight());
        painter.drawLine(cross.topRight(), cross.bottomLeft());
        break;
    }
    case BalloonIcon::None: break;
    }
    painter.restore();
}

// The bubble: body and pointer filled white with a black outline; the seam is painted over so the
// pointer opens into the body.
void DrawShape(QPainter& painter, BalloonSize size, const BalloonPlacement& placement) {
    // Relayout draws this shape to find the mask and paintEvent draws it on the window. Both do so
    // without antialiasing, which keeps the visible outline in line with the mask's edge.
    const BalloonRect body = BalloonBody(size, placement.above);
    const std::vector<int> p = BalloonPointer(size, placement);
    const QPolygon pointer{QPoint(p[0], p[1]), QPoint(p[2], p[3]), QPoint(p[4], p[5])};
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(ToQRect(body), 7, 7);
    painter.drawPolygon(pointer);
    painter.setPen(QPen(Qt::white, 1));
    // Stops one pixel short of each end of the pointer's base so the black outline stays joined at
    // the corners: a base from 20 to 40 is whitened from 21 to 39.
    painter.drawLine(QPoint(p[2] + 1, p[3]), QPoint(p[4] - 1, p[5]));
}

}  // namespace

// The owner's top-level window becomes the Qt parent and so deletes the balloon along with itself;
// with a null owner, the creator has to delete it. The window flags and attributes let it appear
// without taking activation from the window in use.
CBalloonWnd::CBalloonWnd(QWidget* owner)
    : QWidget(owner ? owner->window() : nullptr,
              Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus | Qt::WindowStaysOnTopHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    // Without tracking, move events would come only while a button is held, and the close button
    // could not light up under the pointer.
    setMouseTracking(true);
    setObjectName(QStringLiteral("BALLOONWND"));
    InstallControlsAccessibility();
    // Both timers repeat until stopped, so each path that ends a phase has to stop its timer.
    m_tickTimer.setInterval(kBalloonTickMs);
    m_fadeTimer.setInterval(kBalloonTickMs);
    connect(&m_tickTimer, &QTimer::timeout, this, &CBalloonWnd::OnTick);
    connect(&m_fadeTimer, &QTimer::timeout, this, &CBalloonWnd::OnFadeTick);
}

CBalloonWnd::~CBalloonWnd() = default;

void CBalloonWnd::Show(const QString& title, const QString& text, int icon, QWidget* anchorWindow,
                       const QRect& anchorRect, int key, int textLineGap) {
    // A fade or countdown from an earlier message must not go on while the new one is being set
    // up.
    StopTimers();
    {
        CAutoBaseLock lock(m_lock);
        m_messages.Show(title.toStdString(), text.toStdString(), icon, key, textLineGap);
    }
    m_anchorWindow = anchorWindow;
    // Has to follow the assignment of m_anchorWindow and come before Relayout, which measures the
    // window's movement from this rectangle; here the movement is therefore zero. Without an
    // anchor window the balloon is hidden again at the first tick.
    m_anchorWindowRectAtShow = AnchorWindowRect();
    m_anchorRect = anchorRect;
    Relayout();
    show();
    // An interrupted fade may have left the window half transparent.
    m_opacity = 255;
    setWindowOpacity(1.0);
    m_mouseInside = false;
    m_tickTimer.start();
    // A balloon comes and goes by itself: assistive technology is told at once.
    QAccessibleEvent alert(this, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
}

void CBalloonWnd::HideMessage(int key) {
    bool left;
    {
        CAutoBaseLock lock(m_lock);
        m_messages.Hide(key);
        left = m_messages.AnyLeft();
    }
    if (left)
        Relayout();
    else if (isVisible() || !Messages().empty())
        Hide();
}

void CBalloonWnd::Hide() {
    DbgOutputA(2, "BalloonWnd Hide\r\n");
    StopTimers();
    {
        CAutoBaseLock lock(m_lock);
        m_messages.Clear();
    }
    // Otherwise the close button could still be highlighted the next time the balloon is shown.
    m_overClose = false;
    hide();
}

QRect CBalloonWnd::CloseButtonRect() const { return ToQRect(BalloonCloseButton(m_size, m_placement.above)); }

QString CBalloonWnd::AccessibleTitle() const {
    for (const BalloonMessage& m : Messages()) {
        // Expired messages can remain in the list; they are passed over here, as they are in
        // paintEvent.
        if (m.remainingMs <= 0) continue;
        const QString title = Unified(m.title).simplified();
        return title.isEmpty() ? Unified(m.text).simplified() : title;
    }
    return {};
}

QString CBalloonWnd::AccessibleText() const {
    QStringList parts;
    for (const BalloonMessage& m : Messages()) {
        if (m.remainingMs <= 0) continue;
        const QString title = Unified(m.title).simplified();
        const QString text = Unified(m.text).simplified();
        // A message titled "Disk" with the text "Full", followed by one with only the text
        // "Retry", gives "Disk: Full; Retry".
        parts << (title.isEmpty() ? text : text.isEmpty() ? title : title + QStringLiteral(": ") + text);
    }
    return parts.join(QStringLiteral("; "));
}

void CBalloonWnd::OnTick() {
    // m_anchorWindow is a QPointer and turns null when the window is destroyed, so a balloon whose
    // anchor is gone or hidden disappears at once, without fading.
    if (!m_anchorWindow || !m_anchorWindow->isVisible()) {
        Hide();
        return;
    }
    CBalloonMessageList::TickResult result;
    {
        CAutoBaseLock lock(m_lock);
        result = m_messages.Tick(kBalloonTickMs);
    }
    if (result.anyLeft) {
        // An expiry closes the gap by a new layout, which also allows for a moved anchor window.
        // In a tick without an expiry, a window that was moved or resized since Show hides the
        // balloon.
        if (result.expiredNow)
            Relayout();
        else if (AnchorWindowRect() != m_anchorWindowRectAtShow)
            Hide();
        return;
    }
    m_tickTimer.stop();
    StartFade();
}

void CBalloonWnd::OnFadeTick() {
    m_opacity = NextFadeOpacity(m_opacity);
    if (m_opacity <= 0) {
        m_fadeTimer.stop();
        Hide();
        return;
    }
    // Opacity is kept from 0 to 255 while Qt expects 0.0 to 1.0: 51 becomes 0.2.
    setWindowOpacity(m_opacity / 255.0);
}

void CBalloonWnd::StartFade() {
    m_opacity = 255;
    m_fadeTimer.start();
}

void CBalloonWnd::StopTimers() {
    m_tickTimer.stop();
    m_fadeTimer.stop();
}

QRect CBalloonWnd::AnchorWindowRect() const {
    if (!m_anchorWindow) return {};
    // Screen coordinates, so that moving the window shows up as a different rectangle.
    return QRect(m_anchorWindow->mapToGlobal(QPoint(0, 0)), m_anchorWindow->size());
}

void CBalloonWnd::Relayout() {
    {
        CAutoBaseLock lock(m_lock);
        std::vector<BalloonMessage>& messages = m_messages.Messages();
        const QScreen* screen = m_anchorWindow ? m_anchorWindow->screen() : this->screen();
        const QRect screenRect = screen ? screen->availableGeometry() : QRect(0, 0, 1920, 1080);
        // Icon column, text column and the close button's margin must fit beside the text.
        const int maxTextWidth = std::max(120, std::min(kBalloonMaxTextWidth, screenRect.width() - 100));
        std::vector<BalloonTextSize> sizes;
        // Expired messages are measured too, so that sizes has one entry per message in the same
        // order as the list.
        for (const BalloonMessage& m : messages) {
            const QSize title = MeasureText(TitleFont(), Unified(m.title), m.titleLineGap, maxTextWidth);
            const QSize text = MeasureText(BodyFont(), Unified(m.text), m.textLineGap, maxTextWidth);
            sizes.push_back({title.width(), title.height(), text.width(), text.height()});
        }
        m_size = LayoutBalloon(messages, sizes);
        const QRect moved = AnchorWindowRect();
        // The anchor rectangle was given at the time of Show, so the window's movement since then
        // is passed along: from (100, 100) to (130, 90) gives (30, -10).
        const QPoint delta = moved.isNull() ? QPoint() : moved.topLeft() - m_anchorWindowRectAtShow.topLeft();
        m_placement = PlaceBalloon(ToBalloonRect(m_anchorRect), ToBalloonRect(screenRect), m_size, delta.x(),
                                   delta.y());
        // Above the anchor the pointer hangs below the body, so the contents move up by its
        // height. This relies on LayoutBalloon setting the rectangles afresh each time; otherwise
        // repeated layouts would add up the shift.
        if (m_placement.above)
            for (BalloonMessage& m : messages)
                for (BalloonRect* r : {&m.iconBox, &m.titleRect, &m.textRect}) {
                    r->top -= kBalloonPointerHeight;
                    r->bottom -= kBalloonPointerHeight;
                }
    }
    setGeometry(m_placement.x, m_placement.y, m_size.width, m_size.height);
    // The window's shape: every pixel the bubble covers, found from a drawing of it.
    GdipBitmap shape;
    shape.image = QImage(m_size.width, m_size.height, QImage::Format_ARGB32);
    shape.image.fill(Qt::transparent);
    {
        // The painter must be finished before the image is read for the region, hence the inner
        // scope.
        QPainter painter(&shape.image);
        DrawShape(painter, m_size, m_placement);
    }
    // The region belongs to this method and is deleted after setMask has taken its own copy. When
    // none is returned, the previous mask stays in place.
    if (QRegion* region = Gdiplus_CreateRgnFromBitmap(&shape, 1)) {
        setMask(*region);
        Gdiplus_DeleteRegion(region);
    }
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

bool CBalloonWnd::event(QEvent* event) {
    if (event->type() == QEvent::WindowDeactivate && m_hideOnFocusLoss && isVisible()) {
        // A tick still running would find the cleared list and set the fade back to full opacity.
        m_tickTimer.stop();
        {
            CAutoBaseLock lock(m_lock);
            m_messages.Clear();
        }
        StartFade();
    }
    return QWidget::event(event);
}

void CBalloonWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    DrawShape(painter, m_size, m_placement);
    CAutoBaseLock lock(m_lock);
    for (const BalloonMessage& m : m_messages.Messages()) {
        if (m.remainingMs <= 0) continue;
        DrawIcon(painter, BalloonIconKind(m.icon), ToQRect(m.iconBox));
        DrawText(painter, TitleFont(), kTitleColor, ToQRect(m.titleRect), Unified(m.title), m.titleLineGap);
        DrawText(painter, BodyFont(), Qt::black, ToQRect(m.textRect), Unified(m.text), m.textLineGap);
    }
    const QRect close = CloseButtonRect();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(m_overClose ? palette().color(QPalette::Highlight).darker(130) : palette().color(QPalette::Mid));
    painter.setBrush(m_overClose ? palette().color(QPalette::Highlight) : palette().color(QPalette::Button));
    painter.drawEllipse(close.adjusted(0, 0, -1, -1));
    painter.setPen(QPen(m_overClose ? Qt::white : Qt::black, 3));
    const QRect cross = close.adjusted(6, 6, -6, -6);
    painter.drawLine(cross.topLeft(), cross.bottomRight());
    painter.drawLine(cross.topRight(), cross.bottomLeft());
}

void CBalloonWnd::enterEvent(QEnterEvent* event) {
    // Time stands still while the pointer is over the balloon, and a fade in progress is reversed;
    // leaveEvent starts the countdown again.
    StopTimers();
    m_opacity = 255;
    setWindowOpacity(1.0);
    m_mouseInside = true;
    QWidget::enterEvent(event);
}

void CBalloonWnd::leaveEvent(QEvent* event) {
    m_mouseInside = false;
    m_overClose = false;
    // A leave event reaching a hidden balloon must not start the timer again.
    if (isVisible()) {
        bool revived;
        {
            CAutoBaseLock lock(m_lock);
            // Has to be checked before ExtendTo, which raises the remaining times. Messages that
            // had expired were left out of the drawing, so their return needs a new layout.
            revived = std::any_of(Messages().begin(), Messages().end(),
                                  [](const BalloonMessage& m) { return m.remainingMs <= 0; });
            m_messages.ExtendTo(kBalloonMouseLeaveMinMs);
        }
        if (revived) Relayout();
        m_tickTimer.start();
    }
    update();
    QWidget::leaveEvent(event);
}

void CBalloonWnd::mouseMoveEvent(QMouseEvent* event) {
    const bool over = CloseButtonRect().contains(event->position().toPoint());
    // Repaints only when the pointer crosses the button's edge, not on each move.
    if (over != m_overClose) {
        m_overClose = over;
        update();
    }
}

void CBalloonWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) raise();
}

void CBalloonWnd::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && CloseButtonRect().contains(event->position().toPoint())) Hide();
}
