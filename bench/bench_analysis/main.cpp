// bench_analysis: a capture of 604,800 frames (86400 s at 7 frames per second) loaded into the
// capture page's arrays and charts, against the bare scan of the same file by the frame scanner:
// the first load into a freshly opened page; the cost of one drag step over the loaded slice, and
// of the same step over a slice four times longer; the peak resident memory a load adds, over the
// arrays' bytes, for the scan into the arrays alone and for the page. Prints `name: value` lines.
#include <QApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "AppConfig.h"
#include "CaptureReader.h"
#include "DataProcessDlg.h"
#include "Korvel_Common.h"
#include "WaveWnd.h"
#include "WalkingRoomFrames.h"

namespace {

constexpr int kFrames = 604800;
constexpr int kRuns = 3;
constexpr int kDragSteps = 60;

void WriteCapture(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    GenerateWalkingRoomFrames(kFrames, [&](const uint8_t* bytes, size_t length) {
        out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
    });
}

class CBenchPage : public CDataProcessDlg {
public:
    QString file;

protected:
    QString ChooseCaptureFile(const QString&) override { return file; }
    void ShowWaitingDialog(const QString&) override {}
    void HideWaitingDialog() override {}
    void ShowMessageBox(const QString& text, const QString&, QMessageBox::Icon) override {
        std::fprintf(stderr, "box: %s\n", text.toUtf8().constData());
    }
};

// VmHWM: peak resident memory; VmRSS: resident now.
double ResidentMiB(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string prefix = key;
    while (std::getline(status, line))
        if (line.rfind(prefix, 0) == 0)
            return std::stod(line.substr(prefix.size())) / 1024.0;
    return 0.0;
}

// The peak resident memory starts again from what is resident now.
void ResetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A file of copies copies of the capture at path.
void RepeatCapture(const std::string& path, const std::string& repeated, int copies) {
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::ofstream out(repeated, std::ios::binary);
    for (int i = 0; i < copies; ++i)
        out.write(bytes.data(), std::streamsize(bytes.size()));
}

void UseSlice(int seconds) {
    const std::string config =
        "<AppConfig><DataProcess ScanTime=\"" + std::to_string(seconds) + "\" RadarDataFPS=\"7\"/></AppConfig>";
    GetAppConfig().LoadBuffer(config.data(), config.size());
}

// Types the slice length into its field and presses Enter, as the user sets up a slice.
void TypeSliceSeconds(CBenchPage& page, int seconds) {
    auto* field = qobject_cast<QLineEdit*>(page.Control(CDataProcessDlg::IDC_SCAN_TIME));
    field->setFocus();
    field->selectAll();
    const auto key = [field](int code, const QString& text) {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &press);
        QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
        QApplication::sendEvent(field, &release);
    };
    for (const QChar digit : QString::number(seconds))
        key(Qt::Key_0 + digit.digitValue(), QString(digit));
    key(Qt::Key_Return, QStringLiteral("\r"));
    QApplication::processEvents();
}

double BareScanSeconds(const std::string& path) {
    double best = 1e30;
    for (int run = 0; run < kRuns; ++run) {
        uint64_t reports = 0;
        double sum = 0;
        CRadarReportFunction count([&](const RadarReport& r) {
            ++reports;
            sum += r.motionDb[0];
            return true;
        });
        const auto start = std::chrono::steady_clock::now();
        CCaptureFileReader reader;
        reader.Load(path, count);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (reports != uint64_t(kFrames))
            std::fprintf(stderr, "bare scan found %llu frames\n", static_cast<unsigned long long>(reports));
    }
    return best;
}

// Load Data until the worker's end has been handled (arrays filled, charts fed); the interface
// thread waits in its event loop meanwhile, as it does in the program.
double LoadSeconds(CBenchPage& page) {
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&page, &CDataProcessDlg::runEnded, &loop, &QEventLoop::quit);
    const auto start = std::chrono::steady_clock::now();
    QMetaObject::invokeMethod(page.Control(CDataProcessDlg::IDC_LOAD), "click");
    loop.exec();
    QObject::disconnect(done);
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Send(QWidget* target, QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
    QMouseEvent event(type, QPointF(pos), target->mapToGlobal(QPointF(pos)),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons, Qt::NoModifier);
    QApplication::sendEvent(target, &event);
}

// Paint events of the widgets it watches.
class CPaintCount : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

// One drag step is a mouse move (the page moves the window of its three charts and its heat map)
// and the update that follows it: each widget the move left to repaint is painted once, as the
// event loop's update request paints them.
double DragStepP95Ms(CBenchPage& page) {
    CWaveWnd* charts[3] = {page.Chart(CDataProcessDlg::IDC_MOTION_CHART),
                           page.Chart(CDataProcessDlg::IDC_MOTIONLESS_CHART),
                           page.Chart(CDataProcessDlg::IDC_RANGE_CHART)};
    CWaveWnd* motion = charts[0];
    QWidget* widgets[4] = {charts[0], charts[1], charts[2], page.Control(CDataProcessDlg::IDC_HEAT_MAP)};
    CPaintCount count;
    for (QWidget* widget : widgets)
        widget->installEventFilter(&count);
    const WaveRect plot = motion->GetPlotRect();
    const int y = (plot.top + plot.bottom) / 2;
    const int x0 = (plot.left + plot.right) / 2;
    Send(motion, QEvent::MouseButtonPress, {x0, y}, Qt::LeftButton);
    std::vector<double> ms;
    for (int step = 0; step < kDragSteps + 5; ++step) {
        const int x = x0 + ((step / 10) % 2 == 0 ? step % 10 : 10 - step % 10) * 8 - 40;
        QElapsedTimer timer;
        timer.start();
        count.paints = 0;
        Send(motion, QEvent::MouseMove, {x, y}, Qt::LeftButton);
        QCoreApplication::sendPostedEvents(motion->window(), QEvent::UpdateRequest);
        if (step < 5)  // the first steps warm the glyph caches
            continue;
        ms.push_back(timer.nsecsElapsed() / 1e6);
        // A step that moved the window repaints all four; one that did not, none.
        if (count.paints != 0 && count.paints != 4)
            std::fprintf(stderr, "a drag step painted %d of the page's 4 charts\n", count.paints);
    }
    for (QWidget* widget : widgets)
        widget->removeEventFilter(&count);
    Send(motion, QEvent::MouseButtonRelease, {x0, y}, Qt::NoButton);
    std::sort(ms.begin(), ms.end());
    return ms[size_t(std::ceil(0.95 * ms.size())) - 1];
}

// The drag step's p95 with the window zoomed in once (Ctrl+wheel at the plot's centre), so that
// every step moves it.
double ZoomedDragStepP95Ms(CBenchPage& page) {
    CWaveWnd* motion = page.Chart(CDataProcessDlg::IDC_MOTION_CHART);
    const WaveRect plot = motion->GetPlotRect();
    const QPoint centre((plot.left + plot.right) / 2, (plot.top + plot.bottom) / 2);
    QWheelEvent wheel(QPointF(centre), motion->mapToGlobal(QPointF(centre)), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(motion, &wheel);
    return DragStepP95Ms(page);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    SetProgramPathOverride(home.path().toStdString());
    UseSlice(86400);
    const std::string path = home.filePath("day.dat").toStdString();
    WriteCapture(path);
    const double bare = BareScanSeconds(path);

    // The scan into the arrays alone, without the page: what the arrays themselves cost.
    double arraysOnly = 0, scanPeakRatio = 0;
    {
        ResetPeakMemory();
        const double before = ResidentMiB("VmRSS:");
        CNoiseScan scan;
        const auto start = std::chrono::steady_clock::now();
        scan.Resize(kFrames);
        scan.SetPublishEachFrame(false);
        CCaptureFileReader reader;
        reader.Load(path, scan, kFrames);
        scan.Flush();
        arraysOnly = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        scanPeakRatio = (ResidentMiB("VmHWM:") - before) / (scan.ArrayBytes() / (1024.0 * 1024.0));
    }

    // The first load into a page opened for it. The page commits its arrays' memory when it sets
    // up the slice, so the page is opened with the shortest slice, and its memory counted from
    // before the day's slice is typed in, up to the loaded slice drawn.
    UseSlice(10);
    auto page = std::make_unique<CBenchPage>();
    page->file = QString::fromStdString(path);
    page->resize(1240, 600);
    page->show();
    QApplication::processEvents();
    ResetPeakMemory();
    const double beforeSlice = ResidentMiB("VmRSS:");
    TypeSliceSeconds(*page, 86400);
    if (page->Scan().SliceLength() != kFrames)
        std::fprintf(stderr, "the page set up a slice of %d frames\n", page->Scan().SliceLength());
    const double firstLoad = LoadSeconds(*page);
    for (QWidget* view : {static_cast<QWidget*>(page->Chart(CDataProcessDlg::IDC_MOTION_CHART)),
                          static_cast<QWidget*>(page->Chart(CDataProcessDlg::IDC_MOTIONLESS_CHART)),
                          static_cast<QWidget*>(page->Chart(CDataProcessDlg::IDC_RANGE_CHART)),
                          page->Control(CDataProcessDlg::IDC_HEAT_MAP)})
        view->repaint();
    const double peak = ResidentMiB("VmHWM:");
    const double arrays = page->Scan().ArrayBytes() / (1024.0 * 1024.0);
    if (page->Scan().FrameCount() != kFrames)
        std::fprintf(stderr, "the page loaded %d frames\n", page->Scan().FrameCount());
    double warmLoad = 1e30;
    for (int run = 0; run < kRuns; ++run)
        warmLoad = std::min(warmLoad, LoadSeconds(*page));

    const double wholeP95 = DragStepP95Ms(*page);
    const double zoomedP95 = ZoomedDragStepP95Ms(*page);
    page.reset();

    // The same step over a slice four times as long.
    UseSlice(4 * 86400);
    const std::string longPath = home.filePath("four-days.dat").toStdString();
    RepeatCapture(path, longPath, 4);
    auto longPage = std::make_unique<CBenchPage>();
    longPage->file = QString::fromStdString(longPath);
    longPage->resize(1240, 600);
    longPage->show();
    QApplication::processEvents();
    LoadSeconds(*longPage);
    if (longPage->Scan().FrameCount() != 4 * kFrames)
        std::fprintf(stderr, "the long page loaded %d frames\n", longPage->Scan().FrameCount());
    const double longZoomedP95 = ZoomedDragStepP95Ms(*longPage);
    longPage.reset();

    std::printf("bare_scan_s: %.4f\n", bare);
    std::printf("scan_into_arrays_s: %.4f\n", arraysOnly);
    std::printf("first_page_load_s: %.4f\n", firstLoad);
    std::printf("first_load_vs_scan_ratio: %.3f\n", firstLoad / bare);
    std::printf("warm_page_load_s: %.4f\n", warmLoad);
    std::printf("warm_load_vs_scan_ratio: %.3f\n", warmLoad / bare);
    std::printf("navigate_repaint_ms_p95: %.2f\n", zoomedP95);
    std::printf("navigate_repaint_ms_p95_whole_slice: %.2f\n", wholeP95);
    std::printf("navigate_repaint_ms_p95_4x: %.2f\n", longZoomedP95);
    std::printf("navigate_p95_ratio_4x: %.3f\n", longZoomedP95 / zoomedP95);
    std::printf("arrays_mb: %.1f\n", arrays);
    std::printf("page_memory_before_slice_mb: %.1f\n", beforeSlice);
    std::printf("page_peak_memory_mb: %.1f\n", peak);
    std::printf("peak_memory_ratio: %.3f\n", scanPeakRatio);
    std::printf("gui_peak_memory_ratio: %.3f\n", (peak - beforeSlice) / arrays);
    std::fflush(stdout);
    SetProgramPathOverride("");
    return 0;
}
