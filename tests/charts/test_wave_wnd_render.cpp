/*
 * Renders a chart into an image and checks its pixels, then checks the model behind it: ranges,
 * axes, labels, styles and accessible text. Samples go through Feed() or AppendSamples() into a
 * wave's buffer, the value range maps them to rows, and Render() returns the picture. The plot
 * covers rows 0 to 99, so with a range of 0 to 100 a value v lands on row 100 - v. Wave colours
 * are passed as 0xAABBGGRR, while image pixels are read as QRgb, 0xAARRGGBB.
 */
#include "wave_wnd_fixture.h"

#include <QAccessible>
#include <QPainter>

#include <thread>

namespace {

constexpr QRgb kPlotRed = 0xff800000;
constexpr QRgb kBand = 0xff2a323c;

TEST_F(ChartsWaveWnd, PaintsPlotBackgroundBandFillAndWaveOnItsRow)
{
    chart.SetWaveCount(1);
    chart.SetWaveStyle(0, 0xff00ff00, 1);  // green in 0xAABBGGRR
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    Feed(0, std::vector<double>(16, 50.0));
    const QImage image = Render();

    EXPECT_EQ(image.pixel(kLeft + 5, 10), kPlotRed);
    EXPECT_EQ(image.pixel(1, 1), kBand);
    EXPECT_EQ(image.pixel(199, 119), kBand);
    EXPECT_EQ(RowsOf(image, 120, 0xff00ff00), (std::vector<int>{50}));  // 100 * (100 - 50) / 100
}

TEST_F(ChartsWaveWnd, WaveColourRedAndBlueExchanged)
{
    // The low byte is red here, so the image must show 0xffff0000. The value 25 puts the line on
    // row 100 - 25 = 75.
    chart.SetWaveStyle(0, 0xff0000ff, 1);  // opaque red
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    Feed(0, std::vector<double>(16, 25.0));
    EXPECT_EQ(RowsOf(Render(), 120, 0xffff0000), (std::vector<int>{75}));
}

TEST_F(ChartsWaveWnd, MirrorXPutsNewestSampleAtLeft)
{
    chart.SetWaveStyle(0, 0xff00ff00, 1);
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    // The other samples stay at 10, on row 90, so only the end that holds the newest sample can
    // reach row 10. Rendering the same buffer twice shows that MirrorX alone swaps the ends.
    std::vector<double> samples(16, 10.0);
    samples.back() = 90.0;  // the newest sample
    Feed(0, samples);
    const int highRow = 10;  // 100 * (100 - 90) / 100

    // The newest sample ends the line, kept one pixel plus clearance from the edge.
    QImage image = Render();
    EXPECT_EQ(image.pixel(kRight - 2, highRow), 0xff00ff00u);
    EXPECT_NE(image.pixel(kLeft + 1, highRow), 0xff00ff00u);

    chart.MirrorX = 1;
    image = Render();
    EXPECT_EQ(image.pixel(kLeft + 1, highRow), 0xff00ff00u);
    EXPECT_NE(image.pixel(kRight - 2, highRow), 0xff00ff00u);
}

TEST_F(ChartsWaveWnd, ThickLineAtBottomKeepsClearFromPlotEdge)
{
    chart.SetWaveStyle(0, 0xff00ff00, 5);
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    Feed(0, std::vector<double>(16, 0.0));  // bottom row, pulled up to bottom - 4
    const QImage image = Render();
    // A width of 5 covers two rows on either side of the centre: 96 - 2 = 94 to 96 + 2 = 98. Row
    // 99 stays background.
    EXPECT_EQ(RowsOf(image, 120, 0xff00ff00), (std::vector<int>{94, 95, 96, 97, 98}));
    EXPECT_EQ(image.pixel(120, kBottom - 1), kPlotRed);
    // Nor does it touch the left or right plot edge.
    EXPECT_EQ(image.pixel(kLeft, 96), kPlotRed);
    EXPECT_EQ(image.pixel(kRight - 1, 96), kPlotRed);
}

// Labels are placed in id order; one that would cover a label placed before it moves below it
// (above it when it sits at the bottom), so both stay readable.
TEST_F(ChartsWaveWnd, LabelsPlacedInIdOrderMoveOffEachOther)
{
    const WaveRect box{kLeft, 0, kRight, 100};
    // Id 3 is set before id 2, so placing labels in call order would fail the colour check below.
    // Each pair shares a box and an alignment, which makes its labels collide unless one moves.
    chart.SetLabel(3, "MMMM", 12, 0xffff0000, CWaveWnd::AlignNear, CWaveWnd::AlignNear, &box);
    chart.SetLabel(2, "MMMM", 12, 0xff0000ff, CWaveWnd::AlignNear, CWaveWnd::AlignNear, &box);
    chart.SetLabel(4, "WW", 12, 0xff00ff00, CWaveWnd::AlignFar, CWaveWnd::AlignFar, &box);
    chart.SetLabel(5, "WW", 12, 0xffffff00, CWaveWnd::AlignFar, CWaveWnd::AlignFar, &box);
    const QImage image = Render();
    std::vector<CWaveWnd::TextBox> labels;
    // The list also holds text that isn't on the plot, so it is filtered before labels are counted
    // and compared.
    for (const CWaveWnd::TextBox& b : chart.GetTextBoxes())
        if (b.onPlot) labels.push_back(b);
    ASSERT_EQ(labels.size(), 4u);
    EXPECT_EQ(labels[0].argb, 0xff0000ffu) << "id 2 is placed first";
    EXPECT_GT(labels[1].rect.top, labels[0].rect.top);
    EXPECT_LT(labels[3].rect.bottom, labels[2].rect.bottom) << "the second bottom label moves up";
    for (size_t i = 0; i < labels.size(); ++i)
        for (size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_TRUE(labels[i].rect.BoundedBy(labels[j].rect).IsEmpty()) << i << " and " << j;
    int red = 0, blue = 0;
    for (int y = 0; y < 100; ++y)
        for (int x = kLeft; x < kRight; ++x) {
            const QColor c = image.pixelColor(x, y);
            // Limits instead of exact colours allow for blended glyph edges. The plot background
            // has a red of 0x80 = 128, below 200, so it isn't counted as text.
            if (c.red() > 200 && c.blue() < 50 && c.green() < 50) ++red;
            if (c.blue() > 200 && c.red() < 50) ++blue;
        }
    EXPECT_GT(red, 20);
    EXPECT_GT(blue, 20);
    EXPECT_EQ(chart.GetLabelTexts(), (std::vector<std::string>{"MMMM", "MMMM", "WW", "WW"}));
}

TEST_F(ChartsWaveWnd, AutoScaleFollowsDataWithZeroIncluded)
{
    chart.ValueAutoScale = 1;
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    std::vector<double> samples(16);
    // Runs from 10 to 20. Including zero makes that 0 to 20, and a quarter of the span, 5, is
    // added at each end, giving -5 to 25.
    for (int i = 0; i < 16; ++i) samples[i] = 10.0 + i * 10.0 / 15.0;
    Feed(0, samples);
    Render();
    EXPECT_DOUBLE_EQ(chart.GetDisplayMin(), -5.0);
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 25.0);
    EXPECT_DOUBLE_EQ(chart.LeftAxis.Min, -5.0);
    EXPECT_DOUBLE_EQ(chart.LeftAxis.Max, 25.0);
    // Double click returns to the configured range only when interaction is on.
    EXPECT_DOUBLE_EQ(chart.GetConfiguredMax(), 100.0);

    // Cleared samples are all zero and give no span to scale to, so the range just set has to
    // stay.
    chart.GetWaveBuffer(0)->Clear();
    chart.SetValueRange(-1, 1);
    Render();
    EXPECT_DOUBLE_EQ(chart.GetDisplayMin(), -1.0);  // all zero: unchanged
}

TEST_F(ChartsWaveWnd, DrawListenerEditsPointsAndChartDrawsTheRest)
{
    // Edits the point list in place before the chart draws it. Returning 0 leaves the drawing to
    // the chart, so the left half must still appear while the right half is gone.
    struct DropRightHalf : IWaveWndDrawListener {
        int OnDrawWave(QPainter&, QImage&, uint8_t*, int, int, int, const WaveRect& plot, int, std::vector<QPoint>& points,
                       int, uint32_t, uint64_t) override
        {
            const int cut = (plot.left + plot.right) / 2;
            std::erase_if(points, [cut](const QPoint& p) { return p.x() >= cut; });
            return 0;
        }
    } listener;
    chart.DrawListener = &listener;
    chart.SetWaveStyle(0, 0xff00ff00, 1);
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(160);
    std::vector<double> zigzag(160);
    for (int i = 0; i < 160; ++i) zigzag[i] = i % 2 ? 60 : 40;
    Feed(0, zigzag);
    const QImage image = Render();
    EXPECT_FALSE(RowsOf(image, kLeft + 30, 0xff00ff00).empty());
    EXPECT_TRUE(RowsOf(image, kRight - 30, 0xff00ff00).empty());
}

TEST_F(ChartsWaveWnd, ModelOperationsAndAxes)
{
    chart.SetWaveCount(2);
    chart.SetSampleCount(4);
    Feed(0, {1, 2, 3, 4});
    // Setting the same count again must keep the samples. A count of 0 is raised to 1, and that
    // change of length resets the buffers to zeros.
    chart.SetSampleCount(4);
    EXPECT_EQ(chart.GetWaveBuffer(0)->GetSamples(), (std::vector<double>{1, 2, 3, 4}));
    chart.SetSampleCount(0);
    EXPECT_EQ(chart.GetSampleCount(), 1);
    EXPECT_EQ(chart.GetWaveBuffer(1)->GetSamples(), (std::vector<double>{0}));
    EXPECT_DOUBLE_EQ(chart.TopAxis.Max, 0.0);

    // Value range without the Y axes following: plot and reset target change, labels do not.
    chart.SetValueRange(-100, 100);
    chart.YAxisFollowsValueRange = 0;
    chart.SetValueRange(0, 11.2);
    // The configured range, to which the plot returns, follows the call. ResetValueMax, to which
    // the axes return, keeps 100 along with the axis labels.
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 11.2);
    EXPECT_DOUBLE_EQ(chart.GetConfiguredMax(), 11.2);
    EXPECT_DOUBLE_EQ(chart.LeftAxis.Max, 100.0);
    EXPECT_DOUBLE_EQ(chart.ResetValueMax, 100.0);

    chart.MirrorX = 1;
    chart.SetXRange(0, 20);
    EXPECT_EQ(chart.XAxisFollowsSampleCount, 0);
    // 22 ticks over 20: every tick but the ends between round values, so all print three decimals.
    EXPECT_EQ(chart.BottomAxis.TickText(0), "20.000");
    // MirrorX reverses the bottom axis, so its first tick reads the range's end, 20, and its last
    // the start, 0.
    EXPECT_EQ(chart.BottomAxis.TickText(chart.BottomAxis.TickCount - 1), "0.000");

    chart.SetWaveStyle(5, 0xff123456, 2);  // beyond WaveCount: ignored
    // Only waves 0 and 1 exist, so wave 5 still reports the unstyled width of 3.
    EXPECT_EQ(chart.GetWaveLineWidth(5), 3);
    chart.SetWaveStyle(1, 0xff123456, -1);  // negative width keeps the width
    EXPECT_EQ(chart.GetWaveColor(1), 0xff123456u);
    EXPECT_EQ(chart.GetWaveLineWidth(1), 3);
    chart.SetWaveCount(300);
    EXPECT_EQ(chart.GetWaveCount(), 256);
}

TEST_F(ChartsWaveWnd, WorkerInvalidationsCoalesceIntoOneRepaint)
{
    // The foreground hook serves as a count of repaints.
    struct PaintCounter : IWaveWndDrawListener {
        int paints = 0;
        void OnDrawForeground(QPainter&, QImage&, uint8_t*, int, int, int, const WaveRect&, uint64_t) override { ++paints; }
    } counter;
    chart.DrawListener = &counter;
    chart.SetWaveStyle(0, 0xff00ff00, 1);
    chart.SetValueRange(0, 100);
    chart.SetSampleCount(16);
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    ASSERT_TRUE(WaitUntil([&] { return counter.paints > 0; }));
    // Handles paints still pending from showing the window, so that they aren't counted after the
    // baseline is taken.
    QApplication::processEvents();
    const int before = counter.paints;

    std::thread worker([this] {
        for (int i = 0; i < 500; ++i) {
            const std::vector<double> frame(16, 50.0 + i % 40);
            chart.GetWaveBuffer(0)->AppendSamples(frame.data(), 16);
            chart.Invalidate();
        }
    });
    // Joining blocks the interface thread, so no repaint can run between the 500 requests and they
    // have to merge. The check below allows two repaints at most.
    worker.join();  // every request made while the interface thread was busy
    ASSERT_TRUE(WaitUntil([&] { return counter.paints > before; }));
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    EXPECT_LE(counter.paints - before, 2);
    // Each append fills the whole buffer of 16, so the picture must show the last frame alone: 499
    // % 40 = 19, value 69, row 31.
    EXPECT_EQ(RowsOf(chart.BackBuffer(), 120, 0xff00ff00), (std::vector<int>{100 - (50 + 499 % 40)}));
}

TEST_F(ChartsWaveWnd, AccessibleNameAndValue)
{
    chart.SetWaveCount(2);
    chart.SetSampleCount(4);
    chart.SetLabel(0, "Moving Info.", 10, 0xffffffff, CWaveWnd::AlignCenter, CWaveWnd::AlignNear, nullptr);
    chart.SetLabel(1, "dB", 8, 0xffffffff, CWaveWnd::AlignNear, CWaveWnd::AlignNear, nullptr);
    Feed(0, {1, 2, 3, 12.5});
    Feed(1, {40, 40, 40, 40});
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(&chart);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role(), QAccessible::Chart);
    EXPECT_EQ(face->text(QAccessible::Name), QStringLiteral("Moving Info., dB"));
    // The name joins the label texts, and the value gives each wave's newest sample with two
    // decimals, counting waves from 1.
    EXPECT_EQ(face->text(QAccessible::Value), QStringLiteral("Wave 1: 12.50; Wave 2: 40.00"));
}

}  // namespace
