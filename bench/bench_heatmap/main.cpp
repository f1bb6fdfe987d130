// bench_heatmap: the heat map (960 x 360 pixels) of a slice of 604,800 frames (86400 s at 7 frames
// per second), drawn through the series' min/max summaries, against the plain way of drawing the same
// cells: every column's frames read for every gate. The first (cold) picture includes building the
// summaries; a five-minute window shows that the cost follows the pixels, not the frames. Prints
// `name: value` lines: milliseconds, and the ratio of the plain way's time for the cells to ours.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "FrameScanner.h"
#include "FrameSeriesSummary.h"
#include "HeatMapColors.h"
#include "HeatMapPainter.h"
#include "NoiseScan.h"
#include "WalkingRoomFrames.h"

namespace {

constexpr int kFrames = 604800;
const QSize kSize(960, 360);

void Fill(CNoiseScan& scan) {
    CFrameScanner scanner;
    GenerateWalkingRoomFrames(kFrames, [&](const uint8_t* bytes, size_t length) { scanner.Feed(bytes, length, scan); });
    scan.Flush();
}

double MsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The plain way: the same cells, each column's frames read from the arrays for every gate.
QImage PlainCells(const CNoiseScan& scan, const HeatMapView& view, int width) {
    QImage cells(width, kRadarGateCount, QImage::Format_ARGB32);
    for (int column = 0; column < width; ++column) {
        const FrameSpan span = ColumnFrames(view.window, column, width, view.mirrorX);
        for (int gate = 0; gate < kRadarGateCount; ++gate) {
            const double* series = scan.Motion(gate);
            const double top = *std::max_element(series + span.first, series + std::min(span.end, scan.FrameCount()));
            cells.setPixel(column, kRadarGateCount - 1 - gate, HeatMapDbColor(top, view.dbMin, view.dbMax));
        }
    }
    return cells;
}

// Ours: the same cells through the summaries, as the heat map paints them.
QImage SummaryCells(const IFrameSeriesSummary& spans, const HeatMapView& view, int width) {
    QImage cells(width, kRadarGateCount, QImage::Format_ARGB32);
    std::vector<FrameSpan> columns(static_cast<size_t>(width));
    for (int column = 0; column < width; ++column) columns[size_t(column)] = ColumnFrames(view.window, column, width, view.mirrorX);
    std::vector<double> maxima(static_cast<size_t>(width));
    for (int gate = 0; gate < kRadarGateCount; ++gate) {
        spans.SpanMaxima(gate, columns, maxima.data());
        for (int column = 0; column < width; ++column)
            cells.setPixel(column, kRadarGateCount - 1 - gate, HeatMapDbColor(maxima[size_t(column)], view.dbMin, view.dbMax));
    }
    return cells;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    CNoiseScan scan;
    if (!scan.Resize(kFrames)) return 1;
    scan.SetPublishEachFrame(false);
    Fill(scan);

    HeatMapView day;
    day.window = {0, kFrames};
    const int width = LayoutHeatMap(kSize, 1.0).plot.width();

    auto start = std::chrono::steady_clock::now();
    const QImage plain = PlainCells(scan, day, width);
    const double plainMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    CLoadedScanSummaries summaries(scan);
    const CSummarySpans spans(summaries.Reader());
    QImage picture = RenderHeatMap(kSize, 1.0, spans, day);
    const double coldMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    picture = RenderHeatMap(kSize, 1.0, spans, day);
    const double warmMs = MsSince(start);

    start = std::chrono::steady_clock::now();
    const QImage ours = SummaryCells(spans, day, width);
    const double cellsMs = MsSince(start);

    HeatMapView minutes = day;
    minutes.window = {kFrames / 2, kFrames / 2 + 5 * 60 * 7};
    start = std::chrono::steady_clock::now();
    picture = RenderHeatMap(kSize, 1.0, spans, minutes);
    const double windowMs = MsSince(start);

    std::printf("heatmap_day_plain_cells_ms: %.2f\n", plainMs);
    std::printf("heatmap_day_summary_cells_ms: %.2f\n", cellsMs);
    std::printf("heatmap_day_plain_over_summary_cells: %.2f\n", plainMs / cellsMs);
    std::printf("heatmap_day_first_picture_ms: %.2f\n", coldMs);
    std::printf("heatmap_day_picture_ms: %.2f\n", warmMs);
    std::printf("heatmap_five_minutes_picture_ms: %.2f\n", windowMs);
    return plain != ours || picture.isNull();
}
