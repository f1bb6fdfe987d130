// The page's pointer handling: the interference balloon on hovering over the state picture, the
// storage estimate balloon, and the Ctrl+triple-click that opens the saturation detection dialog.
#include <QMouseEvent>
#include <QPushButton>

#include "CASkinButton.h"
#include "CBalloonWnd.h"
#include "ObjectInfoDlg.h"
#include "StringTable.h"

namespace {

constexpr int kTextStorageEstimate = 10121;
constexpr int kInterferenceKey = 1;
constexpr int kStorageKey = 2;
constexpr int kInterferenceLineGap = 5;
constexpr uint32_t kGestureClickMs = 500;
constexpr int kGestureClicks = 3;

QRect ScreenRect(const QWidget* widget) { return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()); }

// The anchor narrowed to the horizontal centre of rect, and to its vertical centre when asked.
QRect CentreAnchor(const QRect& rect, bool centreVertically) {
    // The QRect built from two corner points includes both, so the strip is five pixels wide: with
    // a centre x of 49 it covers 47 to 51.
    const QPoint c = rect.center();
    const int top = centreVertically ? c.y() - 2 : rect.top();
    const int bottom = centreVertically ? c.y() + 2 : rect.bottom();
    return QRect(QPoint(c.x() - 2, top), QPoint(c.x() + 2, bottom));
}

}  // namespace

QRect CObjectInfoDlg::StatePictureRect() const { return m_statePicture->geometry(); }

void CObjectInfoDlg::ShowInterferenceBalloon(QWidget* anchor, bool centreVertically) {
    m_balloon->Show(QString(), m_interferenceText, 0, anchor, CentreAnchor(ScreenRect(anchor), centreVertically),
                    kInterferenceKey, kInterferenceLineGap);
}

void CObjectInfoDlg::ShowStorageEstimate() {
    CBaseStringW size;
    FormatFileSizeW(m_settings.StorageBytesPerHour(), size);
    QString text = LoadStringById(kTextStorageEstimate);
    text.replace(QLatin1String("%s"), QString::fromStdString(size));
    // Whatever balloon is up goes first, since the page shares one balloon between this estimate
    // and the interference text.
    m_balloon->Hide();
    m_balloon->Show(QString(), text, 0, m_startButton, CentreAnchor(ScreenRect(m_startButton), false), kStorageKey,
                    -1);
}

void CObjectInfoDlg::mouseMoveEvent(QMouseEvent* event) {
    QWidget::mouseMoveEvent(event);
    const QPoint point = event->position().toPoint();
    // m_lastHoverPoint is set only when the balloon is shown, so a repeated move event at that
    // same spot does not bring back a balloon that has since closed.
    if (!PowerAbnormal() || point == m_lastHoverPoint)
        return;
    if (!StatePictureRect().contains(point)) {
        m_hover = false;
        return;
    }
    // On entering the picture, a balloon opened for something else is hidden; otherwise the
    // visibility test below would keep the interference text from showing.
    if (!m_hover) {
        m_balloon->Hide();
        m_hover = true;
    }
    if (m_balloon->isVisible())
        return;
    m_lastHoverPoint = point;
    ShowInterferenceBalloon(m_statePicture, true);
}

void CObjectInfoDlg::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hover = false;
}

void CObjectInfoDlg::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (event->button() != Qt::LeftButton || !(event->modifiers() & Qt::ControlModifier))
        return;
    // A Ctrl press that starts outside the picture cancels the count even if the button is then
    // released inside it.
    if (!StatePictureRect().contains(event->position().toPoint())) {
        m_gestureLastTime = 0;
        m_gestureCount = 0;
    }
}

void CObjectInfoDlg::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        HandleGestureRelease(event->position().toPoint(), event->modifiers() & Qt::ControlModifier);
}

void CObjectInfoDlg::HandleGestureRelease(QPoint point, bool ctrl) {
    // A release without Ctrl is ignored rather than treated as a break, so the count and its time
    // stay as they were.
    if (!ctrl)
        return;
    if (!StatePictureRect().contains(point)) {
        m_gestureLastTime = 0;
        m_gestureCount = 0;
        return;
    }
    const uint32_t now = uint32_t(MS_GetTime());
    // The gap is measured from the previous release, not from the first. Releases at 1000, 1400
    // and 1800 ms complete the gesture; with the third at 1900 ms the limit 1400 + 500 is reached
    // and that release counts as a new first one.
    if (m_gestureCount != 0 && now >= m_gestureLastTime + kGestureClickMs) {
        m_gestureLastTime = now;
        m_gestureCount = 1;
        return;
    }
    ++m_gestureCount;
    m_gestureLastTime = now;
    if (m_gestureCount < kGestureClicks)
        return;
    // The count is cleared before the conditions are tested, so a completed gesture that opens
    // nothing, for instance during a run, still has to be repeated from the first click.
    m_gestureLastTime = 0;
    m_gestureCount = 0;
    if (!m_running && IsConnected() && m_saturationDialog) {
        m_saturationDialog->show();
        m_saturationDialog->raise();
        m_saturationDialog->activateWindow();
    }
}
