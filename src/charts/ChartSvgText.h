#pragma once
// Mending of the SVG text the generator writes for a chart, so that every reader shows it as the
// screen does (QtGui only).
#include <QSize>
#include <QString>

class QPaintDevice;

// The picture's size in plain pixels: the generator gives millimetres at its resolution, which
// readers turn back into pixels at resolutions of their own.
void SetSvgPixelSize(QString& svg, QSize size);
// The generator names only the first family of a font, which the chart texts' fonts list as a
// preference the system may lack, so a reader would fall back to a face of its own choosing; the
// face the screen really uses is named in its place.
void NameResolvedFontFamily(QString& svg);
// A text that mixes scripts ("能量(dB)") is written as one <text> per run, each placed where the
// screen's hinted advances end the run before; a reader with advances of its own overlaps or
// spaces them. Runs that continue one another on a line become one text, laid out by the reader.
// device is the generator the texts were measured on.
void JoinSplitTextRuns(QString& svg, const QPaintDevice& device);
