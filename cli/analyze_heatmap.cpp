#include "analyze_heatmap.h"

#include <QImage>
#include <QSaveFile>

#include "CaptureReader.h"
#include "HeatMapPainter.h"
#include "cli_support.h"

namespace {
constexpr int kImageWidth = 960, kImageHeight = 360;
}

int WriteAnalyzeHeatMap(const std::string& capture, const std::string& imagePath, const NoiseScanThresholds& thresholds,
                        int sliceLength, double framesPerSecond) {
    CNoiseScan scan;
    if (!scan.Resize(sliceLength))
        return CliFail(kExitFile, "not enough memory for %d frames", sliceLength);
    scan.SetThresholds(thresholds);
    scan.SetPublishEachFrame(false);
    CCaptureFileReader reader;
    const CaptureLoadResult result = reader.Load(capture, scan, uint64_t(sliceLength));
    scan.Flush();
    if (result.readError)
        return CliFail(kExitFile, "reading %s failed part way", capture.c_str());

    const CLoadedScanSummaries summaries(scan);
    const CSummarySpans summary(summaries.Reader());
    HeatMapView view;
    view.window = {0, sliceLength};
    view.framesPerSecond = framesPerSecond;
    view.rangeResolution = thresholds.rangeResolution;
    const QImage image = RenderHeatMap(QSize(kImageWidth, kImageHeight), 1.0, summary, view);
    QSaveFile file(QString::fromStdString(imagePath));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return CliFail(kExitFile, "writing %s failed", imagePath.c_str());
    return kExitOk;
}
