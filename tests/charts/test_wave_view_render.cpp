// A wave drawn from a view of a long series through its min/max summary paints exactly the pixels
// of the same samples copied into the wave: spikes, flat runs, window edges inside summary blocks,
// windows shorter and far longer than the plot, samples not there yet; a constant wave likewise.
#include "wave_wnd_fixture.h"

#include <cmath>
#include <memory>
#include <random>

namespace {

class CSeriesView final : public IWaveView {
public:
    CSeriesView(const std::vector<double>& series, const CSeriesSummary& summary, int start, int count, int valid)
        : m_window{series.data(), &summary, start, count, valid} {}
    void Read(const std::function<void(const WaveWindow&)>& read) const override { read(m_window); }

private:
    WaveWindow m_window;
};

struct ViewCase {
    const char* name;
    int start, count, valid;
    int lineWidth;
    int mirror;
};

TEST_F(ChartsWaveWnd, AViewDrawsThePixelsOfItsSamplesCopiedIntoTheWave)
{
    // Noise with single-sample spikes up and down, a flat run and a step, 300,000 samples.
    std::mt19937 rng(3);
    std::normal_distribution<double> noise(40, 6);
    std::vector<double> series(300000);
    for (size_t i = 0; i < series.size(); ++i) series[i] = noise(rng);
    for (size_t i = 500; i < series.size(); i += 7919) series[i] = i % 2 ? 98.0 : 1.0;
    std::fill(series.begin() + 20000, series.begin() + 90000, 55.0);
    std::fill(series.begin() + 90000, series.begin() + 91000, 30.0);
    CSeriesSummary summary;
    summary.Extend(series.data(), int(series.size()));

    const ViewCase cases[] = {
        {"whole series, thick mirrored line", 0, 300000, 300000, 5, 1},
        {"edges inside blocks", 37, 241111, 241111, 5, 1},
        {"across the flat run and the step", 19990, 71234, 71234, 1, 0},
        {"one bucket per few samples", 1001, 333, 333, 3, 0},
        {"fewer samples than columns", 64 * 9 + 5, 57, 57, 1, 1},
        {"one sample", 777, 1, 1, 3, 0},
        {"frames not decoded yet read as zeros", 5003, 200000, 123457, 5, 1},
        {"nothing decoded", 100, 5000, 0, 1, 0},
    };
    chart.SetWaveCount(1);
    chart.SetValueRange(0, 100);
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        chart.SetWaveStyle(0, 0xff00ff00, c.lineWidth);
        chart.MirrorX = c.mirror;
        chart.SetSampleCount(c.count);
        std::vector<double> copied(series.begin() + c.start, series.begin() + c.start + c.count);
        std::fill(copied.begin() + c.valid, copied.end(), 0.0);
        Feed(0, copied);
        const QImage fromSamples = Render();
        chart.GetWaveBuffer(0)->SetView(std::make_shared<CSeriesView>(series, summary, c.start, c.count, c.valid));
        const QImage fromView = Render();
        EXPECT_TRUE(fromView == fromSamples);
        EXPECT_EQ(chart.GetWaveBuffer(0)->GetSamples(), copied);
    }

    // A threshold line: one value, no array, the same pixels.
    chart.SetWaveStyle(0, 0xff0000ff, 5);
    chart.SetSampleCount(604800);
    chart.GetWaveBuffer(0)->SetConstant(30.0);
    const QImage constant = Render();
    Feed(0, std::vector<double>(604800, 30.0));
    EXPECT_TRUE(Render() == constant);
}

TEST(ChartsWaveBufferView, AppendingToAViewShiftsItsSamplesAndAChangedLengthDropsIt)
{
    std::vector<double> series{1, 2, 3, 4, 5, 6};
    CSeriesSummary summary;
    summary.Extend(series.data(), 6);
    CWaveBuffer buffer;
    buffer.SetFrameLength(4);
    buffer.SetView(std::make_shared<CSeriesView>(series, summary, 1, 4, 3));
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{2, 3, 4, 0}));
    double latest = -1;
    EXPECT_TRUE(buffer.GetLatest(latest));
    EXPECT_EQ(latest, 0.0);
    const double more[] = {9};
    buffer.AppendSamples(more, 1);
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{3, 4, 0, 9}));

    buffer.SetView(std::make_shared<CSeriesView>(series, summary, 0, 4, 4));
    buffer.SetFrameLength(4);  // unchanged: kept
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{1, 2, 3, 4}));
    buffer.SetFrameLength(3);
    EXPECT_EQ(buffer.GetSamples(), (std::vector<double>{0, 0, 0}));
}

}  // namespace
