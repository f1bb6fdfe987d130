/*
 * Sets up three wave charts and points them at series of a noise scan without copying samples.
 * Configure styles the charts and clears their waves, so Show has to follow it to give them a
 * window, a gate and thresholds again. After that, new frames need a repaint request and no new
 * data, which is what FeedEnergyWaves sends from the worker. At paint time the charts call back
 * with their index as context, and the draw listener drops the points where no frame has been
 * decoded yet.
 */
#include "CaptureCharts.h"

#include <algorithm>

#include "PageChartSetup.h"
#include "StringTable.h"

namespace {

using page_chart::kMotionlessLegendColor;
using page_chart::kTriggerLegendColor;
constexpr uint32_t kHintColor = 0x7fffffff;  // 0xAARRGGBB
constexpr int kTextHint = 10005;

// Per chart: title, unit, time label, legends (0: none) and their placement, hint label id.
struct ChartTexts {
    int title, titlePoints, unit, unitPoints, time;
    int legend1, legend2;
    uint32_t legend2Color;
    int legendOffset, legendStep;
    uint64_t hintId;
};
// Rows follow the Context values: motion, motionless, range. A unit of 0 stands for the literal
// dB, and the range row has no legends, as PlaceLegends returns before reading them.
constexpr ChartTexts kTexts[3] = {
    {10210, 10, 0, 8, 10212, 10213, 10214, kTriggerLegendColor, 20, 16, 6},
    {10220, 10, 0, 8, 10222, 10223, 10224, kMotionlessLegendColor, 8, 20, 5},
    {10230, 15, 10231, 10, 10232, 0, 0, 0, 0, 0, 3},
};

}  // namespace

CCaptureCharts::CCaptureCharts(CWaveWnd* motion, CWaveWnd* motionless, CWaveWnd* range,
                               const DataProcessSettings& settings, const CNoiseScan& scan)
    : m_charts{motion, motionless, range}, m_settings(settings), m_scan(scan), m_summary(scan) {}

void CCaptureCharts::Configure(double scale) {
    m_scale = scale;
    for (int i = 0; i < 3; ++i)
        ConfigureChart(i);
}

void CCaptureCharts::ConfigureChart(int index) {
    // Truncates rather than rounds: 8 points at scale 1.2 make 9.6 and so 9.
    const auto S = [this](double size) { return int(size * m_scale); };
    CWaveWnd* chart = m_charts[index];
    const ChartTexts& texts = kTexts[index];
    const CaptureChartSettings& settings =
        index == 0 ? m_settings.Motion : index == 1 ? m_settings.Motionless : m_settings.Distance;
    // The index comes back to the listeners as context, which picks the chart there.
    AttachChartListeners(chart, this, this, uint64_t(index));

    std::optional<uint32_t> thresholdColor;
    // The range chart gets no threshold wave, so its colour stays unset.
    if (index != kRangeContext)
        thresholdColor = index == kMotionContext ? page_chart::kTriggerWaveColor : page_chart::kMotionlessWaveColor;
    SetEnergyWaves(chart, S(double(settings.WaveLineWidth)), thresholdColor);
    chart->PlotBackFill = 1;
    chart->PlotBackColor = settings.ActiveColor;
    chart->MirrorX = 1;
    if (index == kRangeContext) {
        chart->ValueAutoScale = 0;
        chart->SetValueRange(0, kRangeAxisMax);
        FixRangeAxes(chart);
    } else {
        chart->ValueAutoScale = int(settings.ValueAutoScale);
        chart->SetValueRange(double(settings.ValueDisplayMin), double(settings.ValueDisplayMax));
    }
    chart->SetWholeFrames(1);
    chart->ClearWaves();

    SetChartHeadings(chart, m_scale, LoadStringUtf8(texts.title), texts.titlePoints,
                     texts.unit ? LoadStringUtf8(texts.unit) : std::string("dB"), texts.unitPoints,
                     LoadStringUtf8(texts.time));

    ShowLeftBand(chart, m_scale);
    ShowBottomBand(chart, m_scale);
    chart->SetXAxisFont(S(8), 0);
    chart->SetYAxisFont(S(8));
    for (CCoordinate* axis : {&chart->LeftAxis, &chart->RightAxis, &chart->TopAxis, &chart->BottomAxis})
        axis->TickCount = 5;
    chart->WheelZoomY = 1;
    chart->DragY = 1;

    chart->InitWindow();
    chart->RecreateBuffers();
    PlaceLegends(chart);
    chart->SetLabel(texts.hintId, LoadStringUtf8(kTextHint), S(8), kHintColor, CWaveWnd::AlignCenter,
                    CWaveWnd::AlignFar, nullptr);
}

void CCaptureCharts::PlaceLegends(CWaveWnd* chart) {
    // A chart that is not one of the three gives index 3 and leaves with the range chart below.
    const int index = int(std::find(std::begin(m_charts), std::end(m_charts), chart) - std::begin(m_charts));
    if (index >= int(kRangeContext))
        return;
    const ChartTexts& texts = kTexts[index];
    PlaceGateLegends(chart, m_scale, texts.legendOffset, texts.legendStep, texts.legend1, texts.legend2,
                     texts.legend2Color);
}

// The scan's series as numbered here: motion by gate, then motionless by gate, then range. With
// sixteen gates, gate 5 is series 5 for motion and 21 for motionless.
int CCaptureCharts::EnergySeries(int index) const {
    switch (index) {
    case kMotionContext: return m_gate;
    case kMotionlessContext: return kRadarGateCount + m_gate;
    default: return CNoiseScan::kRangeSeries;
    }
}

void CCaptureCharts::Show(const TimeWindow& window, int gate, const ParameterSet& params) {
    m_window = window;
    m_gate = std::clamp(gate, 0, kRadarGateCount - 1);
    // An empty window still gives the chart one sample, so its count is never 0.
    const int n = std::max(window.Count(), 1);
    const double fps = m_settings.RadarDataFPS;
    for (int i = 0; i < 3; ++i) {
        CWaveWnd* chart = m_charts[i];
        chart->SetSampleCount(n);
        chart->SetXRange(WindowSampleSeconds(window, 0, fps), WindowSampleSeconds(window, window.Count(), fps));
        // Buffer 0 is the energy or range wave and buffer 1 the threshold; a buffer the chart does
        // not have is skipped.
        if (CWaveBuffer* wave = chart->GetWaveBuffer(0))
            wave->SetView(m_summary.View(EnergySeries(i), window));
        if (CWaveBuffer* threshold = i == kRangeContext ? nullptr : chart->GetWaveBuffer(1))
            threshold->SetConstant(i == kMotionContext ? params.TriggerThreshold[m_gate]
                                                       : params.MotionlessHoldThreshold[m_gate]);
        chart->Invalidate();
    }
}

// Touches neither m_window nor m_gate, which belong to the interface thread.
void CCaptureCharts::FeedEnergyWaves() {
    for (CWaveWnd* chart : m_charts) {
        chart->MarkPlotLayerDirty();
        chart->Invalidate();
    }
}

int CCaptureCharts::OnDrawWave(QPainter&, QImage&, uint8_t*, int, int, int, const WaveRect& plotRect, int waveIndex,
                               std::vector<QPoint>& points, int, uint32_t, uint64_t context) {
    // The threshold line keeps all its points; it does not depend on decoded frames.
    if (waveIndex != 0 || context > kRangeContext)
        return 0;
    const CWaveWnd* chart = m_charts[context];
    // The chart's own sample count: a worker's feed may be on its way to a window just changed.
    const TimeWindow shown{m_window.start, m_window.start + chart->GetSampleCount()};
    const DecodedCut cut =
        DecodedFramesCut(shown, m_scan.FrameCount(), plotRect.left, plotRect.Width(), chart->MirrorX != 0);
    // The points come by reference, so erasing here shortens the line for the caller.
    std::erase_if(points, [cut](const QPoint& p) { return cut.Hides(p.x()); });
    return 0;
}

std::string CCaptureCharts::GetTooltipText(int waveIndex, int sampleIndex, int, double value, double, double, QPoint,
                                           const WaveRect*, uint64_t context) {
    const double seconds = WindowSampleSeconds(m_window, sampleIndex, m_settings.RadarDataFPS);
    static constexpr int kFormats[3][2] = {{10216, 10217}, {10225, 10226}, {10233, 0}};
    // The bounds are tested before the table is indexed. The range chart's second entry is 0,
    // which gives an empty text.
    if (context > kRangeContext || waveIndex < 0 || waveIndex > 1 || kFormats[context][waveIndex] == 0)
        return {};
    return FormatById(kFormats[context][waveIndex], seconds, value);
}
