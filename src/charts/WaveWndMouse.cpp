// CWaveWnd: wheel zoom, drag, double-click reset and the tooltip that follows the mouse.
#include "WaveWnd.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>

#include "ChartImageExport.h"

void CWaveWnd::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    emit clicked();
    // Qt grabs the mouse for the pressed widget until release, which stands in for capture.
    if (InteractionEnabled()) {
        // The anchor is the row that mouseMoveEvent measures the drag from, and m_firstMove tells
        // DragStepDue that no step of this drag has been taken yet.
        m_dragAnchor = event->position().toPoint();
        m_dragging = true;
        m_firstMove = true;
    }
}

void CWaveWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    if (InteractionEnabled()) {
        m_dragging = false;
        m_firstMove = false;
    }
}

void CWaveWnd::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Deliberately not a press: the second click of a pair starts no drag.
    if (event->button() != Qt::LeftButton) return;
    emit doubleClicked();
    if (!InteractionEnabled()) return;
    m_displayMin = m_configuredMin;
    m_displayMax = m_configuredMax;
    SetYAxesRange(ResetValueMin, ResetValueMax);
    // The horizontal axes go back to the full X range; their two bands are marked dirty so that
    // the new limits are drawn.
    for (CCoordinate* axis : {&TopAxis, &BottomAxis}) {
        axis->Min = m_xFirst;
        axis->Max = m_xLast;
    }
    m_bandDirty[kTopBand] = m_bandDirty[kBottomBand] = true;
    Invalidate();
}

void CWaveWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    if (AnyWaveEnabled() && m_dragging) {
        const int dy = point.y() - m_dragAnchor.y();
        // The anchor moves only when a step is taken, so movements that DragStepDue turns down add
        // up. After a press at row 100, a refused move to 101 leaves dy at 3 when the mouse
        // reaches 103; once that is taken, the next dy counts from 103.
        if (DragY && DragStepDue(dy, m_firstMove)) {
            m_firstMove = false;
            m_dragAnchor.setY(point.y());
            ShiftRangeByRows(m_displayMin, m_displayMax, m_plotRect, dy);
            SetYAxesRange(m_displayMin, m_displayMax);
            Invalidate();
        }
        // A drag never reaches the tooltip code below, even when DragY is off.
        return;
    }
    m_tracking = true;  // Qt reports the leave by itself
    if (m_waveCount <= 0) return;
    if (m_plotRect.Contains(point)) {
        if (point != m_tooltipPoint) {
            m_tooltipPoint = point;
            UpdateTooltip();
        }
    } else {
        HideTooltip();
    }
}

void CWaveWnd::leaveEvent(QEvent* event)
{
    m_tracking = false;
    if (m_waveCount > 0 && m_tooltipActive) HideTooltip();
    QWidget::leaveEvent(event);
}

void CWaveWnd::wheelEvent(QWheelEvent* event)
{
    // Ctrl alone belongs to the owning page (X zoom); the event is always passed on.
    event->ignore();
    if (!WheelZoomY) return;
    const QPoint point = event->position().toPoint();
    if (!m_plotRect.Contains(point) || !AnyWaveEnabled()) return;
    // The test is for Ctrl exactly: Ctrl with Shift, or Ctrl with a mouse button held, still zooms
    // Y here.
    if (event->modifiers() == Qt::ControlModifier && event->buttons() == Qt::NoButton) return;
    ZoomRangeAt(m_displayMin, m_displayMax, m_plotRect, point.y(), event->angleDelta().y() > 0);
    SetYAxesRange(m_displayMin, m_displayMax);
    Invalidate();
}

void CWaveWnd::HideTooltip()
{
    // QToolTip shows one tip for the whole application, so it is hidden only if this chart put it
    // up.
    if (m_tooltipActive) QToolTip::hideText();
    m_tooltipActive = false;
}

void CWaveWnd::UpdateTooltip()
{
    // Columns count from the plot's right edge when mirrored: with right at 500, a mouse at x 480
    // gives column 20.
    const int column = MirrorX ? m_plotRect.right - m_tooltipPoint.x() : m_tooltipPoint.x() - m_plotRect.left;
    const int row = m_tooltipPoint.y() - m_plotRect.top;
    // The nearest curve wins by vertical distance in the mouse's column, and must be closer than
    // the client height. The comparison is strict, so on a tie the lower index stays: for row 40,
    // curves at rows 35 and 45 are both 5 away and the first is kept.
    double best = m_clientHeight;
    int chosenWave = -1, chosenIndex = 0;
    double chosenValue = 0.0;
    for (int i = 0; i < m_waveCount; ++i) {
        int index = 0, y = 0;
        double value = 0.0;
        if (!(*m_waves)[i].Buffer.HitTest(m_plotRect, m_displayMin, m_displayMax, column, index, value, y)) continue;
        const double distance = std::abs(row - y);
        if (distance < best) {
            best = distance;
            chosenWave = i;
            chosenIndex = index;
            chosenValue = value;
        }
    }
    if (!m_tooltipReady || chosenWave < 0) return;

    std::string text;
    if (TooltipListener != nullptr)
        text = TooltipListener->GetTooltipText(chosenWave, chosenIndex, m_sampleCount, chosenValue, m_xFirst, m_xLast,
                                               QPoint(column, row), &m_plotRect, TooltipListenerContext);
    m_tooltipText = QString::fromStdString(text);
    m_tooltipActive = true;
    // With no listener or an empty answer the text is empty, and showText then hides the tip
    // instead of showing one.
    QToolTip::showText(mapToGlobal(m_tooltipPoint), m_tooltipText, this);
}

void CWaveWnd::contextMenuEvent(QContextMenuEvent* event)
{
    HideTooltip();
    PopupChartImageMenu(this, event->globalPos());
    event->accept();
}
