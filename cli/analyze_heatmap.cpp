#include "analyze_heatmap.h"

#include <QLibrary>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "HeatMapPngModule.h"
#include "Platform.h"
#include "cli_support.h"

namespace fs = std::filesystem;

namespace {
constexpr int kImageWidth = 960, kImageHeight = 360;

// Where the module may be: beside the program (the build tree) and in the installed tree's private
// library folder. Both come from the program's own file alone, never from the current folder or
// the environment, so nothing from outside decides what code is loaded.
std::vector<fs::path> ModuleCandidates() {
    const fs::path program = quenta_platform::ExecutablePathFromSystem();
    if (program.empty())
        return {};
    const fs::path folder = program.parent_path();
    return {folder / QUENTA_HEATMAP_PNG_MODULE,
            (folder / ".." / QUENTA_PRIVATE_LIBDIR / QUENTA_HEATMAP_PNG_MODULE).lexically_normal()};
}

// The module's entry point, or nullptr after the line that says why.
QuentaRenderHeatMapPngFunction LoadModule(int& exitCode) {
    exitCode = kExitFile;
    const std::vector<fs::path> candidates = ModuleCandidates();
    if (candidates.empty()) {
        CliFail(exitCode, "cannot find the heat-map module %s: the program's own path is unknown",
                QUENTA_HEATMAP_PNG_MODULE);
        return nullptr;
    }
    std::error_code ec;
    const auto found = std::find_if(candidates.begin(), candidates.end(),
                                    [&](const fs::path& path) { return fs::exists(path, ec); });
    if (found == candidates.end()) {
        CliFail(exitCode, "cannot load the heat-map module: neither %s nor %s exists", candidates[0].c_str(),
                candidates[1].c_str());
        return nullptr;
    }
    // Kept loaded to the end of the process: the module may leave things with Qt.
    QLibrary module(QString::fromStdString(found->string()));
    module.setLoadHints(QLibrary::ResolveAllSymbolsHint);
    if (!module.load()) {
        // The loader's text names the file and its reason.
        CliFail(exitCode, "cannot load the heat-map module: %s", module.errorString().toLocal8Bit().constData());
        return nullptr;
    }
    const auto entry = reinterpret_cast<QuentaRenderHeatMapPngFunction>(module.resolve(QUENTA_HEATMAP_PNG_ENTRY));
    if (entry == nullptr)
        CliFail(exitCode, "cannot use the heat-map module %s: it has no function %s", found->c_str(),
                QUENTA_HEATMAP_PNG_ENTRY);
    return entry;
}
}  // namespace

int WriteAnalyzeHeatMap(const std::string& capture, const std::string& imagePath, const NoiseScanThresholds& thresholds,
                        int sliceLength, double framesPerSecond) {
    int exitCode = kExitOk;
    const QuentaRenderHeatMapPngFunction render = LoadModule(exitCode);
    if (render == nullptr)
        return exitCode;
    QuentaHeatMapRequest request{};
    request.version = QUENTA_HEATMAP_REQUEST_VERSION;
    request.size = sizeof request;
    request.capturePath = capture.c_str();
    request.imagePath = imagePath.c_str();
    request.sliceLength = sliceLength;
    request.width = kImageWidth;
    request.height = kImageHeight;
    request.framesPerSecond = framesPerSecond;
    request.rangeResolution = thresholds.rangeResolution;
    static_assert(sizeof(NoiseScanThresholds::trigger) == sizeof(QuentaHeatMapRequest::triggerDb));
    std::copy(std::begin(thresholds.trigger), std::end(thresholds.trigger), request.triggerDb);
    char error[512] = {};
    if (render(&request, error, sizeof error) != 0)
        return CliFail(kExitFile, "%s", error[0] ? error : "drawing the heat map failed");
    return kExitOk;
}
