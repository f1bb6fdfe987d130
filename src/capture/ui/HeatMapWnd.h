#pragma once
// The capture page's heat map of all sixteen gates over the time window (HeatMapPainter), with
// a tooltip that names time, gate, range and dB under the mouse, the chart-image context menu,
// and a textual summary for assistive technology. The page moves its window and forwards its
// mouse input to the same time-axis navigation as the charts.
#include <QWidget>

#include <atomic>
#include <memory>

#include "FrameSeriesSummary.h"
#include "HeatMapPainter.h"
#include "PictureAhead.h"

class CHeatMapWnd : public QWidget {
    Q_OBJECT
public:
    explicit CHeatMapWnd(QWidget* parent = nullptr);
    ~CHeatMapWnd() override;

    // What the cells show (not owned); nothing is drawn in the plot without it. Returns once no
    // picture in the making reads the previous one.
    void SetSummary(const IFrameSeriesSummary* summary);
    void SetView(const HeatMapView& view);
    const HeatMapView& View() const { return m_view; }
    // The cells' rectangle in widget coordinates.
    QRect PlotRect() const;
    // Any thread: one repaint soon, requests coalescing while one is pending (a capture adds
    // frames many times a second).
    void RequestRepaint();
    // While shown, a changed view or summary has its picture made on a worker thread until the
    // paint that shows it (on by default); off, every paint draws in place. The pixels are the same.
    void SetPaintAhead(bool on);

    const IFrameSeriesSummary& Summary() const;
    QString TooltipText() const { return m_tooltipText; }
    QString SummaryText();

signals:
    void doubleClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void ShowTooltip(QPoint point);
    // What is shown changed: a repaint, its picture started ahead.
    void Changed();
    // The picture made ahead for this paint, if painter takes it as it is; else null.
    QImage PictureFor(const QPainter& painter);

    const IFrameSeriesSummary* m_summary = nullptr;
    HeatMapView m_view;
    QString m_tooltipText;
    QPoint m_tooltipPoint{-1, -1};
    std::atomic<bool> m_repaintPending{false};
    bool m_paintAhead = true;
    uint64_t m_changes = 0;  // counts Changed(): the key of the picture asked for
    CPictureAhead m_ahead;
};

// Registers the assistive-technology interface of every CHeatMapWnd; safe to call repeatedly.
void InstallHeatMapAccessibleFactory();
