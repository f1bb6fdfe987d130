#pragma once
// Drawing of a wave's polyline into the back buffer (QtGui only).
#include "ChartTypes.h"

#include <vector>

class QImage;
class QPainter;

// Lines through points with a pen of lineWidth pixels and round joins, flat ends, aliased,
// clipped to clip; argb is 0xAARRGGBB and painter is active on image.
//
// The chart's polylines run in one direction along x (one or two points per pixel column), and
// for those a pen wider than one pixel is rasterised here, column by column, as the centre line
// dilated by the pen's disc: a 5-pixel pen over a jagged 1000-point line costs the painter's
// stroker about 8 ms, this about 0.3 ms, and differs from it in a few per cent of the pixels,
// all on the line's edges. Each pixel is written once, so translucent colours blend as with the
// painter. One-pixel pens and other polylines (a listener may reorder points) go to the painter.
void DrawWavePolyline(QPainter& painter, QImage& image, const WaveRect& clip, const std::vector<QPoint>& points,
                      uint32_t argb, int lineWidth);

// The same for points and clip already in the image's device pixels (a buffer with a device pixel
// ratio other than 1), with a pen of deviceWidth device pixels.
void DrawDeviceWavePolyline(QPainter& painter, QImage& image, const WaveRect& deviceClip,
                            const std::vector<QPoint>& devicePoints, uint32_t argb, int deviceWidth);

// The column rasteriser alone; false (nothing drawn) when the points do not run in one
// direction along x, all lie in one column, or the image is not Format_RGB32.
bool RasterizeMonotonePolyline(QImage& image, const WaveRect& clip, const std::vector<QPoint>& points, uint32_t argb,
                               int lineWidth);
