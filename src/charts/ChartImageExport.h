#pragma once
// A chart as a picture: PNG at the pixel ratio of the chart's screen, or SVG, saved to a file or
// copied to the clipboard, and the context menu that offers both. Works for any widget that
// paints itself (the wave charts and the capture page's heat map).
#include <QImage>
#include <QString>

#include <functional>

class QMenu;
class QPoint;
class QWidget;

// The chart as it shows now, in device pixels (size x the screen's pixel ratio).
QImage ChartImage(QWidget* chart);
// Writes the chart to path: SVG when the name ends in ".svg" (any case), PNG otherwise. The file is
// replaced only once it is whole. False with error set when it cannot be written. The SVG holds
// shapes and texts at the chart's size in pixels: a wave chart draws itself again through
// CWaveWnd::PaintVector, any other widget paints into the file as it paints on the screen.
bool SaveChartImage(QWidget* chart, const QString& path, QString* error = nullptr);
void CopyChartImage(QWidget* chart);

// "Save image..." and "Copy image" for the chart, popped up at globalPos; the menu is a child of
// the chart and deletes itself once closed.
QMenu* PopupChartImageMenu(QWidget* chart, const QPoint& globalPos);

// Where "Save image..." writes: empty cancels. Replaced by tests; the default is a file dialog.
using ChartImageFileChooser = std::function<QString(QWidget* chart, const QString& suggestedPath)>;
void SetChartImageFileChooser(ChartImageFileChooser chooser);
// How a failed save is told: replaced by tests; the default is a message box that does not block.
using ChartImageErrorReporter = std::function<void(QWidget* chart, const QString& message)>;
void SetChartImageErrorReporter(ChartImageErrorReporter reporter);
