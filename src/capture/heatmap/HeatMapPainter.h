#pragma once
// The capture page's heat map as pixels: sixteen gates (range upwards) against the frames of a
// time window (the first frame at the right, as on the page's charts), coloured by motion or
// motionless dB, with the strongest-target range drawn over it, the gate and time axes and a
// colour scale. Painted from a min/max summary, one query per column and gate. No widgets: the
// page's view and `quenta-cli analyze --png` paint the same picture.
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include "FrameSeriesSummary.h"
#include "TimeWindow.h"

class QPainter;

struct HeatMapView {
    TimeWindow window;
    bool motionless = false;  // colour by motionless dB instead of motion dB
    double dbMin = 0;
    double dbMax = 100;
    double framesPerSecond = 7;
    double rangeResolution = 0.7;  // metres per gate
    bool mirrorX = true;
    double scale = 1;  // pixel and font sizes
};

struct HeatMapLayout {
    QRect plot;       // the cells
    QRect colorBar;   // the colour scale
};
HeatMapLayout LayoutHeatMap(QSize size, double scale);

// The frames of plot column (0 .. width-1): at least one frame, the columns together the window.
FrameSpan ColumnFrames(const TimeWindow& window, int column, int width, bool mirrorX);
// Plot row (0 at the top .. height-1) to gate: gate 0 at the bottom.
int RowGate(int row, int height);

void PaintHeatMap(QPainter& painter, QSize size, const IFrameSeriesSummary& summary, const HeatMapView& view);
// The colour scale's gradient as PaintHeatMap paints it. Its pixels shift by a step here and there
// with where on the device it lands, so a picture painted elsewhere and set down whole pixels
// away has it painted again in place; the rest of the picture lands unchanged.
void PaintHeatMapColorScale(QPainter& painter, QSize size, const HeatMapView& view);
// A picture of the given size (device-independent pixels) at pixel ratio ratio.
QImage RenderHeatMap(QSize size, double ratio, const IFrameSeriesSummary& summary, const HeatMapView& view);

// Title of the view: motion or motionless energy by gate.
QString HeatMapTitle(const HeatMapView& view);
// Tooltip for a point of the plot (relative to its top-left corner): time, gate, range and dB, or
// empty where no frame has been decoded.
QString HeatMapPointText(const IFrameSeriesSummary& summary, const HeatMapView& view, QPoint inPlot, QSize plot);
// What the picture shows, for assistive technology: window, and the strongest gate with its dB.
QString HeatMapSummaryText(const IFrameSeriesSummary& summary, const HeatMapView& view);
