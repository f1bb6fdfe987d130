#pragma once
// Drawing of a wave's polyline into the back buffer (QtGui only).
#include "ChartTypes.h"

#include <vector>

class QImage;
class QPainter;

// Lines through points with a pen of lineWidth pixels and round joins, aliased, clipped to clip.
// argb is 0xAARRGGBB. painter is active on image.
void DrawWavePolyline(QPainter& painter, QImage& image, const WaveRect& clip, const std::vector<QPoint>& points,
                      uint32_t argb, int lineWidth);
