// The page's time-axis navigation: dragging the window along the slice and zooming it with
// Ctrl+wheel. It sees the charts' mouse input first and passes it on unchanged, so the charts'
// own Y drag and Y zoom act on the same gestures.
#include <QMouseEvent>
#include <QWheelEvent>

#include "CaptureCharts.h"
#include "DataProcessDlg.h"
#include "HeatMapWnd.h"
#include "WaveWnd.h"

bool CDataProcessDlg::eventFilter(QObject* watched, QEvent* event) {
    auto* chart = qobject_cast<CWaveWnd*>(watched);
    if (watched == m_heatMap && m_heatMap)
        HandleChartMouse(m_heatMap, WaveRect::FromQRect(m_heatMap->PlotRect()), m_heatMap->View().mirrorX, event);
    if (chart && std::find(std::begin(m_chartWnds), std::end(m_chartWnds), chart) != std::end(m_chartWnds)) {
        HandleChartMouse(chart, chart->GetPlotRect(), chart->MirrorX != 0, event);
        // The legends sit below the top of the plot, which moves with the chart's size; queued,
        // so the chart has laid out its new plot first.
        if (event->type() == QEvent::Resize)
            QMetaObject::invokeMethod(this, [this, chart] { m_charts->PlaceLegends(chart); }, Qt::QueuedConnection);
    }
    return QWidget::eventFilter(watched, event);
}

bool CDataProcessDlg::HandleChartMouse(QWidget* chart, const WaveRect& plot, bool mirrorX, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const QPoint point = mouse->position().toPoint();
        if (mouse->button() == Qt::LeftButton && plot.Contains(point)) {
            m_dragChart = chart;
            m_dragPress = point;
            m_dragStart = m_window.start;
        }
        return false;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_dragChart = nullptr;
        return false;
    case QEvent::MouseMove: {
        if (m_dragChart != chart)
            return false;
        const QPoint point = static_cast<QMouseEvent*>(event)->position().toPoint();
        if (!plot.Contains(point)) {
            m_dragChart = nullptr;
            return false;
        }
        const TimeWindow dragged = DragTimeWindow(m_window, m_dragStart, m_dragPress.x(), point.x(), plot.Width(),
                                                  m_scan.SliceLength(), mirrorX);
        // An unchanged window would be fed the same samples again (a capture feeds by itself).
        if (dragged != m_window)
            ShowWindow(dragged);
        return false;
    }
    case QEvent::Wheel: {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint point = wheel->position().toPoint();
        if (wheel->modifiers() != Qt::ControlModifier || !plot.Contains(point))
            return false;
        const int delta = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
        const TimeWindow zoomed = ZoomTimeWindow(m_window, delta > 0, point.x(), plot.left, plot.Width(),
                                                 m_scan.SliceLength(), m_settings.RadarDataFPS, mirrorX);
        if (zoomed != m_window)
            ShowWindow(zoomed);
        return false;
    }
    default: return false;
    }
}

void CDataProcessDlg::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        m_dragChart = nullptr;
}
