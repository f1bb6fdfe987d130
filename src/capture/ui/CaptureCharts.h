#pragma once
// The capture page's three charts: one gate's motion and motionless energy against their
// thresholds, and the range of the strongest moving target, over a window of the slice's frames
// (newest at the left). Configuration, Show and the listeners run on the interface thread;
// FeedEnergyWaves also runs on the worker. Every feed holds the scan's read lock, which orders
// it against the worker's feeds and against a new file's zeroing.
#include <cstdint>
#include <string>
#include <vector>

#include "DataProcessSettings.h"
#include "NoiseScan.h"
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
    // Any thread: the energy and range waves again from the current window and gate.
    void FeedEnergyWaves();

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
    const double* EnergySeries(int index) const;
    // Appends the window of series (zeros for frames not decoded yet) to a wave; lock held.
    void AppendWindow(CWaveWnd* chart, const double* series, int frameCount);
    void AppendConstant(int index, double value);
    void ReleaseScratch();
    static constexpr size_t kKeptScratch = 64 * 1024;

    CWaveWnd* m_charts[3];
    const DataProcessSettings& m_settings;
    const CNoiseScan& m_scan;
    double m_scale = 1.0;
    // Written by the interface thread under the scan's read lock, read by feeds under it.
    TimeWindow m_window;
    int m_gate = 0;
    std::vector<double> m_scratch;  // under the lock: thresholds and windows that need zeros
    // What the threshold waves hold: n copies of the value. Refilling 2 x n samples per drag
    // step would be most of the step's cost for a day's slice.
    struct ConstantWave {
        int count = -1;
        double value = 0;
    } m_constant[2];
};
