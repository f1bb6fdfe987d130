// The capture page's charts: set-up, feeding from the arrays of the chosen gate, the growing
// curves, tooltips and the time-axis navigation with real mouse input.
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QWheelEvent>

#include <cmath>

#include "CaptureCharts.h"
#include "ChartImageExport.h"
#include "SvgPictureCheck.h"
#include "WaveWnd.h"
#include "capture_page_fixture.h"

namespace {

using capture_ui_test::MakeFrames;
using capture_ui_test::CTestPage;
using capture_ui_test::CapturePageTest;
using quenta_test::WaitUntil;

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button,
                      type == QEvent::MouseMove ? buttons : (type == QEvent::MouseButtonPress ? buttons : Qt::NoButton),
                      Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

void SendWheel(QWidget* target, QPoint pos, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent event(QPointF(pos), target->mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

QPoint PlotCentre(CWaveWnd* chart) {
    const WaveRect plot = chart->GetPlotRect();
    return {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2};
}

std::vector<double> Wave(CWaveWnd* chart, int wave) { return chart->GetWaveBuffer(wave)->GetSamples(); }

TEST_F(CapturePageTest, ChartsAreSetUpWithTheirWavesLabelsAndMirroredTimeAxis) {
    CTestPage& p = MakePage();
    p.show();
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    CWaveWnd* motionless = p.Chart(CDataProcessDlg::IDC_MOTIONLESS_CHART);
    CWaveWnd* range = p.Chart(CDataProcessDlg::IDC_RANGE_CHART);
    EXPECT_EQ(motion->GetWaveCount(), 2);
    EXPECT_EQ(motion->GetWaveColor(1), 0xff0000ffu);
    EXPECT_EQ(motionless->GetWaveColor(1), 0xff00ffffu);
    EXPECT_EQ(range->GetWaveCount(), 1);
    for (CWaveWnd* chart : {motion, motionless, range}) {
        EXPECT_EQ(chart->MirrorX, 1);
        EXPECT_EQ(chart->WheelZoomY, 1);
        EXPECT_EQ(chart->DragY, 1);
        EXPECT_EQ(chart->GetWaveLineWidth(0), 5);
        EXPECT_EQ(chart->GetSampleCount(), 140);
        EXPECT_EQ(chart->BottomAxis.TickCount, 5);
        // Mirrored: the end of the slice, 20 s, is at the left.
        EXPECT_DOUBLE_EQ(chart->BottomAxis.Min, 20.0);
        EXPECT_DOUBLE_EQ(chart->BottomAxis.Max, 0.0);
    }
    EXPECT_EQ(motion->GetLabelTexts(), (std::vector<std::string>{"Moving Info.", "dB", "Time (sec.)", "--Energy Value",
                                                                 "--Trigger Threshold",
                                                                 "Scroll (+Ctrl): Zoom Y(X) axis\r\n Click: Shift X/Y "
                                                                 "axis\r\n Double click: Reset"}));
    EXPECT_EQ(range->GetLabelTexts()[1], "Range (m)");
    EXPECT_DOUBLE_EQ(range->LeftAxis.Max, 11.2);
    EXPECT_DOUBLE_EQ(range->GetDisplayMax(), 11.2);
    EXPECT_EQ(Wave(motion, 1), std::vector<double>(140, 30.0));
}

TEST_F(CapturePageTest, TheRangeListAndTheStrongestTargetFollowTheRangeResolution) {
    params.RangeResolution = 0.5;
    params.TriggerThreshold[3] = 20;
    CTestPage& p = MakePage();
    auto* list = qobject_cast<QComboBox*>(p.Control(CDataProcessDlg::IDC_RANGE_LIST));
    ASSERT_EQ(list->count(), 16);
    EXPECT_EQ(list->itemText(1), "0.5");
    EXPECT_EQ(list->itemText(15), "7.5");
    // Gate 3 at 25 dB is over its own threshold of 20, gate 5 at 28 dB under its 30.
    ASSERT_TRUE(LoadFile(WriteCapture("t.dat", MakeFrames(10, [](int, int g) { return g == 3 ? 25 : g == 5 ? 28 : 0; }))));
    ASSERT_EQ(p.Scan().FrameCount(), 10);
    EXPECT_DOUBLE_EQ(p.Scan().Range()[9], 1.5);
    const std::vector<double> shown = Wave(p.Chart(CDataProcessDlg::IDC_RANGE_CHART), 0);
    EXPECT_DOUBLE_EQ(shown[0], 1.5);
    EXPECT_DOUBLE_EQ(shown[10], 0.0);  // frames not in the file

    // A parameter set read anew (on connecting) relabels the list.
    params.RangeResolution = 0.75;
    p.ApplySliceLength();
    EXPECT_EQ(list->itemText(2), "1.5");
}

TEST_F(CapturePageTest, CurvesGrowOnlyOverDecodedFramesAndTooltipsGiveTheFramesTime) {
    CTestPage& p = MakePage();
    p.show();
    ASSERT_TRUE(LoadFile(WriteCapture("half.dat", MakeFrames(70, [](int frame, int) { return 40 + frame % 7; }))));
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    const QImage image = (motion->grab(), motion->BackBuffer().copy());
    const WaveRect plot = motion->GetPlotRect();
    // Mirrored: the 70 decoded frames fill the right half of the plot; the left half shows no
    // energy curve (green), only the threshold (red).
    const auto greenIn = [&](int x0, int x1) {
        int green = 0;
        for (int x = x0; x < x1; ++x)
            for (int y = plot.top; y < plot.bottom; ++y)
                green += image.pixel(x, y) == 0xff00ff00u;
        return green;
    };
    const int middle = (plot.left + plot.right) / 2;
    EXPECT_EQ(greenIn(plot.left, middle - 4), 0);
    EXPECT_GT(greenIn(middle + 4, plot.right), 0);

    CCaptureCharts& charts = p.Charts();
    EXPECT_EQ(charts.GetTooltipText(0, 13, 140, 42.34, 0, 20, {}, &plot, 0), "No. 1.9s Target Energy: 42.3 dB");
    EXPECT_EQ(charts.GetTooltipText(1, 13, 140, 30, 0, 20, {}, &plot, 0), "No. 1.9s Trigger Energy: 30.0 dB");
    EXPECT_EQ(charts.GetTooltipText(1, 7, 140, 30, 0, 20, {}, &plot, 1), "No. 1.0s Hold Energy: 30.0 dB");
    EXPECT_EQ(charts.GetTooltipText(0, 7, 140, 2.1, 0, 20, {}, &plot, 2), "No.1.0s Range: 2.1 m");
    EXPECT_EQ(charts.GetTooltipText(1, 7, 140, 2.1, 0, 20, {}, &plot, 2), "");
    // A real hover over the newest decoded frames reads their time and energy.
    SendMouse(motion, QEvent::MouseMove, {middle + 10, plot.top + plot.Height() / 2});
    EXPECT_TRUE(motion->GetTooltipText().startsWith("No. ")) << motion->GetTooltipText().toStdString();
}

TEST_F(CapturePageTest, CtrlWheelZoomsTheTimeAxisDragMovesItAndDoubleClickResetsIt) {
    CTestPage& p = MakePage();
    p.show();
    ASSERT_TRUE(LoadFile(WriteCapture("ramp.dat", MakeFrames(140, [](int frame, int) { return 1 + frame * 0.5; }))));
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    CWaveWnd* range = p.Chart(CDataProcessDlg::IDC_RANGE_CHART);
    const QPoint centre = PlotCentre(motion);
    const double yMax = motion->GetDisplayMax();

    SendWheel(motion, centre, 120, Qt::ControlModifier);
    EXPECT_EQ(p.Window().Count(), 112);
    EXPECT_EQ(motion->GetDisplayMax(), yMax);  // Ctrl alone belongs to the page, not the Y axis
    EXPECT_EQ(range->GetSampleCount(), 112);   // all three charts show the new window
    const std::vector<double> shown = Wave(motion, 0);
    EXPECT_NEAR(shown[0], p.Scan().Motion(0)[p.Window().start], 1e-12);
    for (int turn = 0; turn < 10; ++turn)
        SendWheel(motion, centre, 120, Qt::ControlModifier);
    EXPECT_EQ(p.Window().Count(), 35);
    SendWheel(motion, centre, 120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(p.Window().Count(), 35);
    EXPECT_LT(motion->GetDisplayMax(), yMax);  // any other combination zooms Y in the chart

    // A drag across the whole plot moves the window by about its 35 frames; repeated drags stop
    // at the slice's ends.
    const WaveRect plot = motion->GetPlotRect();
    const auto drag = [&](int fromX, int toX) {
        SendMouse(motion, QEvent::MouseButtonPress, {fromX, centre.y()});
        SendMouse(motion, QEvent::MouseMove, {toX, centre.y()});
        SendMouse(motion, QEvent::MouseButtonRelease, {toX, centre.y()});
    };
    const TimeWindow zoomed = p.Window();
    drag(plot.left + 1, plot.left + 1 + plot.Width() / 7);  // 5 frames, mirrored: later frames
    EXPECT_EQ(p.Window(), (TimeWindow{zoomed.start + 5, zoomed.end + 5}));
    for (int i = 0; i < 4; ++i)
        drag(plot.left + 1, plot.right - 1);
    EXPECT_EQ(p.Window(), (TimeWindow{105, 140}));
    EXPECT_DOUBLE_EQ(motion->GetXFirst(), 20.0);  // mirrored: the exchanged pair
    for (int i = 0; i < 5; ++i)
        drag(plot.right - 1, plot.left + 1);
    EXPECT_EQ(p.Window(), (TimeWindow{0, 35}));
    // A move after the release drags nothing.
    SendMouse(motion, QEvent::MouseMove, {plot.right - 1, centre.y()});
    EXPECT_EQ(p.Window(), (TimeWindow{0, 35}));

    SendMouse(motion, QEvent::MouseButtonDblClick, centre);
    EXPECT_EQ(p.Window(), (TimeWindow{0, 140}));
    EXPECT_EQ(motion->GetDisplayMax(), yMax);  // the chart's own reset of the Y range
}

TEST_F(CapturePageTest, ChangingTheGateDuringACaptureShowsTheNewGatesArraysOverTheWholeSlice) {
    ASSERT_TRUE(Connect(100.0));
    quenta_sim::Report report;
    for (int g = 0; g < 16; ++g) {
        report.motion[g] = capture_ui_test::EnergyOfDb(20 + g);
        report.motionless[g] = capture_ui_test::EnergyOfDb(5 + g);
    }
    sensor->setReport(report);
    params.TriggerThreshold[5] = 44;
    params.MotionlessHoldThreshold[5] = 33;
    CTestPage& p = MakePage({{"ScanTime", "100"}});  // 700 frames: the capture stays in its first slice
    p.show();
    qobject_cast<QPushButton*>(p.Control(CDataProcessDlg::IDC_CAPTURE))->click();
    ASSERT_TRUE(WaitUntil([&] { return p.Scan().FrameCount() >= 5; }));
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    ASSERT_TRUE(WaitUntil([&] { return Wave(motion, 0)[0] > 0; }));
    EXPECT_NEAR(Wave(motion, 0)[0], 20, 0.05);

    SendWheel(motion, PlotCentre(motion), 120, Qt::ControlModifier);
    ASSERT_EQ(p.Window().Count(), 560);
    qobject_cast<QComboBox*>(p.Control(CDataProcessDlg::IDC_RANGE_LIST))->setCurrentIndex(5);
    EXPECT_EQ(p.RangeIndex(), 5);
    EXPECT_EQ(p.Window(), (TimeWindow{0, 700}));
    // The worker goes on feeding from the new gate.
    const uint64_t frames = p.Scan().FrameCount();
    ASSERT_TRUE(WaitUntil([&] { return uint64_t(p.Scan().FrameCount()) > frames + 3; }));
    EXPECT_NEAR(Wave(motion, 0)[0], 25, 0.05);
    EXPECT_NEAR(Wave(p.Chart(CDataProcessDlg::IDC_MOTIONLESS_CHART), 0)[0], 10, 0.05);
    EXPECT_EQ(Wave(motion, 1), std::vector<double>(700, 44.0));
    EXPECT_EQ(Wave(p.Chart(CDataProcessDlg::IDC_MOTIONLESS_CHART), 1), std::vector<double>(700, 33.0));
    EXPECT_TRUE(p.IsRunning());
    p.Stop();
}

// Saved as SVG, each chart is the screen's drawing in shapes and texts: the curves cut where no
// frame is decoded, the threshold, the headings, the hint and the axes.
TEST_F(CapturePageTest, ChartsSavedAsSvgAreShapesAndTextsThatDrawLikeTheScreen) {
    CTestPage& p = MakePage();
    p.show();
    ASSERT_TRUE(LoadFile(WriteCapture("scene.dat", MakeFrames(140, [](int frame, int gate) {
        return 40.0 + 25.0 * std::sin((frame + 7 * gate) / 9.0);
    }))));
    for (int id : {CDataProcessDlg::IDC_MOTION_CHART, CDataProcessDlg::IDC_MOTIONLESS_CHART,
                   CDataProcessDlg::IDC_RANGE_CHART}) {
        CWaveWnd* chart = p.Chart(id);
        const QString path = home.filePath(QStringLiteral("chart%1.svg").arg(id));
        QString error;
        ASSERT_TRUE(SaveChartImage(chart, path, &error)) << error.toStdString();
        SCOPED_TRACE(id);
        const quenta_test::SvgPicture svg = quenta_test::ExpectSvgLikeScreen(path, chart);
        EXPECT_EQ(quenta_test::SvgElementCount(svg.text, "polyline"), chart->GetWaveCount());
        EXPECT_TRUE(svg.text.contains(QString::fromStdString(">" + chart->GetLabelTexts()[0] + "</text>")));
    }
}

}  // namespace
