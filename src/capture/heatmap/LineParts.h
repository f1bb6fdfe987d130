#pragma once
// Many short lines stroked by several threads at once (the heat map's range line).
#include <QLineF>
#include <QPen>
#include <QRect>

#include <vector>

class QPainter;

// Lines, clipped to clip, drawn in parts side by side by the pool's threads, each part into a
// picture of the columns it reaches, then set down in turn: stroking a day's range line is the
// larger half of the heat map's cost. The parts' pixels are those of the painter's own drawing
// as long as the painter paints pixels, maps to whole device pixels unscaled (a part's picture
// is then that many whole pixels away) and the pen is opaque; false, drawing nothing, for any
// other painter or pen, for fewer lines than are worth sharing, and for lines reaching far
// beyond the clip.
bool DrawLinesInParts(QPainter& painter, const QRect& clip, const std::vector<QLineF>& lines, const QPen& pen);
