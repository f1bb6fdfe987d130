#pragma once
// CWaveWnd: the waveform chart of the realtime and capture pages. Up to 256 waves of samples
// plotted against sample positions, four optional axis bands, text labels on the plot, Y wheel
// zoom, Y drag, double-click reset and a tooltip that follows the mouse.
//
// Set-up (interface thread): create the chart as a child of the page (or ReplacePlaceholder),
// set the properties below and call the operations, then InitWindow. Feeding (any thread):
// GetWaveBuffer(i)->AppendSamples(...) and then Invalidate().
//
// Colour orders, fixed per property:
//   wave colours   0xAABBGGRR  (SetWaveStyle; 0xff0000ff is opaque red)
//   BackColor      0x00RRGGBB  (window and axis bands)
//   PlotBackColor  0x00BBGGRR  (COLORREF)
//   label colours  0xAARRGGBB  (SetLabel, SetLabelColor)
//   axis text      0x00BBGGRR  (CCoordinate::TextColor; the font setters make it white)
#include "ChartLayout.h"
#include "Coordinate.h"
#include "WaveBuffer.h"
#include "WaveWndListeners.h"

#include <QImage>
#include <QMargins>
#include <QWidget>

#include <array>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CWaveWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMaxWaves = 256;
    // Label alignment values (hAlign, vAlign of SetLabel).
    enum LabelAlign : int { AlignNear = 0, AlignCenter = 1, AlignFar = 2 };

    explicit CWaveWnd(QWidget* parent = nullptr);
    ~CWaveWnd() override;

    // Takes the place of a placeholder widget of the page: same parent, geometry (or layout slot)
    // and object name; the placeholder is hidden. False when placeholder is null.
    bool ReplacePlaceholder(QWidget* placeholder);

    // ---- Waves and samples -------------------------------------------------------------------
    // Waves 0..count-1 enabled (pen from their colour and width), the rest disabled. count is
    // limited to 0..256. Does not repaint.
    void SetWaveCount(int count);
    // Ignored for index >= WaveCount or when colour and width are unchanged; lineWidth < 0 keeps
    // the width. Colour 0xAABBGGRR. Does not repaint.
    void SetWaveStyle(int index, uint32_t color, int lineWidth);
    // N = max(n, 1) samples across the plot for every enabled wave: a changed N zeroes the
    // samples, an unchanged one keeps them; pending samples are dropped. With
    // XAxisFollowsSampleCount the X axes become 0 .. N-1 and the chart repaints.
    void SetSampleCount(int n);
    // Whole-frame buffering for every enabled wave (see CWaveBuffer::AppendSamples).
    void SetWholeFrames(int flag);
    // Plotted Y range and the range a double click returns to. With YAxisFollowsValueRange also
    // the Y axes, ResetValueMin/Max, and a repaint.
    void SetValueRange(double min, double max);
    // X axis values of the first and last sample position (exchanged when MirrorX is set);
    // clears XAxisFollowsSampleCount and repaints.
    void SetXRange(double first, double last);
    // Samples of every enabled wave back to 0.0, pending ones dropped; repaints. Any thread.
    void ClearWaves();
    // The sample buffer of wave index (0..255), or null. AppendSamples on it is safe from any thread.
    CWaveBuffer* GetWaveBuffer(int index);

    // ---- Drawing ---------------------------------------------------------------------------
    // Once after the widget exists: reads the size, recreates the buffers, readies the tooltip.
    void InitWindow();
    // New back buffer and plot layer for the current size, everything marked dirty, repaint.
    void RecreateBuffers();
    // Recomputes band, axis and plot rectangles and recreates the plot layer; marks nothing.
    void UpdateLayout();
    // Adds or replaces the label with this id (labels are drawn in ascending id order, so a
    // higher id is on top). rect null or empty: the whole plot; otherwise bounded by the plot.
    // Colour 0xAARRGGBB; alignments AlignNear/AlignCenter/AlignFar. Any thread.
    void SetLabel(uint64_t id, const std::string& text, int fontSizePt, uint32_t color, int hAlign, int vAlign,
                  const WaveRect* rect);
    // Colour of label 0, if there is one. Any thread.
    void SetLabelColor(uint32_t color);
    // Axis fonts: white, pointSize points; the X axes print decimals decimals, the Y axes none.
    void SetXAxisFont(int pointSize, int decimals);
    void SetYAxisFont(int pointSize);

    // ---- Repainting, safe from any thread ----------------------------------------------------
    // Schedules one repaint; from a worker thread requests coalesce while one is pending.
    void Invalidate();
    // The plot layer (background, listener background, labels) is rebuilt at the next paint.
    void MarkPlotLayerDirty();
    // The given band's axis (ChartBandIndex) is redrawn at the next paint; for pages that change
    // axis fields directly.
    void MarkBandDirty(int band);

    // ---- State, interface thread -------------------------------------------------------------
    int GetWaveCount() const { return m_waveCount; }
    int GetSampleCount() const { return m_sampleCount; }
    bool IsWaveEnabled(int index) const;
    uint32_t GetWaveColor(int index) const;
    int GetWaveLineWidth(int index) const;
    double GetDisplayMin() const { return m_displayMin; }
    double GetDisplayMax() const { return m_displayMax; }
    double GetConfiguredMin() const { return m_configuredMin; }
    double GetConfiguredMax() const { return m_configuredMax; }
    double GetXFirst() const { return m_xFirst; }
    double GetXLast() const { return m_xLast; }
    WaveRect GetPlotRect() const { return m_plotRect; }
    WaveRect GetBandRect(int band) const;
    // Label texts in id order (for pages' tests and assistive technology).
    std::vector<std::string> GetLabelTexts() const;
    // Where the last paint put a text: labels and axis ticks, client coordinates.
    struct TextBox {
        WaveRect rect;
        uint32_t argb = 0;   // the text's colour
        bool onPlot = false; // a label over the plot (ticks lie on BackColor)
        std::string text;
    };
    std::vector<TextBox> GetTextBoxes() const;
    // Device pixels per client pixel the buffers are made for.
    double PixelRatio() const { return m_pixelRatio; }
    // Text of the tooltip while it is active, else empty.
    QString GetTooltipText() const { return m_tooltipActive ? m_tooltipText : QString(); }
    // The back buffer as last painted (null before the first paint with a non-zero size).
    const QImage& BackBuffer() const { return m_backBuffer; }
    // The chart as the screen shows it, drawn as lines, rectangles and texts in client
    // coordinates onto painter (an SVG generator, a printer): the same reduced waves, colours,
    // labels and axes, with the listeners' hooks called on painter. The screen's buffers are
    // brought up to date first, as a repaint would.
    void PaintVector(QPainter& painter);

    // ---- Properties, set directly by the owning page ----------------------------------------
    double ResetValueMin = -32767.0;  // Y axis range a double click restores
    double ResetValueMax = 32767.0;
    int ValueAutoScale = 0;           // Y range follows the data (always including 0)
    int XAxisFollowsSampleCount = 1;
    int YAxisFollowsValueRange = 1;
    int MirrorX = 0;                  // sample position 0 at the right edge
    uint32_t BackColor;               // 0x00RRGGBB; default: the palette's button colour
    int PlotBackFill = 1;
    uint32_t PlotBackColor = 0;       // COLORREF 0x00BBGGRR
    int LeftBandVisible = 0, RightBandVisible = 0, TopBandVisible = 0, BottomBandVisible = 0;
    int LeftBandWidth = 40, RightBandWidth = 40, TopBandHeight = 20, BottomBandHeight = 20;
    QMargins LeftBandMargins, RightBandMargins, TopBandMargins, BottomBandMargins;
    int WheelZoomY = 0;               // wheel zooms Y; with DragY also enables double-click reset
    int DragY = 0;                    // left-button drag shifts Y
    IWaveWndDrawListener* DrawListener = nullptr;  // not owned
    uint64_t DrawListenerContext = 0;
    IWaveWndTooltipListener* TooltipListener = nullptr;  // not owned
    uint64_t TooltipListenerContext = 0;
    // The four axes: left and right are Y axes, top and bottom X axes. Pages may set TickCount,
    // Min, Max and custom labels directly (then MarkBandDirty or RecreateBuffers).
    CCoordinate LeftAxis, RightAxis, TopAxis, BottomAxis;

signals:
    // The page's click and double-click notifications (emitted whatever the interaction flags).
    void clicked();
    void doubleClicked();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // "Save image..." and "Copy image".
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    struct WaveRecord {
        int Enabled = 0;
        int LineWidth = 3;
        uint32_t Color = 0;
        CWaveBuffer Buffer;
        std::vector<QPoint> Points;        // client pixels, as the draw listener sees them
        std::vector<QPoint> DevicePoints;  // the same at the buffer's device pixels (ratio != 1)
    };
    struct LabelRecord {
        uint64_t id = 0;
        std::string text;
        WaveRect rect;
        int fontSizePt = 8;
        int hAlign = AlignNear;
        int vAlign = AlignNear;
        uint32_t color = 0xff000000u;
    };

    // Padding of the plate behind a label that needs one.
    static constexpr int kPlatePadding = 2;

    CCoordinate& Axis(int band);
    void RebuildPlotLayer();
    // The labels, over whatever the waves and the foreground left behind them; a text that would
    // be faint there gets a plate.
    void RebuildLabelLayer();
    void CompositeLabelLayer();
    // The plate label box i needs over what the back buffer holds behind it now.
    uint32_t PlateBehind(size_t i) const;
    void RenderWaves(bool labelsChanged);
    void DrawWave(QPainter& painter, const WaveRecord& wave);
    void PaintDirtyBands();
    // Everything paintEvent shows, into the back buffer.
    void RenderBackBuffer();
    void PaintVectorWaves(QPainter& painter);
    void PaintVectorLabels(QPainter& painter) const;
    // A client rectangle in device pixels of the buffers.
    WaveRect DeviceRect(const WaveRect& r) const;
    void FillDeviceRect(QImage& image, const WaveRect& deviceRect, uint32_t argb) const;
    void SetYAxesRange(double min, double max);
    void UpdateTooltip();
    void HideTooltip();
    bool AnyWaveEnabled() const;
    bool InteractionEnabled() const { return WheelZoomY || DragY; }

    std::unique_ptr<std::array<WaveRecord, kMaxWaves>> m_waves;
    int m_waveCount = 0;
    int m_sampleCount = 64;
    double m_xFirst = 0.0, m_xLast = 63.0;
    double m_displayMin = -32767.0, m_displayMax = 32767.0;
    double m_configuredMin = -32767.0, m_configuredMax = 32767.0;

    int m_clientWidth = 0, m_clientHeight = 0;
    double m_pixelRatio = 1.0;
    std::vector<TextBox> m_labelBoxes;
    std::vector<uint32_t> m_labelPlates;  // per label box: the plate drawn behind it, 0 for none
    struct LabelDraw {
        QRect layout;  // client coordinates
        int flags = 0;
        int fontSizePt = 8;
    };
    std::vector<LabelDraw> m_labelDraws;  // per label box: how its text was laid out
    std::vector<TextBox> m_tickBoxes[kBandCount];
    QImage m_backBuffer;
    QImage m_plotLayer;
    QImage m_labelLayer;  // premultiplied, transparent but for the labels
    // Per label box in order, its rows' runs of visible label pixels (back-buffer device pixels):
    // what a paint blends, found once per layer rather than scanned for on every paint.
    struct LabelRun {
        int y, left, right;  // right exclusive
    };
    std::vector<LabelRun> m_labelRuns;
    void FindLabelRuns();
    WaveRect m_plotRect;
    WaveRect m_bandRects[kBandCount];
    std::atomic<bool> m_plotLayerDirty{false};
    bool m_bandDirty[kBandCount] = {};

    mutable CBaseLock m_labelLock;
    std::vector<LabelRecord> m_labels;

    std::atomic<bool> m_updatePending{false};

    QPoint m_dragAnchor;
    bool m_dragging = false;
    bool m_firstMove = true;
    bool m_tracking = false;
    bool m_tooltipReady = false;
    bool m_tooltipActive = false;
    QPoint m_tooltipPoint{-1, -1};
    QString m_tooltipText;
};
