#pragma once
// The heat map's colour scale: dark blue through green to yellow, evenly rising in lightness so
// equal dB steps look like equal steps, and readable without colour vision (lightness alone).
#include <QRgb>

// Colour of t in 0..1 (limited to it), opaque.
QRgb HeatMapColor(double t);
// Colour of db on a scale from dbMin to dbMax.
QRgb HeatMapDbColor(double db, double dbMin, double dbMax);
