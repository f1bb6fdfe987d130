/*
 * Draws a heat map of gate energies over time, with the target range as a line on top, and words
 * the texts that go with it. PaintHeatMap lays out the picture, reads the maxima for all columns
 * once, and passes them to the cell and line painters; axes and colour bar need only the layout
 * and the view. ColumnFrames and RowGate tie pixels to frames and gates, so the text for a point
 * is built from the same column of frames as the picture. Columns without decoded frames stay
 * background.
 */
#include "HeatMapPainter.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <vector>

#include "HeatMapColors.h"
#include "NoiseScan.h"
#include "LineParts.h"
#include "ShareOut.h"
#include "StringTable.h"
#include "UiFont.h"

namespace {

constexpr int kTextMotionTitle = 10250;
constexpr int kTextMotionlessTitle = 10251;
constexpr int kTextPoint = 10252;
constexpr int kTextSummary = 10253;
constexpr int kTextNoFrames = 10254;
constexpr int kTextRangeAxis = 10231;
constexpr int kTextTimeAxis = 10232;
// The range series follows the motion and the motionless gates in the scan's numbering.
constexpr int kRangeSeries = 2 * kRadarGateCount;

const QColor kBackground(0x2A, 0x32, 0x3C);
const QColor kPlotBackground(Qt::black);
const QColor kRangeLine(Qt::white);

// Truncates, but never below one pixel, so a small scale cannot make a gap or a bar vanish.
int Scaled(int pixels, double scale) { return std::max(1, int(pixels * scale)); }

// Motionless gates come after all motion gates: with 16 gates, motionless gate 3 is series 19.
int GateSeries(const HeatMapView& view, int gate) { return view.motionless ? kRadarGateCount + gate : gate; }

// The column's frames limited to the decoded ones; empty (end <= first) when none is.
FrameSpan DecodedSpan(const IFrameSeriesSummary& summary, const HeatMapView& view, int column, int width) {
    FrameSpan span = ColumnFrames(view.window, column, width, view.mirrorX);
    // Only the end is cut. A column of frames 200..210 with 150 decoded becomes 200..150, which
    // callers recognise as empty by end <= first.
    span.end = std::min(span.end, summary.FrameCount());
    return span;
}

// Every column's decoded frames; the frame count is read once, as each read takes the scan's lock.
std::vector<FrameSpan> DecodedSpans(const IFrameSeriesSummary& summary, const HeatMapView& view, int width) {
    const int frames = summary.FrameCount();
    // A negative width gives an empty list, and the loop below does not run.
    std::vector<FrameSpan> spans(size_t(std::max(width, 0)));
    for (int column = 0; column < width; ++column) {
        FrameSpan& span = spans[size_t(column)];
        span = ColumnFrames(view.window, column, width, view.mirrorX);
        span.end = std::min(span.end, frames);
    }
    return spans;
}

QFont LabelFont(double scale, int points) { return UiFont(std::max(1.0, points * scale)); }

// What the plot shows per column: its decoded frames, and the largest value of each gate's series
// (rows 0..15) and of the range (row 16) over them, read in one go.
struct ColumnMaxima {
    std::vector<FrameSpan> spans;
    std::vector<double> maxima;
    // Rows lie one after another, each spans.size() long: with 800 columns, row 2 starts at value
    // 1600. An empty ColumnMaxima has no rows, so the painters check the width before asking for
    // one.
    const double* Row(int row) const { return maxima.data() + size_t(row) * spans.size(); }
};
constexpr int kRangeRow = kRadarGateCount;

ColumnMaxima ReadColumns(const IFrameSeriesSummary& summary, const HeatMapView& view, int width) {
    ColumnMaxima columns;
    if (width <= 0) return columns;
    columns.spans = DecodedSpans(summary, view, width);
    int series[kRadarGateCount + 1];
    // The position in this array decides the row in maxima. Row numbers are therefore plain gate
    // numbers, whether the view shows motion or motionless energies.
    for (int gate = 0; gate < kRadarGateCount; ++gate) series[gate] = GateSeries(view, gate);
    series[kRangeRow] = kRangeSeries;
    // Sized before the call, because the summary writes through a bare pointer and cannot grow the
    // vector.
    columns.maxima.resize(std::size(series) * size_t(width));
    summary.SeriesSpanMaxima(series, columns.spans, columns.maxima.data());
    return columns;
}

void PaintCells(QPainter& painter, const QRect& plot, const ColumnMaxima& columns, const HeatMapView& view) {
    painter.fillRect(plot, kPlotBackground);
    const int width = plot.width();
    // The black plot is already filled here, so a window without frames still shows an empty plot.
    if (width <= 0 || plot.height() <= 0 || view.window.Count() <= 0) return;
    // Premultiplied, the form the painter blends from, so that it converts nothing: every cell is
    // opaque or transparent, which both forms hold alike.
    QImage cells(width, kRadarGateCount, QImage::Format_ARGB32_Premultiplied);
    // Columns without decoded frames are never written below and let the black background through.
    cells.fill(Qt::transparent);
    const std::vector<FrameSpan>& spans = columns.spans;
    // Rows coloured side by side; each thread writes rows of its own, found before they start.
    QRgb* rows[kRadarGateCount];
    // Gate 0 belongs at the bottom, while image row 0 is at the top. scanLine on a non-const
    // QImage may detach its data, so it is called on this thread only, before the work is shared
    // out.
    for (int gate = 0; gate < kRadarGateCount; ++gate)
        rows[gate] = reinterpret_cast<QRgb*>(cells.scanLine(kRadarGateCount - 1 - gate));
    ShareOut(kRadarGateCount, [&](int gate) {
        const double* maxima = columns.Row(gate);
        QRgb* row = rows[gate];
        // An empty span also reports a maximum of 0, which would be coloured like a real 0 dB; the
        // test on the span tells the two apart.
        for (int column = 0; column < width; ++column)
            if (spans[size_t(column)].end > spans[size_t(column)].first)
                row[column] = HeatMapDbColor(maxima[column], view.dbMin, view.dbMax);
    });
    // One cell per column and gate, stretched to whole rows without blending neighbours.
    painter.save();
    // Smoothing would blend neighbouring gates where the 16 image rows are stretched over the
    // plot's height.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawImage(plot, cells);
    painter.restore();
}

// Joins the largest range of each column into a line, broken where a column has no target or no
// decoded frames. Without a positive resolution a range cannot be converted to a gate, so nothing
// is drawn.
void PaintRangeLine(QPainter& painter, const QRect& plot, const ColumnMaxima& columns, const HeatMapView& view) {
    const int width = plot.width();
    if (width <= 0 || view.rangeResolution <= 0) return;
    const double rowHeight = double(plot.height()) / kRadarGateCount;
    const std::vector<FrameSpan>& spans = columns.spans;
    const double* ranges = columns.Row(kRangeRow);
    std::vector<QLineF> lines;
    QPointF previous;
    bool havePrevious = false;
    for (int column = 0; column < width; ++column) {
        const FrameSpan& span = spans[size_t(column)];
        const double range = span.end > span.first ? ranges[column] : 0.0;
        if (range <= 0) {
            havePrevious = false;  // no target: a gap in the line
            continue;
        }
        const double gate = range / view.rangeResolution;
        // The half gate puts the point at the centre of its row. With a plot 160 pixels high and a
        // resolution of 0.75, a range of 3.0 is gate 4 and lies 160 - 45 = 115 pixels below the
        // top, the middle of that gate's row.
        const QPointF point(plot.left() + column + 0.5, plot.top() + plot.height() - (gate + 0.5) * rowHeight);
        // The first point after a gap has no predecessor and gets a half-pixel stub from the
        // column's left edge, so a target seen in a single column still shows.
        lines.emplace_back(havePrevious ? previous : point - QPointF(0.5, 0), point);
        previous = point;
        havePrevious = true;
    }
    const QPen pen(kRangeLine, std::max(1.0, 2 * view.scale), Qt::SolidLine, Qt::RoundCap);
    painter.save();
    // Ranges beyond the last gate, and the round caps at the edges, must not spill over the axes.
    painter.setClipRect(plot);
    // When the drawing in parts declines, the same lines are drawn here in one call.
    if (!DrawLinesInParts(painter, plot, lines, pen)) {
        painter.setPen(pen);
        painter.drawLines(lines.data(), int(lines.size()));
    }
    painter.restore();
}

// Labels both axes and writes the title. It draws in the margins LayoutHeatMap leaves free around
// the plot, so the layout's margins and the text sizes here belong together.
void PaintAxes(QPainter& painter, QSize size, const HeatMapLayout& layout, const HeatMapView& view) {
    const QRect& plot = layout.plot;
    painter.setPen(Qt::white);
    painter.setFont(LabelFont(view.scale, 8));
    const int gap = Scaled(4, view.scale);
    // Range of every third gate at its row's centre.
    const double rowHeight = double(plot.height()) / kRadarGateCount;
    for (int gate = 0; gate < kRadarGateCount; gate += 3) {
        // QRect::bottom() is the last row inside the rectangle, so + 1 gives the lower edge from
        // which the gates are counted upwards.
        const int y = int(plot.bottom() + 1 - (gate + 0.5) * rowHeight);
        // The box extends equally above and below y, and the vertical centring then puts the text
        // at the row's middle.
        painter.drawText(QRect(0, y - 8 * int(view.scale + 1), plot.left() - gap, 16 * int(view.scale + 1)),
                         Qt::AlignRight | Qt::AlignVCenter, QString::asprintf("%.1f", gate * view.rangeResolution));
    }
    // Five times along the window, the first frame where the charts have it.
    const double fps = view.framesPerSecond > 0 ? view.framesPerSecond : 1;
    const double first = view.window.start / fps, last = view.window.end / fps;
    const QRect band(plot.left(), plot.bottom() + 1, plot.width(), size.height() - plot.bottom() - 1);
    for (int tick = 0; tick < 5; ++tick) {
        const double f = tick / 4.0;
        // A mirrored view runs from the window's end to its start. Frames 100..200 at 10 per
        // second are labelled 10.0, 12.5, 15.0, 17.5 and 20.0, or the reverse when mirrored.
        const double seconds = view.mirrorX ? last + (first - last) * f : first + (last - first) * f;
        const int x = plot.left() + int(std::lround(f * plot.width()));
        const int align = tick == 0 ? Qt::AlignLeft : tick == 4 ? Qt::AlignRight : Qt::AlignHCenter;
        // The outer two labels start or end at the plot's edge and grow inwards; the three between
        // are centred on their tick.
        const QRect cell = tick == 0 ? QRect(x, band.top(), band.width() / 4, band.height())
                           : tick == 4 ? QRect(x - band.width() / 4, band.top(), band.width() / 4, band.height())
                                       : QRect(x - band.width() / 8, band.top(), band.width() / 4, band.height());
        painter.drawText(cell, align | Qt::AlignTop, QString::asprintf("%.1f", seconds));
    }
    // Shares the band with the tick labels: those sit at its top, the axis name at its bottom.
    painter.drawText(band, Qt::AlignHCenter | Qt::AlignBottom, LoadStringById(kTextTimeAxis));
    // Title and the range axis' name above the plot.
    const QRect top(plot.left(), 0, plot.width(), plot.top());
    painter.setFont(LabelFont(view.scale, 10));
    painter.drawText(top, Qt::AlignHCenter | Qt::AlignVCenter, HeatMapTitle(view));
    painter.setFont(LabelFont(view.scale, 8));
    // This box begins in the left margin and reaches a quarter into the plot's width, as the name
    // may be wider than the margin.
    painter.drawText(QRect(gap, 0, plot.left() + plot.width() / 4 - gap, plot.top()), Qt::AlignLeft | Qt::AlignVCenter,
                     LoadStringById(kTextRangeAxis));
}

// Fills the bar with the colours the cells use, lowest at the bottom. The gradient gets 17 samples
// of HeatMapColor and blends between them, so a change of the anchors there shows here too.
void PaintColorScale(QPainter& painter, const QRect& bar) {
    QLinearGradient gradient(bar.bottomLeft(), bar.topLeft());
    for (int i = 0; i <= 16; ++i) gradient.setColorAt(i / 16.0, QColor::fromRgb(HeatMapColor(i / 16.0)));
    painter.fillRect(bar, gradient);
}

void PaintColorBar(QPainter& painter, const HeatMapLayout& layout, const HeatMapView& view) {
    const QRect& bar = layout.colorBar;
    if (bar.height() <= 0) return;
    PaintColorScale(painter, bar);
    painter.setPen(Qt::white);
    painter.setFont(LabelFont(view.scale, 8));
    const int gap = Scaled(3, view.scale);
    const int textWidth = Scaled(48, view.scale), textHeight = Scaled(16, view.scale);
    for (int i = 0; i <= 2; ++i) {
        // Labels the lower end, the middle and the upper end: a scale of 10 to 50 dB shows 10, 30
        // and 50.
        const double db = view.dbMin + (view.dbMax - view.dbMin) * i / 2.0;
        const int y = bar.bottom() - int(std::lround(i / 2.0 * bar.height()));
        const int align = i == 0 ? Qt::AlignBottom : i == 2 ? Qt::AlignTop : Qt::AlignVCenter;
        // The lowest label sits above its mark and the highest below it, so neither sticks out
        // past the bar's ends.
        const int top = i == 0 ? y - textHeight : i == 2 ? y : y - textHeight / 2;
        painter.drawText(QRect(bar.right() + gap, top, textWidth, textHeight), Qt::AlignLeft | align,
                         QString::asprintf("%.0f dB", db));
    }
}

}  // namespace

// Splits the picture into the plot and the colour bar to its right; the rest is margin for text.
// At scale 1, a size of 800 x 300 leaves a plot of 688 x 246 at (50, 20). A picture smaller than
// its margins gets a plot of size 0, for which the cell, line and bar painters return early.
HeatMapLayout LayoutHeatMap(QSize size, double scale) {
    const int left = Scaled(50, scale), bottom = Scaled(34, scale), top = Scaled(20, scale);
    const int barWidth = Scaled(12, scale), barRoom = Scaled(62, scale);
    HeatMapLayout layout;
    layout.plot = QRect(left, top, std::max(0, size.width() - left - barRoom), std::max(0, size.height() - top - bottom));
    layout.colorBar = QRect(layout.plot.right() + 1 + Scaled(6, scale), top, barWidth, layout.plot.height());
    return layout;
}

// Gives the frames a pixel column stands for. Each column ends where the next begins, so no frame
// is skipped when there are more frames than columns: 10 frames over 4 columns are 0..2, 2..5,
// 5..7 and 7..10.
FrameSpan ColumnFrames(const TimeWindow& window, int column, int width, bool mirrorX) {
    const int64_t n = std::max(window.Count(), 0);
    if (width <= 0 || n == 0) return {window.start, window.start};
    // 64 bits wide, since column times frame count can exceed an int: 8,640,000 frames by 1,000
    // columns already does.
    const int64_t c = mirrorX ? width - 1 - column : column;
    FrameSpan span{window.start + int(c * n / width), window.start + int((c + 1) * n / width)};
    // With fewer frames than columns a share can be empty, so neighbours repeat a frame: 2 frames
    // over 4 columns are 0..1, 0..1, 1..2 and 1..2.
    span.end = std::max(span.end, span.first + 1);
    return span;
}

int RowGate(int row, int height) {
    if (height <= 0) return 0;
    // Counts from the bottom, as the cells are drawn. For a height of 160, row 0 is gate 15, row
    // 10 is gate 14 and row 159 is gate 0; rows outside are limited to the nearest gate.
    return std::clamp(kRadarGateCount - 1 - int(int64_t(row) * kRadarGateCount / height), 0, kRadarGateCount - 1);
}

void PaintHeatMap(QPainter& painter, QSize size, const IFrameSeriesSummary& summary, const HeatMapView& view) {
    painter.fillRect(QRect(QPoint(0, 0), size), kBackground);
    const HeatMapLayout layout = LayoutHeatMap(size, view.scale);
    // Read once for both painters below, so cells and line agree on the decoded frames even if
    // more arrive meanwhile.
    const ColumnMaxima columns = ReadColumns(summary, view, layout.plot.width());
    PaintCells(painter, layout.plot, columns, view);
    // Has to follow the cells, which would otherwise cover the line.
    PaintRangeLine(painter, layout.plot, columns, view);
    PaintAxes(painter, size, layout, view);
    PaintColorBar(painter, layout, view);
}

// Paints only the coloured strip, without labels or background, at the place PaintHeatMap gives it
// for the same size and scale.
void PaintHeatMapColorScale(QPainter& painter, QSize size, const HeatMapView& view) {
    const QRect bar = LayoutHeatMap(size, view.scale).colorBar;
    if (bar.height() > 0) PaintColorScale(painter, bar);
}

QImage RenderHeatMap(QSize size, double ratio, const IFrameSeriesSummary& summary, const HeatMapView& view) {
    // The size is in logical pixels: 400 x 200 at a ratio of 2 makes an image of 800 x 400.
    QImage image(size * ratio, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter is created, so that it works in logical coordinates and the layout
    // needs no knowledge of the ratio.
    image.setDevicePixelRatio(ratio);
    QPainter painter(&image);
    PaintHeatMap(painter, size, summary, view);
    return image;
}

QString HeatMapTitle(const HeatMapView& view) {
    return LoadStringById(view.motionless ? kTextMotionlessTitle : kTextMotionTitle);
}

// Describes the cell under a point given relative to the plot. The text is empty outside the plot
// and over columns not decoded yet. The value is the maximum over the column's frames, as for the
// cell's colour, while the time is that of its first frame.
QString HeatMapPointText(const IFrameSeriesSummary& summary, const HeatMapView& view, QPoint inPlot, QSize plot) {
    if (inPlot.x() < 0 || inPlot.y() < 0 || inPlot.x() >= plot.width() || inPlot.y() >= plot.height()) return {};
    const FrameSpan span = DecodedSpan(summary, view, inPlot.x(), plot.width());
    if (span.end <= span.first) return {};
    const int gate = RowGate(inPlot.y(), plot.height());
    const double db = summary.Span(GateSeries(view, gate), span.first, span.end).max;
    const double seconds = view.framesPerSecond > 0 ? span.first / view.framesPerSecond : 0;
    // The table's text is used as a printf format, so it must take a double, an int and two
    // doubles, in this order.
    return QString::asprintf(LoadStringUtf8(kTextPoint).c_str(), seconds, gate, gate * view.rangeResolution, db);
}

// Names the strongest gate in the decoded part of the window, or says that there are no frames.
// The times quoted are those of the whole window, even when only part of it is decoded.
QString HeatMapSummaryText(const IFrameSeriesSummary& summary, const HeatMapView& view) {
    const double fps = view.framesPerSecond > 0 ? view.framesPerSecond : 1;
    const QString first = QString::number(view.window.start / fps, 'f', 1);
    const QString last = QString::number(view.window.end / fps, 'f', 1);
    const int end = std::min(view.window.end, summary.FrameCount());
    // Tested before the search, because an empty span would report 0 dB for every gate.
    if (end <= view.window.start) return LoadStringById(kTextNoFrames).arg(HeatMapTitle(view), first, last);
    int best = 0;
    double bestDb = 0;
    for (int gate = 0; gate < kRadarGateCount; ++gate) {
        const double db = summary.Span(GateSeries(view, gate), view.window.start, end).max;
        // Gate 0 sets the starting value, so the search also works when all energies are negative.
        // On a tie the lower gate stays.
        if (gate == 0 || db > bestDb) {
            best = gate;
            bestDb = db;
        }
    }
    // The placeholders are filled in the order title, start, end, gate, the gate's range, energy;
    // the table's text has to number them that way.
    return LoadStringById(kTextSummary)
        .arg(HeatMapTitle(view), first, last, QString::number(best), QString::number(best * view.rangeResolution, 'f', 1),
             QString::number(bestDb, 'f', 1));
}
