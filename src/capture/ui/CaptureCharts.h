#pragma once
// The capture page's three charts: one gate's motion and motionless energy against their
// thresholds, and the range of the strongest moving target, over a window of the slice's frames
// (newest at the left). The energy and range waves are views of the scan's arrays, drawn from
// their min/max summaries at paint time and never copied; the thresholds are one value each.
// Configuration, Show and the listeners run on the interface thread; FeedEnergyWaves also runs
// on the worker.
#include <cstdint>
#include <string>
#include <vector>

#include "DataProcessSettings.h"
#include "NoiseScan.h"
#include "NoiseScanSummary.h"
#include "PageChartStyle.h"
#include "ParameterSet.h"
#include "TimeWindow.h"
#include "WaveWnd.h"

class CCaptureCharts : public IWaveWndDrawListener, public IWaveWndTooltipListener {
public:
    enum Context : uint64_t { kMotionContext = 0, kMotionlessContext = 1, kRangeContext = 2 };
    static constexpr double kRangeAxisMax = page_chart::kRangeAxisMax;

    CCaptureCharts(CWaveWnd* motion, CWaveWnd* motionless, CWaveWnd* range, const DataProcessSettings& settings,
                   const CNoiseScan& scan);

    // The whole set-up for scale factor s; the charts are empty afterwards.
    void Configure(double scale);
    // The legends below the top of a gate chart's plot as it is now.
    void PlaceLegends(CWaveWnd* chart);

    // Interface thread: shows window of gate's arrays, with the thresholds of params.
    void Show(const TimeWindow& window, int gate, const ParameterSet& params);
    // Any thread: the energy and range waves are drawn again (they read the arrays as they are).
    void FeedEnergyWaves();
    // The summaries the charts draw from.
    const CNoiseScanSummary& Summary() const { return m_summary; }

    const TimeWindow& Window() const { return m_window; }
    int Gate() const { return m_gate; }
    CWaveWnd* Chart(int index) const { return m_charts[index]; }

    // IWaveWndDrawListener
    int OnDrawWave(QPainter& painter, QImage& backBuffer, uint8_t* pixels, int clientWidth, int clientHeight,
                   int stride, const WaveRect& plotRect, int waveIndex, std::vector<QPoint>& points, int lineWidth,
                   uint32_t color, uint64_t context) override;
    // IWaveWndTooltipListener
    std::string GetTooltipText(int waveIndex, int sampleIndex, int sampleCount, double value, double xFirst,
                               double xLast, QPoint mouse, const WaveRect* plotRect, uint64_t context) override;

private:
    void ConfigureChart(int index);
    // Series of the scan chart index shows for the current gate.
    int EnergySeries(int index) const;

    CWaveWnd* m_charts[3];
    const DataProcessSettings& m_settings;
    const CNoiseScan& m_scan;
    CNoiseScanSummary m_summary;
    double m_scale = 1.0;
    // Interface thread.
    TimeWindow m_window;
    int m_gate = 0;
};
