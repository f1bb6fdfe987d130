#pragma once
// Layout and value-range arithmetic of the chart, kept apart from the widget. QtCore only.
#include "ChartTypes.h"

#include <QMargins>

#include <vector>

enum ChartBandIndex { kLeftBand = 0, kRightBand = 1, kTopBand = 2, kBottomBand = 3, kBandCount = 4 };

struct BandLayout {
    WaveRect band[kBandCount];  // already inset by the band margins; empty for hidden bands
    WaveRect plot;
};

// Lays the four bands round the plot of a client area width x height. size[] holds the left and
// right band widths and the top and bottom band heights; a hidden band's size is set to 0 (it
// has to be given again when the band is shown once more).
BandLayout ComputeBandLayout(int width, int height, const int visible[kBandCount], int size[kBandCount],
                             const QMargins margins[kBandCount]);

// Prepares a wave's polyline for drawing: drops points outside plot, mirrors x when asked and
// keeps half the line width plus a pixel of clearance from every plot edge, so a thick line
// never touches the edge.
void FitPointsToPlot(std::vector<QPoint>& points, const WaveRect& plot, bool mirrorX, int lineWidth);

// Auto-scale: lo and hi are the smallest and largest samples with 0 included. The display
// range becomes 1.5 times their span round their centre unless it already has that width or
// the span is negligible. Returns true when the range changed.
bool AutoScaleRange(double lo, double hi, double& displayMin, double& displayMax);

// Wheel zoom about the value under row y: by 1.25 in when zoomIn, else out.
void ZoomRangeAt(double& displayMin, double& displayMax, const WaveRect& plot, int y, bool zoomIn);

// A vertical drag step of dy pixels is due when it exceeds 10 pixels on the first step and one
// pixel afterwards; the range then moves by dy rows' worth of values (down drags move curves down).
bool DragStepDue(int dy, bool firstMove);
void ShiftRangeByRows(double& displayMin, double& displayMax, const WaveRect& plot, int dy);
