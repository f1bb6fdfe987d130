// bench_chart: median repaint time of a 1000 x 300 chart with two waves of 604,800 samples
// (the capture page's largest slice), beside a general-purpose plotting widget drawing the same
// data with the same pens. Prints `name: value` lines.
#include "WaveWnd.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#ifdef BENCH_WITH_QCUSTOMPLOT
#include <qcustomplot.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// At 7 samples per second these cover 604800 / 7 = 86400 s, the x range ChartMs sets.
constexpr int kSamples = 604800;
constexpr int kRepaints = 25;
constexpr int kWidth = 1000, kHeight = 300;
constexpr uint32_t kWaveColors[2] = {0xff00ff00, 0xff0000ff};  // 0xAABBGGRR: green, red

// Energy-like curves: slow swings, jagged noise and rare spikes.
std::vector<double> MakeWave(unsigned seed, double base)
{
    // The seed is fixed, so repeated runs draw the same curve. It also sets the swing rate: seed 1
    // advances 4e-5 rad per sample, about 3.9 swings over the wave, and seed 2 about 5.8.
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, 6.0);
    // Both bounds are inclusive, so a spike falls on one sample in 5001, about 121 per wave.
    std::uniform_int_distribution<int> spike(0, 5000);
    std::vector<double> v(kSamples);
    for (int i = 0; i < kSamples; ++i)
        v[i] = base + 15.0 * std::sin(i * 2e-5 * (seed + 1)) + noise(random) + (spike(random) == 0 ? 30.0 : 0.0);
    return v;
}

// The callback must finish its drawing before it returns; a queued repaint would leave only the
// cost of queuing it in the timer.
double MedianMs(const std::function<void()>& repaint)
{
    repaint();  // warm-up: buffers, glyph caches
    std::vector<double> ms;
    for (int i = 0; i < kRepaints; ++i) {
        QElapsedTimer timer;
        timer.start();
        repaint();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    // Only the middle element has to be in its sorted place: with 25 repaints, index 12 holds the
    // 13th smallest time. An even count would give the upper of the two middle values.
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    return ms[ms.size() / 2];
}

double ChartMs(const std::vector<double> (&waves)[2], int penWidth)
{
    CWaveWnd chart;
    chart.resize(kWidth, kHeight);
    chart.BackColor = 0x2A323C;
    chart.LeftBandVisible = 1;
    chart.LeftBandWidth = 50;
    chart.BottomBandVisible = 1;
    chart.BottomBandHeight = 24;
    chart.MirrorX = 1;
    chart.SetWaveCount(2);
    for (int w = 0; w < 2; ++w) chart.SetWaveStyle(w, kWaveColors[w], penWidth);
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(kSamples);
    chart.SetXAxisFont(8, 0);
    chart.SetYAxisFont(8);
    chart.SetXRange(0, kSamples / 7.0);
    chart.SetLabel(0, "Moving Info.", 10, 0xffffffff, CWaveWnd::AlignCenter, CWaveWnd::AlignNear, nullptr);
    chart.InitWindow();
    for (int w = 0; w < 2; ++w) chart.GetWaveBuffer(w)->AppendSamples(waves[w].data(), kSamples);
    chart.show();
    // Waiting keeps the window's first exposure out of the timing. A timeout only warns on stderr;
    // a figure is still measured and printed.
    if (!QTest::qWaitForWindowExposed(&chart)) std::fprintf(stderr, "chart window not exposed\n");
    return MedianMs([&] { chart.repaint(); });
}

#ifdef BENCH_WITH_QCUSTOMPLOT
// antialiased false: aliased like the chart, the same pixels' worth of work (the ratios);
// true: the widget's own default, printed for the record.
double PeerMs(const std::vector<double> (&waves)[2], int penWidth, bool antialiased)
{
    QCustomPlot plot;
    plot.resize(kWidth, kHeight);
    if (!antialiased) plot.setNotAntialiasedElements(QCP::aeAll);
    QVector<double> keys(kSamples);
    // Keys are sample indices in ascending order, which setData's last argument (already sorted)
    // relies on.
    for (int i = 0; i < kSamples; ++i) keys[i] = i;
    for (int w = 0; w < 2; ++w) {
        QCPGraph* graph = plot.addGraph();
        graph->setAdaptiveSampling(true);
        graph->setData(keys, QVector<double>(waves[w].begin(), waves[w].end()), true);
        // Qt reads 0xAARRGGBB, so red and blue must change places: 0xff0000ff has to become
        // 0xffff0000 to stay red.
        QPen pen(QColor::fromRgba(WaveColorToArgb(kWaveColors[w])));
        pen.setWidth(penWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        graph->setPen(pen);
    }
    plot.xAxis->setRange(0, kSamples - 1);
    // Counterpart of MirrorX in ChartMs.
    plot.xAxis->setRangeReversed(true);
    plot.yAxis->setRange(0, 100);
    plot.show();
    if (!QTest::qWaitForWindowExposed(&plot)) std::fprintf(stderr, "peer window not exposed\n");
    // An immediate refresh paints within the call, as repaint() does for the chart, so both
    // timings include the painting.
    return MedianMs([&] { plot.replot(QCustomPlot::rpImmediateRefresh); });
}
#endif

}  // namespace

int main(int argc, char** argv)
{
    // The platform plugin is chosen when QApplication is constructed, so this must come first. A
    // value already set in the environment wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::vector<double> waves[2] = {MakeWave(1, 45.0), MakeWave(2, 60.0)};

    const double chartW5 = ChartMs(waves, 5);
    const double chartW1 = ChartMs(waves, 1);
    std::printf("chart_repaint_ms_w5: %.3f\n", chartW5);
    std::printf("chart_repaint_ms_w1: %.3f\n", chartW1);
#ifdef BENCH_WITH_QCUSTOMPLOT
    const double peerW5 = PeerMs(waves, 5, false);
    const double peerW1 = PeerMs(waves, 1, false);
    std::printf("qcustomplot_repaint_ms_w5: %.3f\n", peerW5);
    std::printf("qcustomplot_repaint_ms_w1: %.3f\n", peerW1);
    std::printf("chart_vs_qcustomplot_ratio_w5: %.4f\n", chartW5 / peerW5);
    std::printf("chart_vs_qcustomplot_ratio_w1: %.4f\n", chartW1 / peerW1);
    // The next line runs a whole measurement before it prints, so the ratios are handed over
    // first.
    std::fflush(stdout);
    std::printf("qcustomplot_antialiased_repaint_ms_w5: %.3f\n", PeerMs(waves, 5, true));
    std::printf("qcustomplot_antialiased_repaint_ms_w1: %.3f\n", PeerMs(waves, 1, true));
#else
    // In this build no ratio lines appear, only the chart's own times.
    std::printf("qcustomplot: skipped, peer not installed (libqcustomplot-dev)\n");
#endif
    std::fflush(stdout);
    return 0;
}
