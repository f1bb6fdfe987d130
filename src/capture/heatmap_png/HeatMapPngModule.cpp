/*
 * Carries out one request to turn the start of a capture file into a heat-map PNG, behind a single
 * C function. The request is checked first; the capture is then read into a scan, the scan's
 * summaries go to the shared painter, and the image is saved over the target path. Each step
 * reports trouble as a line of text, an empty string meaning success, and the entry point turns
 * that text into a return code and a bounded error buffer.
 */
#include "HeatMapPngModule.h"

#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "CaptureReader.h"
#include "FrameSeriesSummary.h"
#include "HeatMapPainter.h"
#include "NoiseScan.h"

// A symbol looked up by name at run time carries no type, so a signature that drifts from the
// typedef must stop the build here.
static_assert(std::is_same_v<decltype(&QuentaRenderHeatMapPng), QuentaRenderHeatMapPngFunction>);
static_assert(QUENTA_HEATMAP_GATES == kRadarGateCount);

namespace {

constexpr int kLargestSide = 16384;

// Text needs fonts, and fonts a graphical application. A caller without one (quenta-cli) gets one
// drawn off any screen for the time of the call; the platform is named by argument, so the
// process environment stays as it was.
class GraphicalApplication {
public:
    // Empty when drawing may start; otherwise why it may not.
    std::string Start() {
        // Qt allows one application object per process, so an existing one is used when it can
        // draw and refused when it cannot; a second is not created.
        if (QCoreApplication* existing = QCoreApplication::instance())
            return qobject_cast<QGuiApplication*>(existing)
                       ? std::string()
                       : "the program already runs a non-graphical application object, and drawing needs a graphical one";
        m_app = std::make_unique<QGuiApplication>(m_argc, m_argv);
        return {};
    }

private:
    // Declared before the application, which keeps references to them until it is destroyed.
    char m_name[19] = "quenta-heatmap-png";
    char m_option[10] = "-platform";
    char m_platform[10] = "offscreen";
    char* m_argv[4] = {m_name, m_option, m_platform, nullptr};
    int m_argc = 3;
    std::unique_ptr<QGuiApplication> m_app;
};

std::string Describe(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Describe(const char* format, ...) {
    // Longer messages are cut to 511 characters and the terminating zero.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// Empty when the request is one this module can carry out.
std::string RequestProblem(const QuentaHeatMapRequest* request) {
    if (request == nullptr)
        return "no request";
    // Checked before the other fields are read, since another layout may hold them elsewhere.
    if (request->version != QUENTA_HEATMAP_REQUEST_VERSION || request->size != sizeof(QuentaHeatMapRequest))
        return Describe("a request of version %u and %u bytes; this module takes version %u of %zu bytes",
                        request->version, request->size, QUENTA_HEATMAP_REQUEST_VERSION, sizeof(QuentaHeatMapRequest));
    if (request->capturePath == nullptr || request->imagePath == nullptr)
        return "a request without its capture or image path";
    if (request->sliceLength <= 0)
        return Describe("%d frames is not a slice", request->sliceLength);
    if (request->width <= 0 || request->height <= 0 || request->width > kLargestSide || request->height > kLargestSide)
        return Describe("a picture of %d x %d pixels", request->width, request->height);
    // The finite test is needed beside the comparison: NaN <= 0 is false, so NaN would pass.
    if (!std::isfinite(request->framesPerSecond) || request->framesPerSecond <= 0 ||
        !std::isfinite(request->rangeResolution))
        return "a request whose frame rate is not a number above 0 or whose range resolution is not a number";
    return {};
}

std::string Render(const QuentaHeatMapRequest& request) {
    NoiseScanThresholds thresholds;
    std::copy(std::begin(request.triggerDb), std::end(request.triggerDb), thresholds.trigger);
    thresholds.rangeResolution = request.rangeResolution;
    CNoiseScan scan;
    if (!scan.Resize(request.sliceLength))
        return Describe("not enough memory for %d frames", request.sliceLength);
    scan.SetThresholds(thresholds);
    // Nothing draws until the load is over, so frames need not be published one by one; Flush
    // below comes before the summaries are read.
    scan.SetPublishEachFrame(false);
    CCaptureFileReader reader;
    const CaptureLoadResult result = reader.Load(request.capturePath, scan, uint64_t(request.sliceLength));
    scan.Flush();
    if (result.readError)
        return Describe("reading %s failed part way", request.capturePath);

    // Declared before the image, so that it is destroyed after it.
    GraphicalApplication application;
    if (std::string problem = application.Start(); !problem.empty())
        return problem;
    const CLoadedScanSummaries summaries(scan);
    const CSummarySpans summary(summaries.Reader());
    HeatMapView view;
    // Fields not set here keep their defaults: motion energy, 0 to 100 dB, mirrored time, scale 1.
    view.window = {0, request.sliceLength};
    view.framesPerSecond = request.framesPerSecond;
    view.rangeResolution = request.rangeResolution;
    const QImage image = RenderHeatMap(QSize(request.width, request.height), 1.0, summary, view);
    // Writes go to a temporary file that commit() renames over the target; returning early drops
    // it and keeps the old picture.
    QSaveFile file(QString::fromUtf8(request.imagePath));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return Describe("writing %s failed", request.imagePath);
    return {};
}

}  // namespace

extern "C" int QuentaRenderHeatMapPng(const QuentaHeatMapRequest* request, char* error, size_t errorSize) {
    std::string problem;
    // Nothing thrown may cross into a caller that need not be C++.
    try {
        problem = RequestProblem(request);
        if (problem.empty())
            problem = Render(*request);
    } catch (const std::exception& e) {
        problem = Describe("drawing the heat map failed: %s", e.what());
    } catch (...) {
        problem = "drawing the heat map failed";
    }
    if (problem.empty())
        return 0;
    // snprintf cuts the line to fit and still terminates it; with a null buffer or zero size the
    // caller gets just the return code.
    if (error != nullptr && errorSize > 0)
        std::snprintf(error, errorSize, "%s", problem.c_str());
    return 1;
}
