#pragma once
// The chart's text font: regular weight of the chart family at a point size (QtGui only).
#include <QFont>

QFont ChartFont(int pointSize);
