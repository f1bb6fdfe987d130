// The capture page's heat map: its cells carry the colour of their gate's dB at their time, it
// follows the charts' window through zoom and drag (its own as well), names the point under the
// mouse and tells assistive technology what it shows.
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QImageReader>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QWheelEvent>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>

#include "ChartImageExport.h"
#include "SimReplay.h"
#include "SvgPictureCheck.h"
#include "HeatMapColors.h"
#include "HeatMapWnd.h"
#include "TestWaits.h"
#include "WaveWnd.h"
#include "capture_page_fixture.h"

namespace {

using capture_ui_test::CapturePageTest;
using capture_ui_test::CTestPage;
using capture_ui_test::MakeFrames;

// Gate 5 at 45 dB for the first 70 frames and at 70 dB after; every other gate at 20 dB.
double SceneDb(int frame, int gate) { return gate == 5 ? (frame < 70 ? 45.0 : 70.0) : 20.0; }

// The widget's pixel showing frame and gate: a column holding the frame, a quarter into the gate's
// row (the range line runs along the row's middle).
QPoint PixelOf(CHeatMapWnd* map, int frame, int gate) {
    const QRect plot = map->PlotRect();
    for (int column = 0; column < plot.width(); ++column) {
        const FrameSpan span = ColumnFrames(map->View().window, column, plot.width(), map->View().mirrorX);
        if (frame >= span.first && frame < span.end) {
            const double rowHeight = plot.height() / 16.0;
            return {plot.left() + column, plot.top() + int((15 - gate + 0.25) * rowHeight)};
        }
    }
    return {-1, -1};
}

// Colour of db on the motion scale (0 .. 100 dB by default), within a step of rounding (a
// recorded energy decodes to a dB a hair away from the one it was made from).
bool ShowsDb(const QImage& image, QPoint pixel, double db) {
    if (!image.rect().contains(pixel)) return false;
    const QRgb got = image.pixel(pixel), want = HeatMapDbColor(db, 0, 100);
    return std::abs(qRed(got) - qRed(want)) + std::abs(qGreen(got) - qGreen(want)) +
               std::abs(qBlue(got) - qBlue(want)) <= 2;
}
void ExpectColourOf(const QImage& image, QPoint pixel, double db) {
    EXPECT_TRUE(ShowsDb(image, pixel, db)) << pixel.x() << "," << pixel.y() << ": " << std::hex
                                           << (image.rect().contains(pixel) ? image.pixel(pixel) : 0u) << " for "
                                           << std::dec << db << " dB";
}

void SendWheel(QWidget* target, QPoint pos) {
    QWheelEvent event(QPointF(pos), target->mapToGlobal(QPointF(pos)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

void SendMouse(QWidget* target, QEvent::Type type, QPoint pos) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

class HeatMapTest : public CapturePageTest {
protected:
    CTestPage& LoadScene() {
        CTestPage& p = MakePage();
        p.show();
        EXPECT_TRUE(LoadFile(WriteCapture("scene.dat", MakeFrames(140, SceneDb))));
        map = p.HeatMap();
        return p;
    }
    QImage Grab() { return map->grab().toImage(); }
    CHeatMapWnd* map = nullptr;
};

TEST_F(HeatMapTest, EachCellHoldsTheColourOfItsGatesDbAtItsTime) {
    CTestPage& p = LoadScene();
    ASSERT_EQ(map->View().window, p.Window());
    const QImage image = Grab();
    for (const auto& [frame, gate] : {std::pair{10, 5}, {100, 5}, {10, 9}, {139, 0}})
        ExpectColourOf(image, PixelOf(map, frame, gate), p.Scan().Motion(gate)[frame]);
    // The first frame at the right, as on the charts.
    EXPECT_GT(PixelOf(map, 10, 5).x(), PixelOf(map, 100, 5).x());

    // Motionless dB (10 + gate in this recording) on the motionless chart's scale, also 0 .. 100.
    qobject_cast<QComboBox*>(p.Control(CDataProcessDlg::IDC_HEAT_MAP_KIND))->setCurrentIndex(1);
    EXPECT_TRUE(map->View().motionless);
    ExpectColourOf(Grab(), PixelOf(map, 10, 9), p.Scan().Motionless(9)[10]);
}

TEST_F(HeatMapTest, FollowsTheChartsZoomAndDragAndNavigatesThemItself) {
    CTestPage& p = LoadScene();
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    const WaveRect plot = motion->GetPlotRect();
    SendWheel(motion, {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2});
    ASSERT_EQ(p.Window().Count(), 112);
    EXPECT_EQ(map->View().window, p.Window());
    // The 70 dB frames now reach further across: the same pixel shows what the window puts there.
    ExpectColourOf(Grab(), PixelOf(map, p.Window().start + 80, 5), SceneDb(p.Window().start + 80, 5));

    // Ctrl+wheel and a drag on the heat map move the charts' window in the same way.
    const QRect cells = map->PlotRect();
    SendWheel(map, cells.center());
    EXPECT_EQ(p.Window().Count(), 90);
    EXPECT_EQ(motion->GetSampleCount(), 90);
    const TimeWindow zoomed = p.Window();
    SendMouse(map, QEvent::MouseButtonPress, {cells.left() + 1, cells.center().y()});
    SendMouse(map, QEvent::MouseMove, {cells.left() + 1 + cells.width() / 9, cells.center().y()});
    SendMouse(map, QEvent::MouseButtonRelease, {cells.left() + 1 + cells.width() / 9, cells.center().y()});
    const int moved = std::min(zoomed.start + 10, 140 - 90);
    EXPECT_EQ(p.Window(), (TimeWindow{moved, moved + 90}));
    EXPECT_EQ(map->View().window, p.Window());
    EXPECT_DOUBLE_EQ(motion->GetXLast(), moved / 7.0);  // mirrored: the window's first frame at the right
    ExpectColourOf(Grab(), PixelOf(map, moved + 5, 5), SceneDb(moved + 5, 5));

    SendMouse(map, QEvent::MouseButtonDblClick, cells.center());
    EXPECT_EQ(p.Window(), (TimeWindow{0, 140}));
}

// The heat map as its window shows it after the page's next update.
QImage OnScreen(CHeatMapWnd* map) {
    QWidget* window = map->window();
    QCoreApplication::sendPostedEvents(window, QEvent::UpdateRequest);
    const QImage shot = window->screen()->grabWindow(window->winId()).toImage();
    const double ratio = map->devicePixelRatioF();
    return shot.copy(QRect(map->mapTo(window, QPoint(0, 0)) * ratio, map->size() * ratio));
}

// A changed window or kind has its picture made on a worker thread while the page paints its
// charts; the window then shows the same pixels as a paint in place, texts and colour scale too.
TEST_F(HeatMapTest, APictureMadeAheadShowsWhatAPaintInPlaceShows) {
    CTestPage& p = LoadScene();
    CWaveWnd* motion = p.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    const WaveRect plot = motion->GetPlotRect();
    const QRect cells = map->PlotRect();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"zoomed on a chart", [&] { SendWheel(motion, {(plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2}); }},
        {"dragged on the map",
         [&] {
             SendMouse(map, QEvent::MouseButtonPress, cells.center());
             SendMouse(map, QEvent::MouseMove, cells.center() - QPoint(cells.width() / 7, 0));
             SendMouse(map, QEvent::MouseButtonRelease, cells.center() - QPoint(cells.width() / 7, 0));
         }},
        {"motionless kind",
         [&] { qobject_cast<QComboBox*>(p.Control(CDataProcessDlg::IDC_HEAT_MAP_KIND))->setCurrentIndex(1); }},
    };
    for (const auto& [name, change] : changes) {
        const TimeWindow before = map->View().window;
        change();
        const QImage ahead = OnScreen(map);
        map->SetPaintAhead(false);
        map->update();
        const QImage inPlace = OnScreen(map);
        map->SetPaintAhead(true);
        EXPECT_FALSE(ahead.isNull()) << name;
        EXPECT_TRUE(ahead == inPlace) << name;
        if (std::string(name) != "motionless kind") {
            EXPECT_NE(map->View().window, before) << name;
        }
    }
}

TEST_F(HeatMapTest, TooltipAndAssistiveTextNameTimeGateRangeAndDb) {
    LoadScene();
    const QPoint pixel = PixelOf(map, 20, 5);
    SendMouse(map, QEvent::MouseMove, pixel);
    const FrameSpan span = ColumnFrames(map->View().window, pixel.x() - map->PlotRect().left(),
                                        map->PlotRect().width(), true);
    EXPECT_EQ(map->TooltipText(), QString("No. %1s Gate 5 (3.5 m): 45.0 dB").arg(span.first / 7.0, 0, 'f', 1));
    SendMouse(map, QEvent::MouseMove, map->PlotRect().topLeft() - QPoint(5, 5));
    EXPECT_TRUE(map->TooltipText().isEmpty());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(map);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Chart);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Motion energy by gate (dB)");
    EXPECT_EQ(accessible->text(QAccessible::Description),
              "Motion energy by gate (dB) from 0.0 s to 20.0 s; strongest: gate 5 (3.5 m) at 70.0 dB");
}

TEST_F(HeatMapTest, GrowsWithACaptureFramesNotYetRecordedStayDark) {
    ASSERT_TRUE(Connect(100.0));
    quenta_sim::Report report;
    for (int g = 0; g < 16; ++g)
        report.motion[g] = capture_ui_test::EnergyOfDb(g == 7 ? 60 : 25);
    sensor->setReport(report);
    CTestPage& p = MakePage({{"ScanTime", "100"}});  // 700 frames: the capture stays in its first slice
    p.show();
    map = p.HeatMap();
    qobject_cast<QPushButton*>(p.Control(CDataProcessDlg::IDC_CAPTURE))->click();
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return p.Scan().FrameCount() >= 20; }));
    // Frames arrive on the worker; the heat map repaints by itself and shows them.
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return ShowsDb(Grab(), PixelOf(map, 5, 7), 60); }));
    const QImage image = Grab();
    ExpectColourOf(image, PixelOf(map, 5, 3), 25);
    EXPECT_EQ(QColor(image.pixel(PixelOf(map, 690, 7))), QColor(Qt::black));  // not recorded yet
    p.Stop();
}

TEST_F(HeatMapTest, ACaptureOfAReplayRecordsTheRecordingAndShowsItsGates) {
    const std::vector<uint8_t> recording = MakeFrames(60, SceneDb);
    quenta_sim::SimConfig config;
    config.reportRate = 100;
    config.replay = std::make_shared<quenta_sim::ReplayRecording>(
        quenta_sim::replayFromBytes(quenta_sim::Bytes(recording.begin(), recording.end())));
    ASSERT_TRUE(Connect(std::move(config)));
    CTestPage& p = MakePage();
    p.show();
    map = p.HeatMap();
    qobject_cast<QPushButton*>(p.Control(CDataProcessDlg::IDC_CAPTURE))->click();
    ASSERT_TRUE(quenta_test::WaitUntil([&] { return p.Scan().FrameCount() == 60; }));
    p.Stop();
    ASSERT_EQ(p.Run().Files().size(), 1u);
    std::ifstream file(p.Run().Files()[0], std::ios::binary);
    const std::vector<uint8_t> captured((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    EXPECT_EQ(captured, recording);
    const QImage image = Grab();
    ExpectColourOf(image, PixelOf(map, 30, 5), 45);
    ExpectColourOf(image, PixelOf(map, 30, 9), 20);
}

TEST_F(HeatMapTest, ContextMenuSavesTheHeatMapAsAPictureOfItsSize) {
    LoadScene();
    const QString path = home.filePath("heat.png");
    SetChartImageFileChooser([&](QWidget*, const QString&) { return path; });
    QContextMenuEvent event(QContextMenuEvent::Mouse, map->PlotRect().center(),
                            map->mapToGlobal(map->PlotRect().center()));
    QApplication::sendEvent(map, &event);
    QMenu* menu = map->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    menu->findChild<QAction*>("saveImageAction")->trigger();
    delete menu;
    SetChartImageFileChooser({});
    const QImage saved = QImageReader(path).read();
    EXPECT_EQ(saved.size(), map->size() * map->devicePixelRatioF());
    ExpectColourOf(saved, PixelOf(map, 100, 5) * map->devicePixelRatioF(), 70.0);
}

// As SVG the axes, the colour scale and the range line are shapes and texts; the cells, an image
// by nature, are one picture that keeps each gate's row its own colour.
TEST_F(HeatMapTest, SavedAsSvgItsAxesAreTextsAndItDrawsLikeTheScreen) {
    LoadScene();
    const QString path = home.filePath("heat.svg");
    QString error;
    ASSERT_TRUE(SaveChartImage(map, path, &error)) << error.toStdString();
    const quenta_test::SvgPicture svg = quenta_test::ExpectSvgLikeScreen(path, map, 1);
    EXPECT_GE(quenta_test::SvgElementCount(svg.text, "text"), 10);
    EXPECT_TRUE(svg.text.contains(QStringLiteral(">100 dB</text>"))) << "the colour scale's top";
    EXPECT_TRUE(svg.text.contains(QStringLiteral(">15.0</text>"))) << "a time tick, a text of its own";
    ExpectColourOf(svg.drawn, PixelOf(map, 100, 5) * map->devicePixelRatioF(), 70.0);
    ExpectColourOf(svg.drawn, PixelOf(map, 100, 6) * map->devicePixelRatioF(), 20.0);
}

}  // namespace
