// What the page draws into its charts: the shading beyond the maximum range, the growing range
// line over the presence bar, the motionless notice, and the tooltip texts.
#include <QColor>

#include "ChartContrast.h"
#include "ChartImageExport.h"
#include "RealtimeCharts.h"
#include "StringTable.h"
#include "WaveWnd.h"
#include "SvgPictureCheck.h"
#include "page_fixture.h"

namespace {

using realtime_test::MakeReport;
using quenta_test::WaitUntil;
using realtime_test::RealtimePageTest;

bool IsGreen(QRgb c) { return qGreen(c) > 200 && qRed(c) < 90 && qBlue(c) < 90; }
bool IsGrey(QRgb c) { return qRed(c) > 100 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }
// The bar's 0xc3c3c3, within what the plot layer's conversion may shift.
bool IsBar(QRgb c) { return qRed(c) > 0xb0 && qRed(c) < 0xd8 && qRed(c) == qGreen(c) && qGreen(c) == qBlue(c); }
bool IsBlack(QRgb c) { return qRed(c) < 20 && qGreen(c) < 20 && qBlue(c) < 20; }

// Colour halfway down the plot, in the middle of gate g (away from labels and wave lines).
QRgb GateColour(const QImage& image, const WaveRect& plot, int gate) {
    const int x = plot.left + int((gate + 0.5) * plot.Width() / 16.0);
    return image.pixel(x, plot.top + plot.Height() / 2);
}

TEST_F(RealtimePageTest, GatesBeyondTheMaximumRangeAreShaded) {
    struct Case {
        double range;
        int firstShaded;  // 16: none
    };
    // 2.1 / 0.7 computes to slightly above 3, so its ceiling shades from gate 4 on.
    for (const Case c : {Case{7.0, 10}, Case{10.5, 16}, Case{2.8, 4}, Case{2.1, 4}}) {
        params.DetectRangeMax = c.range;
        CObjectInfoDlg& p = MakePage();
        p.show();
        p.StopAcquisition();
        for (int id : {CObjectInfoDlg::IDC_MOTION_CHART, CObjectInfoDlg::IDC_MOTIONLESS_CHART}) {
            CWaveWnd* chart = p.Chart(id);
            const QImage image = Render(chart);
            ASSERT_FALSE(image.isNull());
            for (int gate = 0; gate < 16; ++gate) {
                const QRgb colour = GateColour(image, chart->GetPlotRect(), gate);
                if (gate >= c.firstShaded)
                    EXPECT_TRUE(IsGrey(colour)) << c.range << " m, chart " << id << ", gate " << gate;
                else
                    EXPECT_TRUE(IsBlack(colour)) << c.range << " m, chart " << id << ", gate " << gate;
            }
        }
        page.reset();
    }
}

class RealtimeRangeChartTest : public RealtimePageTest {
protected:
    explicit RealtimeRangeChartTest(double reportRate = 15.0) : RealtimePageTest([reportRate] {
        quenta_sim::SimConfig config = realtime_test::SimulatedLink::DefaultConfig();
        config.reportRate = reportRate;
        return config;
    }()) {}

    // Boxes apart, inside the chart (labels inside the plot), and each text at 4.5:1 or more
    // against the pixels just outside its glyphs' box.
    static void CheckTexts(CWaveWnd* chart) {
        const QImage image = Render(chart);
        ASSERT_FALSE(image.isNull());
        const std::vector<CWaveWnd::TextBox> boxes = chart->GetTextBoxes();
        ASSERT_GE(boxes.size(), 5u);
        const WaveRect whole{0, 0, chart->width(), chart->height()};
        const WaveRect plot = chart->GetPlotRect();
        for (size_t i = 0; i < boxes.size(); ++i) {
            const WaveRect& r = boxes[i].rect;
            const std::string what = boxes[i].text.empty() ? "tick " + std::to_string(i) : boxes[i].text;
            EXPECT_EQ(r.BoundedBy(boxes[i].onPlot ? plot : whole), r) << what << " leaves its area";
            for (size_t j = i + 1; j < boxes.size(); ++j)
                EXPECT_TRUE(r.BoundedBy(boxes[j].rect).IsEmpty()) << what << " meets box " << j;
            double worst = 21.0;
            const WaveRect ring{r.left - 1, r.top - 1, r.right + 1, r.bottom + 1};
            for (int x = ring.left; x < ring.right; ++x)
                for (int y : {ring.top, ring.bottom - 1}) worst = std::min(worst, Contrast(image, x, y, boxes[i].argb));
            for (int y = ring.top; y < ring.bottom; ++y)
                for (int x : {ring.left, ring.right - 1}) worst = std::min(worst, Contrast(image, x, y, boxes[i].argb));
            EXPECT_GE(worst, kMinTextContrast) << what;
        }
    }
    // Contrast of text colour argb with pixel (x, y); glyph pixels that overhang the box (of
    // nearly the text's colour) and pixels off the image do not count.
    static double Contrast(const QImage& image, int x, int y, uint32_t argb) {
        if (x < 0 || y < 0 || x >= image.width() || y >= image.height()) return 21.0;
        const double ratio = ContrastRatio(argb, image.pixel(x, y));
        return ratio < 1.15 ? 21.0 : ratio;
    }

    // Leftmost column of the range line in the plot, or -1.
    static int LeftmostGreen(const QImage& image, const WaveRect& plot) {
        for (int x = plot.left; x < plot.right; ++x)
            for (int y = plot.top; y < plot.bottom; ++y)
                if (IsGreen(image.pixel(x, y)))
                    return x;
        return -1;
    }
};

TEST_F(RealtimeRangeChartTest, TheRangeLineGrowsFromTheRightAboveThePresenceBar) {
    link.Sensor().setReport(MakeReport(0x01, 500));
    CObjectInfoDlg& p = MakePage({{"RadarDataFPS", "1"}});  // a history of 60 reports
    ASSERT_EQ(p.History().Length(), 60);
    CWaveWnd* chart = p.Chart(CObjectInfoDlg::IDC_RANGE_CHART);
    p.show();
    ASSERT_TRUE(WaitUntil([&] { return p.History().FillCount() >= 8; }));
    QImage image = Render(chart);
    const WaveRect plot = chart->GetPlotRect();
    // Reports keep coming, so the fill read after painting is at least the one painted.
    const int fill = p.History().FillCount();
    ASSERT_LT(fill, 40) << "the sensor outran the test";
    const int left = LeftmostGreen(image, plot);
    ASSERT_GE(left, 0);
    EXPECT_GE(left, plot.right - plot.Width() * fill / 60 - chart->GetWaveLineWidth(0));
    EXPECT_GT(left, plot.left + plot.Width() / 3);
    // Presence bar under the filled part, plot background before it.
    const int barRow = plot.bottom - 3;
    EXPECT_TRUE(IsBar(image.pixel(plot.right - 2, barRow)));
    EXPECT_TRUE(IsBlack(image.pixel(plot.left + 2, barRow)));

    ASSERT_TRUE(WaitUntil([&] { return p.History().FillCount() == 60; }));
    image = Render(chart);
    EXPECT_LE(LeftmostGreen(image, plot), plot.left + chart->GetWaveLineWidth(0) + 2);
    EXPECT_TRUE(IsBar(image.pixel(plot.left + 2, barRow)));
}

TEST_F(RealtimePageTest, AMotionlessTargetShowsTheDetectingNotice) {
    const auto noticePixels = [](const QImage& image, const WaveRect& plot) {
        int count = 0;
        for (int y = plot.top + plot.Height() / 6; y < plot.top + plot.Height() / 6 + 40; ++y)
            for (int x = plot.left + 10; x < plot.left + 190; ++x) {
                const QRgb c = image.pixel(x, y);
                count += qRed(c) < 60 && qGreen(c) > 90 && qGreen(c) < 160 && qBlue(c) > 150;
            }
        return count;
    };
    CObjectInfoDlg& p = MakePage();
    CWaveWnd* chart = p.Chart(CObjectInfoDlg::IDC_MOTIONLESS_CHART);
    p.show();
    ASSERT_TRUE(WaitReports(2));
    EXPECT_EQ(noticePixels(Render(chart), chart->GetPlotRect()), 0);
    link.Sensor().setReport(MakeReport(0x02, 300));
    ASSERT_TRUE(WaitUntil([&] { return p.TargetText()->TextLines().at(0).text == "Target Range: 3.00 m"; }));
    EXPECT_GT(noticePixels(Render(chart), chart->GetPlotRect()), 10);
    EXPECT_EQ(noticePixels(Render(p.Chart(CObjectInfoDlg::IDC_MOTION_CHART)),
                           p.Chart(CObjectInfoDlg::IDC_MOTION_CHART)->GetPlotRect()),
              0);
}

TEST_F(RealtimePageTest, TooltipsNameTheGateOrTheSecondAndTheValue) {
    CObjectInfoDlg& p = MakePage();
    CRealtimeCharts& charts = p.Charts();
    struct Case {
        uint64_t context;
        int wave, sample;
        double value;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, 3, 42.26, "Range 2.1 m Target Energy: 42.3 dB"},
        {0, 1, 15, 30.0, "Range 10.5 m Trigger Energy: 30.0 dB"},
        {1, 0, 0, 5.0, "Range 0.0 m Target Energy: 5.0 dB"},
        {1, 1, 2, 31.0, "Range 1.4 m Hold Energy: 31.0 dB"},
        {2, 0, 0, 5.0, "No. 60.0s Range: 5.0 m"},
        {2, 0, 419, 1.24, "No. 0.1s Range: 1.2 m"},
        {2, 1, 0, 1.0, ""},
        {3, 0, 0, 1.0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(charts.GetTooltipText(c.wave, c.sample, 16, c.value, 0, 0, QPoint(), nullptr, c.context), c.text)
            << c.context << "/" << c.wave;
}

// Every text of the three charts keeps to its own box inside the chart, and reads at 4.5:1 or
// better against what is behind it, whatever the history bar covers, with the flagged title
// colour, with plot colours from the settings, in both languages, at two page sizes.
// Quick reports, so the history fills in a second.
class ChartTextsTest : public RealtimeRangeChartTest {
protected:
    ChartTextsTest() : RealtimeRangeChartTest(60.0) {}
};

TEST_F(ChartTextsTest, NeverMeetAndStayReadableOnEveryHistoryState) {
    const struct {
        const char* name;
        std::map<std::string, std::string> settings;
    } looks[] = {
        {"defaults", {{"RadarDataFPS", "1"}}},
        {"white plot, dark bar",
         {{"RadarDataFPS", "1"}, {"DistanceWaveWnd_InactiveColor", "0xffffffff"},
          {"DistanceWaveWnd_ActiveColor", "0xff404040"}, {"MotionWaveWnd_ActiveColor", "0xffffffff"}}},
    };
    for (const char* language : {"en-US", "zh-cn"})
        for (const auto& look : looks)
            for (const QSize size : {QSize(900, 600), QSize(620, 420)})
                for (const uint8_t state : {uint8_t(0x01), uint8_t(0x11)}) {
                    SetUiLanguage(language);
                    link.Sensor().setReport(MakeReport(state, 500));  // the line runs through the middle
                    CObjectInfoDlg& p = MakePage(look.settings);
                    p.resize(size);
                    p.show();
                    // No history yet (but for the first report or two), the bar over the right
                    // half, the bar over everything.
                    for (const int filled : {0, 30, 60}) {
                        SCOPED_TRACE(std::string(language) + ", " + look.name + ", " +
                                     std::to_string(size.width()) + ", state " + std::to_string(state) +
                                     ", history " + std::to_string(filled));
                        ASSERT_TRUE(WaitUntil([&] { return p.History().FillCount() >= filled; }));
                        for (int id : {CObjectInfoDlg::IDC_MOTION_CHART, CObjectInfoDlg::IDC_MOTIONLESS_CHART,
                                       CObjectInfoDlg::IDC_RANGE_CHART})
                            CheckTexts(p.Chart(id));
                    }
                    page.reset();
                }
    SetUiLanguage("en-US");
}

// Saved as SVG, each chart is the screen's drawing in shapes and texts: the energy and threshold
// lines, the shading beyond the range, the range line over the presence bar, texts and axes.
// The sensor repeats one report, so once the history is full every report paints the same.
TEST_F(ChartTextsTest, ChartsSavedAsSvgAreShapesAndTextsThatDrawLikeTheScreen) {
    params.DetectRangeMax = 7.0;
    link.Sensor().setReport(MakeReport(0x01, 300));
    CObjectInfoDlg& p = MakePage({{"RadarDataFPS", "1"}});
    p.show();
    ASSERT_TRUE(WaitUntil([&] { return p.History().FillCount() == p.History().Length(); }));
    QTemporaryDir dir;
    for (int id : {CObjectInfoDlg::IDC_MOTION_CHART, CObjectInfoDlg::IDC_MOTIONLESS_CHART,
                   CObjectInfoDlg::IDC_RANGE_CHART}) {
        CWaveWnd* chart = p.Chart(id);
        const QString path = dir.filePath(QStringLiteral("chart%1.svg").arg(id));
        QString error;
        ASSERT_TRUE(SaveChartImage(chart, path, &error)) << error.toStdString();
        SCOPED_TRACE(id);
        const quenta_test::SvgPicture svg = quenta_test::ExpectSvgLikeScreen(path, chart);
        EXPECT_EQ(quenta_test::SvgElementCount(svg.text, "polyline"), chart->GetWaveCount());
    }
}

}  // namespace
