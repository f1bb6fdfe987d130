/*
 * Sets up three chart widgets, feeds them radar reports and paints the extras they need through
 * draw and tooltip callbacks. SetParameters only stores values; Configure or ResetToThresholds
 * must follow before new threshold lines appear, and the gate axis and its scale change only with
 * Configure. Feed then appends live samples and requests repaints, during which the callbacks add
 * the presence bar, the shading and the text. One object listens to all three charts, so each
 * callback uses the context value given at attachment to tell them apart.
 */
#include "RealtimeCharts.h"

#include <QPainter>

#include <algorithm>

#include "PageChartSetup.h"
#include "RealtimeDisplayRules.h"
#include "StringTable.h"
#include "UiFont.h"

namespace {

constexpr uint32_t kMotionlessTextColor = 0xff0080c0;  // 0xAARRGGBB
// The axis labels assume 60: six labels in steps of 10 and then T0. The tooltip of the range chart
// has its own 60.0, so a change here must be made there too.
constexpr int kRangeSeconds = 60;

}  // namespace

// Settings, history and latest report are kept as references and read again while painting, so
// they must outlive this object. The font is unscaled until Configure replaces it.
CRealtimeCharts::CRealtimeCharts(CWaveWnd* motion, CWaveWnd* motionless, CWaveWnd* range,
                                 const ObjectInfoSettings& settings, const CStateHistory& history,
                                 const CLatestReport& latest)
    : m_motion(motion),
      m_motionless(motionless),
      m_range(range),
      m_settings(settings),
      m_history(history),
      m_latest(latest),
      m_textFont(UiFont(8.0)) {}

void CRealtimeCharts::SetParameters(const ParameterSet& params) {
    // The whole source array is copied, so it must not hold more than kGateCount values.
    std::copy(std::begin(params.TriggerThreshold), std::end(params.TriggerThreshold), m_trigger);
    std::copy(std::begin(params.MotionlessHoldThreshold), std::end(params.MotionlessHoldThreshold), m_motionlessHold);
    m_detectRangeMax = params.DetectRangeMax;
    m_rangeResolution = params.RangeResolution;
}

void CRealtimeCharts::Configure(double scale) {
    // The scale is stored first because the chart set-up below reads m_scale for its line widths,
    // fonts and bands.
    m_scale = scale;
    m_textFont = UiFont(8.0 * scale);
    ConfigureGateChart(m_motion, kMotionContext, m_settings.Motion, 10310, page_chart::kTriggerWaveColor);
    // Thresholds go in after the chart set-up, which clears the waves and would wipe them.
    ShowThresholds(m_motion, m_trigger);
    ConfigureGateChart(m_motionless, kMotionlessContext, m_settings.Motionless, 10320,
                       page_chart::kMotionlessWaveColor);
    ShowThresholds(m_motionless, m_motionlessHold);
    ConfigureRangeChart();
}

void CRealtimeCharts::ConfigureGateChart(CWaveWnd* chart, uint64_t context, const GateChartSettings& settings,
                                         int titleId, uint32_t thresholdColor) {
    // Scaled sizes are cut to whole numbers, not rounded: 8 at a scale of 1.1 gives 8, at 1.25
    // gives 10.
    const auto S = [this](double size) { return int(size * m_scale); };
    AttachChartListeners(chart, this, this, context);
    SetEnergyWaves(chart, S(double(settings.WaveLineWidth)), thresholdColor);

    chart->PlotBackFill = 1;
    chart->PlotBackColor = settings.ActiveColor;
    chart->ValueAutoScale = int(settings.ValueAutoScale);
    chart->SetValueRange(double(settings.ValueDisplayMin), double(settings.ValueDisplayMax));
    chart->SetSampleCount(kGateCount);
    // A gate chart receives kGateCount values at a time, one full profile per append, whereas the
    // range chart turns this off and grows by single samples.
    chart->SetWholeFrames(1);
    chart->ClearWaves();

    SetChartHeadings(chart, m_scale, LoadStringUtf8(titleId), 10, "dB", 8);

    ShowLeftBand(chart, m_scale);
    ShowBottomBand(chart, m_scale);

    chart->SetXAxisFont(S(8), 1);
    chart->SetYAxisFont(S(8));
    chart->TopAxis.TickCount = chart->BottomAxis.TickCount = 6;
    // The axis length follows the range resolution: 0.7 m per gate gives 0 to 10.5 m.
    chart->SetXRange(0, m_rangeResolution * 15);
    chart->LeftAxis.TickCount = chart->RightAxis.TickCount = 5;

    chart->InitWindow();
    chart->RecreateBuffers();

    // Legends come last because their position depends on the plot's top, which the headings,
    // bands and fonts above can move.
    PlaceLegends(chart);
}

void CRealtimeCharts::PlaceLegends(CWaveWnd* chart) {
    const bool motion = chart == m_motion;
    PlaceGateLegends(chart, m_scale, 20, 16, motion ? 10313 : 10323, motion ? 10314 : 10324,
                     motion ? page_chart::kTriggerLegendColor : page_chart::kMotionlessLegendColor);
}

void CRealtimeCharts::ConfigureRangeChart() {
    const auto S = [this](double size) { return int(size * m_scale); };
    CWaveWnd* chart = m_range;
    AttachChartListeners(chart, this, this, kRangeContext);
    // No threshold colour is passed, as this chart has a single wave, the measured range.
    SetEnergyWaves(chart, S(double(m_settings.DistanceWaveLineWidth)), std::nullopt);
    chart->PlotBackFill = 1;
    chart->PlotBackColor = m_settings.DistanceInactiveColor;

    chart->SetValueRange(0, kRangeAxisMax);
    // One sample per history entry keeps the range line and the presence bar on the same time
    // base.
    chart->SetSampleCount(m_history.Length());
    chart->SetWholeFrames(0);
    chart->ClearWaves();

    SetChartHeadings(chart, m_scale, LoadStringUtf8(10330), 15, LoadStringUtf8(10331), 8, LoadStringUtf8(10332));

    ShowLeftBand(chart, m_scale);
    chart->SetYAxisFont(S(8));
    chart->LeftAxis.TickCount = chart->RightAxis.TickCount = 5;
    FixRangeAxes(chart);

    ShowBottomBand(chart, m_scale);
    chart->SetXAxisFont(S(8), 0);
    // The axis runs backwards, from 60 seconds ago at the left to now at the right; the labels
    // below read T0-60, T0-50 and so on to T0.
    chart->SetXRange(kRangeSeconds, 0);
    for (CCoordinate* axis : {&chart->TopAxis, &chart->BottomAxis}) {
        axis->ClearLabels();
        for (int i = 0; i < 6; ++i)
            axis->AddLabel(i, StringFormat("T0-%d", kRangeSeconds - 10 * i));
        axis->AddLabel(6, "T0");
        axis->TickCount = 7;
    }

    chart->InitWindow();
    chart->RecreateBuffers();
    chart->ClearWaves();
}

void CRealtimeCharts::ShowThresholds(CWaveWnd* chart, const double* thresholds) {
    // Wave 1 holds the threshold line and wave 0 the live energy. If the chart has no second wave,
    // only the repaint is requested.
    if (CWaveBuffer* buffer = chart->GetWaveBuffer(1))
        buffer->AppendSamples(thresholds, kGateCount);
    chart->Invalidate();
}

void CRealtimeCharts::ResetToThresholds() {
    m_motion->ClearWaves();
    ShowThresholds(m_motion, m_trigger);
    m_motionless->ClearWaves();
    ShowThresholds(m_motionless, m_motionlessHold);
    m_range->ClearWaves();
}

void CRealtimeCharts::Feed(const RadarReport& report) {
    for (auto [chart, values] : {std::pair{m_motion, report.motionDb}, std::pair{m_motionless, report.motionlessDb}}) {
        // Only wave 0 is appended to, so the threshold line in wave 1 stays. The buffer is used
        // without a null test, so the charts must be configured before the first report.
        chart->GetWaveBuffer(0)->AppendSamples(values, kGateCount);
        chart->Invalidate();
    }
    // Only the high nibble matters here: state 0x12 gives the flagged colour, 0x02 the normal one.
    m_range->SetLabelColor((report.state & 0xF0) ? kFlaggedTitleColor : kTitleColor);
    const double metres = report.RangeMeters();
    m_range->GetWaveBuffer(0)->AppendSamples(&metres, 1);
    m_historyChanged = true;
    // The presence bar is painted into the background layer, so a plain Invalidate would show the
    // old bar again; the layer has to be rebuilt.
    m_range->MarkPlotLayerDirty();
    m_range->Invalidate();
}

void CRealtimeCharts::OnDrawBackground(QPainter& painter, QImage&, uint8_t*, int, int, int, const WaveRect& rect,
                                       uint64_t context) {
    if (context != kRangeContext)
        return;
    // The bar is drawn at every rebuild of the layer, so a rebuild for another reason (a resize)
    // keeps it; the flag only records that the history moved.
    m_historyChanged = false;
    // Painting works from a copy, so reports arriving on the worker meanwhile cannot change the
    // bar halfway through.
    m_history.Snapshot(m_historyCopy);
    const QColor color = QColor::fromRgba(m_settings.DistanceActiveColor);
    for (const auto& [x1, x2] : HistoryBarRuns(m_historyCopy, rect.left, rect.right))
        painter.fillRect(QRect(x1, rect.top, x2 - x1, rect.Height()), color);
}

int CRealtimeCharts::OnDrawWave(QPainter&, QImage&, uint8_t*, int, int, int, const WaveRect& plotRect, int,
                                std::vector<QPoint>& points, int, uint32_t, uint64_t context) {
    if (context != kRangeContext)
        return 0;
    const int cut = RangeLineCut(plotRect.left, plotRect.right, m_history.FillCount(), m_history.Length());
    // The points are passed by reference, so erasing those left of the cut removes the part of the
    // line for which the history has no entries yet.
    std::erase_if(points, [cut](const QPoint& p) { return p.x() < cut; });
    return 0;
}

void CRealtimeCharts::OnDrawForeground(QPainter& painter, QImage&, uint8_t*, int, int, int, const WaveRect& plotRect,
                                       uint64_t context) {
    if (context != kMotionContext && context != kMotionlessContext)
        return;
    // The low nibble alone decides, so state 0x12 shows the text just as 0x02 does.
    if (context == kMotionlessContext && (m_latest.State() & 0x0F) == 2) {
        painter.save();
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        painter.setFont(m_textFont);
        painter.setPen(QColor::fromRgba(kMotionlessTextColor));
        const QRect layout(plotRect.left + 10, plotRect.top + plotRect.Height() / 6, int(180 * m_scale),
                           int(40 * m_scale));
        painter.drawText(layout, Qt::AlignLeft | Qt::AlignVCenter, QString::fromStdString(LoadStringUtf8(10327)));
        painter.restore();
    }
    const int x0 = InactiveShadeLeft(plotRect.left, plotRect.right, m_detectRangeMax, m_rangeResolution);
    // When the shade would start at or beyond the right edge, nothing is filled. The fill lies
    // over the waves, and fromRgba keeps the colour's alpha, so a translucent setting leaves them
    // visible.
    if (x0 < plotRect.right) {
        const GateChartSettings& chart = context == kMotionContext ? m_settings.Motion : m_settings.Motionless;
        painter.fillRect(QRect(x0, plotRect.top, plotRect.right - x0, plotRect.Height()),
                         QColor::fromRgba(chart.InactiveColor));
    }
}

std::string CRealtimeCharts::GetTooltipText(int waveIndex, int sampleIndex, int, double value, double, double,
                                            QPoint, const WaveRect*, uint64_t context) {
    // Gate index times resolution gives the distance: gate 3 at 0.7 m is 2.1 m.
    const double gateMetres = sampleIndex * m_rangeResolution;
    switch (context) {
    case kMotionContext:
        if (waveIndex == 0) return FormatById(10316, gateMetres, value);
        if (waveIndex == 1) return FormatById(10317, gateMetres, value);
        return {};
    case kMotionlessContext:
        if (waveIndex == 0) return FormatById(10325, gateMetres, value);
        if (waveIndex == 1) return FormatById(10326, gateMetres, value);
        return {};
    case kRangeContext: {
        if (waveIndex != 0) return {};
        const int length = m_history.Length();
        // Turns the sample index into seconds before now: in a history of 600 entries, index 150
        // gives 450 * 60 / 600 = 45. The newest sample, index 599, gives 0.1 rather than 0.
        return FormatById(10333, (length - sampleIndex) * 60.0 / length, value);
    }
    default: return {};
    }
}
