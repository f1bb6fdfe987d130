#pragma once
// Callbacks a page implements to draw into its charts and to word their tooltips.
#include "ChartTypes.h"

#include <QPoint>

#include <cstdint>
#include <string>
#include <vector>

class QImage;
class QPainter;

// Drawing hooks, called on the interface thread while a chart paints. Every hook gets the
// context value the page set beside the listener, so one listener can serve several charts.
// painter is active on the given image; pixels/stride address the same image (32-bit pixels,
// 0xffRRGGBB) for direct pixel work. When the chart is drawn as shapes (CWaveWnd::PaintVector,
// an SVG file) the image is null, pixels null and stride 0: what a hook draws through painter
// appears there too, pixel work does not. All three hooks default to doing nothing.
class IWaveWndDrawListener {
public:
    virtual ~IWaveWndDrawListener() = default;

    // While the plot layer is rebuilt (only when it is marked dirty): after the background fill,
    // before the labels. rect is (0, 0, width, height) of the layer.
    virtual void OnDrawBackground(QPainter& painter, QImage& layer, uint8_t* pixels, int width, int height,
                                  int stride, const WaveRect& rect, uint64_t context)
    {
        (void)painter, (void)layer, (void)pixels, (void)width, (void)height, (void)stride, (void)rect,
            (void)context;
    }

    // Before each enabled wave is drawn into the back buffer. points is the wave's polyline in
    // window coordinates, already fitted to the plot; it may be edited. Return nonzero when the
    // hook has drawn the wave itself, 0 to let the chart draw the (edited) points.
    virtual int OnDrawWave(QPainter& painter, QImage& backBuffer, uint8_t* pixels, int clientWidth,
                           int clientHeight, int stride, const WaveRect& plotRect, int waveIndex,
                           std::vector<QPoint>& points, int lineWidth, uint32_t color, uint64_t context)
    {
        (void)painter, (void)backBuffer, (void)pixels, (void)clientWidth, (void)clientHeight, (void)stride,
            (void)plotRect, (void)waveIndex, (void)points, (void)lineWidth, (void)color, (void)context;
        return 0;
    }

    // After all waves, still before the axis bands and the copy to the screen.
    virtual void OnDrawForeground(QPainter& painter, QImage& backBuffer, uint8_t* pixels, int clientWidth,
                                  int clientHeight, int stride, const WaveRect& plotRect, uint64_t context)
    {
        (void)painter, (void)backBuffer, (void)pixels, (void)clientWidth, (void)clientHeight, (void)stride,
            (void)plotRect, (void)context;
    }
};

// Supplies the tooltip text for the sample nearest the mouse (interface thread).
class IWaveWndTooltipListener {
public:
    virtual ~IWaveWndTooltipListener() = default;
    // waveIndex/sampleIndex/value: the chosen sample; sampleCount: the chart's SampleCount;
    // xFirst/xLast: its XRange; mouse: column and row relative to the plot's top-left corner
    // (column counted from the right edge when MirrorX is set). Returns UTF-8 text; empty text
    // shows no tooltip.
    virtual std::string GetTooltipText(int waveIndex, int sampleIndex, int sampleCount, double value, double xFirst,
                                       double xLast, QPoint mouse, const WaveRect* plotRect, uint64_t context) = 0;
};
