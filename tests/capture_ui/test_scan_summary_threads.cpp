// Charts reading the noise scan's arrays in place while a capture writes them and starts new
// files: every read sees one file's frames (never a mixture, never the last file's summary), the
// frames not written yet read as zeros, and after the writer stops the last file is what is shown.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "NoiseScanSummary.h"
#include "WaveBuffer.h"

namespace {

constexpr int kSeries = 5;  // motion of gate 5
constexpr int kFiles = 60;

int FramesOfFile(int file) { return 500 + file * 97 % 3500; }

TEST(NoiseScanSummaryThreads, ANewFileWhileChartsReadShowsOneFileAtATime) {
    CNoiseScan scan;
    ASSERT_TRUE(scan.Resize(4096));
    CNoiseScanSummary summary(scan);
    CWaveBuffer wave;
    wave.SetFrameLength(3000);
    wave.SetView(summary.View(kSeries, TimeWindow{100, 3100}));

    std::atomic<bool> done{false};
    std::thread writer([&] {
        RadarReport report;
        for (int file = 1; file <= kFiles; ++file) {
            scan.BeginFile();
            std::fill(std::begin(report.motionDb), std::end(report.motionDb), double(file));
            for (int i = 0; i < FramesOfFile(file); ++i) scan.AddReport(report);
        }
        done = true;
    });

    int reads = 0;
    std::vector<QPoint> points;
    while (!done || reads < 50) {
        const std::vector<double> samples = wave.GetSamples();
        ASSERT_EQ(samples.size(), 3000u);
        const double file = samples[0];
        size_t shown = 0;
        while (shown < samples.size() && samples[shown] == file && file != 0) ++shown;
        for (size_t i = shown; i < samples.size(); ++i) ASSERT_EQ(samples[i], 0.0) << "read " << reads << ", " << i;

        summary.Read(kSeries, [&](const double* series, int frames, const CSeriesSummary& s) {
            if (frames == 0) return;
            double mn, mx;
            s.SpanMinMax(series, 0, frames - 1, mn, mx);
            ASSERT_EQ(mn, series[0]);
            ASSERT_EQ(mx, series[0]);
        });
        double lo, hi;
        points.clear();
        wave.BuildPolyline(WaveRect{0, 0, 400, 100}, 0, 100, points, lo, hi);
        ++reads;
    }
    writer.join();

    const std::vector<double> last = wave.GetSamples();
    const int shown = FramesOfFile(kFiles) - 100;
    EXPECT_EQ(std::count(last.begin(), last.end(), double(kFiles)), shown);
    EXPECT_EQ(std::count(last.begin(), last.end(), 0.0), 3000 - shown);
}

}  // namespace
