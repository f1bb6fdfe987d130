#pragma once
// The balloon tip: a frameless tool window shaped as a speech bubble whose pointer touches an
// anchor, listing keyed messages newest first. Each message expires on its own; the balloon
// fades out when the last has expired. It never takes the focus.
#include <QPointer>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include "Korvel_Common.h"
#include "balloon_model.h"

class CBalloonWnd : public QWidget {
    Q_OBJECT
public:
    // owner: the control whose top-level window owns the balloon.
    explicit CBalloonWnd(QWidget* owner);
    ~CBalloonWnd() override;

    // Adds or updates one message and shows the balloon at anchorRect (screen coordinates).
    void Show(const QString& title, const QString& text, int icon, QWidget* anchorWindow, const QRect& anchorRect,
              int key, int textLineGap = -1);
    // Removes the message with that key; hides the balloon when none is left.
    void HideMessage(int key);
    // Hides the window and deletes every message.
    void Hide();

    void SetHideOnFocusLoss(bool on) { m_hideOnFocusLoss = on; }
    bool HideOnFocusLoss() const { return m_hideOnFocusLoss; }

    const std::vector<BalloonMessage>& Messages() const { return m_messages.Messages(); }
    const BalloonPlacement& Placement() const { return m_placement; }
    BalloonSize Size() const { return m_size; }
    int Opacity() const { return m_opacity; }
    bool TickRunning() const { return m_tickTimer.isActive(); }
    bool FadeRunning() const { return m_fadeTimer.isActive(); }
    QRect CloseButtonRect() const;
    // For assistive technology: the newest message's title (its text when it has none), and the
    // titles and texts of all messages shown.
    QString AccessibleTitle() const;
    QString AccessibleText() const;

    // The timers' bodies; public so a test can step them without waiting.
    void OnTick();
    void OnFadeTick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void Relayout();
    void StartFade();
    void StopTimers();
    QRect AnchorWindowRect() const;

    CBaseLock m_lock;  // the message list, against the timers and painting
    CBalloonMessageList m_messages;
    QPointer<QWidget> m_anchorWindow;
    QRect m_anchorWindowRectAtShow;
    QRect m_anchorRect;
    BalloonPlacement m_placement;
    BalloonSize m_size;
    QTimer m_tickTimer;
    QTimer m_fadeTimer;
    int m_opacity = 255;
    bool m_mouseInside = false;
    bool m_overClose = false;
    bool m_hideOnFocusLoss = true;
};
