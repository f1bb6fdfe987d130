#pragma once
// The realtime page's three charts: motion and motionless energy per range gate against their
// thresholds, and the range over the last minute above the presence bar. Configuration, reset
// and the listeners run on the interface thread; Feed runs on the worker and only appends to the
// charts' locked buffers and asks for repaints.
#include <QFont>

#include <atomic>
#include <cstdint>
#include <string>

#include "ObjectInfoSettings.h"
#include "PageChartStyle.h"
#include "ParameterSet.h"
#include "RadarReport.h"
#include "RealtimeReportState.h"
#include "WaveWnd.h"

class CRealtimeCharts : public IWaveWndDrawListener, public IWaveWndTooltipListener {
public:
    enum Context : uint64_t { kMotionContext = 0, kMotionlessContext = 1, kRangeContext = 2 };

    CRealtimeCharts(CWaveWnd* motion, CWaveWnd* motionless, CWaveWnd* range, const ObjectInfoSettings& settings,
                    const CStateHistory& history, const CLatestReport& latest);

    // Thresholds, maximum range and range resolution the charts show (a copy).
    void SetParameters(const ParameterSet& params);
    // The whole set-up for scale factor s; empties the charts and restores the threshold lines.
    void Configure(double scale);
    // Empties the charts and draws the threshold lines again.
    void ResetToThresholds();
    // The two legends of a gate chart, below the top of its plot as it is now.
    void PlaceLegends(CWaveWnd* chart);
    // Worker thread: one report into all three charts.
    void Feed(const RadarReport& report);

    CWaveWnd* Motion() const { return m_motion; }
    CWaveWnd* Motionless() const { return m_motionless; }
    CWaveWnd* Range() const { return m_range; }
    const QFont& TextFont() const { return m_textFont; }

    static constexpr double kRangeAxisMax = page_chart::kRangeAxisMax;
    // Title colours of the range chart (0xAARRGGBB): flags set in the state's high nibble, or not.
    static constexpr uint32_t kFlaggedTitleColor = 0xffffff00;
    static constexpr uint32_t kTitleColor = 0xffffffff;

    // IWaveWndDrawListener
    void OnDrawBackground(QPainter& painter, QImage& layer, uint8_t* pixels, int width, int height, int stride,
                          const WaveRect& rect, uint64_t context) override;
    int OnDrawWave(QPainter& painter, QImage& backBuffer, uint8_t* pixels, int clientWidth, int clientHeight,
                   int stride, const WaveRect& plotRect, int waveIndex, std::vector<QPoint>& points, int lineWidth,
                   uint32_t color, uint64_t context) override;
    void OnDrawForeground(QPainter& painter, QImage& backBuffer, uint8_t* pixels, int clientWidth, int clientHeight,
                          int stride, const WaveRect& plotRect, uint64_t context) override;
    // IWaveWndTooltipListener
    std::string GetTooltipText(int waveIndex, int sampleIndex, int sampleCount, double value, double xFirst,
                               double xLast, QPoint mouse, const WaveRect* plotRect, uint64_t context) override;

private:
    void ConfigureGateChart(CWaveWnd* chart, uint64_t context, const GateChartSettings& settings, int titleId,
                            uint32_t thresholdColor);
    void ConfigureRangeChart();
    void ShowThresholds(CWaveWnd* chart, const double* thresholds);

    CWaveWnd* m_motion;
    CWaveWnd* m_motionless;
    CWaveWnd* m_range;
    const ObjectInfoSettings& m_settings;
    const CStateHistory& m_history;
    const CLatestReport& m_latest;
    double m_scale = 1.0;
    QFont m_textFont;
    double m_trigger[kGateCount] = {};
    double m_motionlessHold[kGateCount] = {};
    double m_detectRangeMax = 10.5;
    double m_rangeResolution = 0.7;
    std::atomic<bool> m_historyChanged{false};
    std::vector<uint8_t> m_historyCopy;  // interface thread, reused per paint
};
