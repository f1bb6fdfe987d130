// The chart on a screen of QUENTA_TEST_SCALE device pixels per client pixel (2, or a fractional
// 1.5): its buffers are made at the device's resolution, so a line is as sharp as at ratio 1,
// only more device rows thick, and the axis band meets the plot without a seam.
#include <QApplication>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

#include "ChartImageExport.h"
#include "SvgPictureCheck.h"
#include "WaveWnd.h"

namespace {

constexpr double kRatio = QUENTA_TEST_SCALE;
constexpr QRgb kPlot = qRgb(0, 0, 0);
constexpr QRgb kLine = qRgb(0, 255, 0);

class ChartAtDeviceRatio : public testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(200, 120);
        chart.BackColor = 0x2A323C;
        chart.PlotBackColor = 0;  // black
        chart.LeftBandVisible = 1;
        chart.LeftBandWidth = 41;  // an odd width: its edge falls between device pixels at 1.5
        chart.BottomBandVisible = 1;
        chart.BottomBandHeight = 20;
        chart.SetYAxisFont(8);
        chart.SetXAxisFont(8, 0);
        chart.SetWaveCount(1);
        chart.SetWaveStyle(0, 0xff00ff00, 3);
        chart.SetValueRange(0, 100);
        chart.SetSampleCount(16);
        chart.SetWholeFrames(1);
        chart.show();
        chart.InitWindow();
    }
    QImage Render()
    {
        const QImage image = chart.grab().toImage();
        EXPECT_DOUBLE_EQ(image.devicePixelRatio(), kRatio);
        return image.convertToFormat(QImage::Format_RGB32);
    }
    CWaveWnd chart;
};

TEST_F(ChartAtDeviceRatio, BuffersHaveTheDevicesPixels)
{
    ASSERT_DOUBLE_EQ(chart.devicePixelRatioF(), kRatio) << "run with QT_SCALE_FACTOR";
    Render();
    EXPECT_DOUBLE_EQ(chart.PixelRatio(), kRatio);
    EXPECT_EQ(chart.BackBuffer().width(), std::lround(200 * kRatio));
    EXPECT_EQ(chart.BackBuffer().height(), std::lround(120 * kRatio));
}

// A flat wave of width 3: at ratio 1 it covers 3 rows of pure colour with no blended row; here
// it covers 3 x ratio rows, still pure, with no blended row above or below it.
TEST_F(ChartAtDeviceRatio, LinesAreAsSharpAsAtRatioOne)
{
    std::vector<double> samples(16, 50.0);
    chart.GetWaveBuffer(0)->AppendSamples(samples.data(), 16);
    const QImage image = Render();
    const int x = std::lround(120 * kRatio);  // a device column in the middle of the plot
    int lineRows = 0, blendedRows = 0;
    for (int y = 0; y < std::lround(100 * kRatio); ++y) {
        const QRgb c = image.pixel(x, y) | 0xff000000u;
        if (c == kLine)
            ++lineRows;
        else if (c != kPlot)
            ++blendedRows;
    }
    EXPECT_EQ(blendedRows, 0) << "a line scaled up from fewer pixels has blurred edges";
    EXPECT_NEAR(lineRows, 3 * kRatio, 1.0);
}

// Two flat waves one device pixel apart in value land one device row apart: the polylines are
// built at the device's pixels, not at client pixels scaled up (which would put them on the same
// row or two device rows apart).
TEST_F(ChartAtDeviceRatio, LinesSitAtTheDevicesResolution)
{
    chart.SetWaveCount(2);
    chart.SetWaveStyle(0, 0xff00ff00, 1);
    chart.SetWaveStyle(1, 0xffff0000, 1);  // 0xAABBGGRR: blue
    chart.SetSampleCount(17);  // a new count sets up both waves' buffers
    chart.SetSampleCount(16);
    chart.SetWholeFrames(1);
    const WaveRect plot = chart.GetPlotRect();
    const double valuePerDeviceRow = 100.0 / (plot.Height() * kRatio);
    for (const double base : {40.0, 40.3, 55.55}) {
        std::vector<double> upper(16, base), lower(16, base - valuePerDeviceRow);
        chart.GetWaveBuffer(0)->AppendSamples(upper.data(), 16);
        chart.GetWaveBuffer(1)->AppendSamples(lower.data(), 16);
        const QImage image = Render();
        const int x = std::lround(120 * kRatio);
        int firstGreen = -1, firstBlue = -1;
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = image.pixel(x, y) | 0xff000000u;
            if (c == kLine && firstGreen < 0) firstGreen = y;
            if (c == qRgb(0, 0, 255) && firstBlue < 0) firstBlue = y;
        }
        ASSERT_GE(firstGreen, 0) << base;
        EXPECT_EQ(firstBlue - firstGreen, 1) << base;
    }
}

// The left band's fill and the plot layer meet at one device column, whatever the rounding.
TEST_F(ChartAtDeviceRatio, BandAndPlotMeetWithoutASeam)
{
    const QImage image = Render();
    const int y = std::lround(60 * kRatio);
    const QRgb band = qRgb(0x2A, 0x32, 0x3C);
    int edge = -1;
    for (int x = 0; x < image.width(); ++x)
        if ((image.pixel(x, y) | 0xff000000u) == kPlot) {
            edge = x;
            break;
        }
    ASSERT_GT(edge, 0);
    EXPECT_EQ(edge, std::lround(41 * kRatio));
    EXPECT_EQ(image.pixel(edge - 1, y) | 0xff000000u, band);
}

// Saved as SVG the chart keeps the screen's device resolution: two waves one device row apart lie
// that far apart in the file, and it draws like the screen's grab at the device's pixels.
TEST_F(ChartAtDeviceRatio, SvgKeepsTheDevicesResolution)
{
    chart.SetWaveCount(2);
    chart.SetWaveStyle(0, 0xff00ff00, 1);
    chart.SetWaveStyle(1, 0xffff0000, 1);
    chart.SetSampleCount(17);
    chart.SetSampleCount(16);
    chart.SetWholeFrames(1);
    const double valuePerDeviceRow = 100.0 / (chart.GetPlotRect().Height() * kRatio);
    std::vector<double> upper(16, 40.3), lower(16, 40.3 - valuePerDeviceRow);
    chart.GetWaveBuffer(0)->AppendSamples(upper.data(), 16);
    chart.GetWaveBuffer(1)->AppendSamples(lower.data(), 16);
    chart.SetLabel(0, "Motion", 10, 0xffffffff, CWaveWnd::AlignCenter, CWaveWnd::AlignNear, nullptr);
    QTemporaryDir dir;
    const QString path = dir.filePath("chart.svg");
    QString error;
    ASSERT_TRUE(SaveChartImage(&chart, path, &error)) << error.toStdString();
    const quenta_test::SvgPicture svg = quenta_test::ExpectSvgLikeScreen(path, &chart);
    static const QRegularExpression firstPoint(QStringLiteral("<polyline[^>]*points=\"[-0-9.]+,([-0-9.]+) "));
    std::vector<double> rows;
    for (auto match = firstPoint.globalMatch(svg.text); match.hasNext();)
        rows.push_back(match.next().captured(1).toDouble());
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_NEAR(rows[1] - rows[0], 1.0 / kRatio, 1e-3);
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", QByteArray::number(kRatio));
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
