// CWaveWnd: buffers, layout, labels and painting.
#include "ChartContrast.h"
#include "ChartFont.h"
#include "WaveStroke.h"
#include "WaveWnd.h"

#include <QPaintEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace {
// Values outside 0 .. 2 go to the nearest end, so -1 aligns near and 5 aligns far; the tables
// follow the order of LabelAlign.
int LabelQtAlignment(int hAlign, int vAlign)
{
    static constexpr int kH[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr int kV[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return kH[std::clamp(hAlign, 0, 2)] | kV[std::clamp(vAlign, 0, 2)];
}

// Text on the buffers is sized for the screen the chart is on, not the image default of 72 dpi,
// and drawn at the screen's device pixels, so lines and texts stay sharp at any scale.
void MatchScreen(QImage& image, const QWidget& widget, double pixelRatio)
{
    // Dots per inch to dots per metre: 96 / 0.0254 is 3779.5, stored as 3780.
    image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
    // From here a painter on the image takes client coordinates, while scan lines, width() and
    // height() stay in device pixels.
    image.setDevicePixelRatio(pixelRatio);
}

// Labels keep this far from the plot's edges (glyphs overhang their advance).
constexpr int kLabelInset = 4;

// Opaque pixels of image under deviceRect, every other one in each direction.
std::vector<uint32_t> Backdrop(const QImage& image, const WaveRect& deviceRect)
{
    // A quarter of the pixels is enough to judge contrast: a 10 x 6 area gives 5 x 3 = 15. The top
    // byte is set because it carries no alpha in a Format_RGB32 image.
    std::vector<uint32_t> pixels;
    const WaveRect r = deviceRect.BoundedBy({0, 0, image.width(), image.height()});
    for (int y = r.top; y < r.bottom; y += 2) {
        const auto* row = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = r.left; x < r.right; x += 2) pixels.push_back(row[x] | 0xff000000u);
    }
    return pixels;
}

// Texts closer than this read as one.
constexpr int kLabelGap = 3;

bool TooClose(const WaveRect& a, const WaveRect& b)
{
    // Right and bottom are exclusive. With a.right at 10, a text starting at 12 is too close (12 <
    // 13) and one at 13 is not, so moving a text by exactly kLabelGap past another clears it.
    return a.left < b.right + kLabelGap && b.left < a.right + kLabelGap && a.top < b.bottom + kLabelGap &&
           b.top < a.bottom + kLabelGap;
}
}  // namespace

WaveRect CWaveWnd::DeviceRect(const WaveRect& r) const
{
    // Edges are rounded, not sizes, so rectangles that touch in client pixels still touch in
    // device pixels. At a ratio of 1.25, 0 .. 41 and 41 .. 100 become 0 .. 51 and 51 .. 125.
    auto device = [this](int v) { return NearestInt(v * m_pixelRatio); };
    return {device(r.left), device(r.top), device(r.right), device(r.bottom)};
}

void CWaveWnd::FillDeviceRect(QImage& image, const WaveRect& deviceRect, uint32_t argb) const
{
    // The rows are written as raw 32-bit pixels with no painter to clip them, so the rectangle has
    // to be cut to the image first.
    const WaveRect r = deviceRect.BoundedBy({0, 0, image.width(), image.height()});
    for (int y = r.top; y < r.bottom; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        std::fill(row + r.left, row + r.right, argb);
    }
}

// A new screen can leave the client size as it was, and resizeEvent would then not rebuild
// anything. RenderBackBuffer tests the ratio again for changes that do not come with this event.
bool CWaveWnd::event(QEvent* event)
{
    // Moved to a screen of another pixel ratio: new buffers before the next paint.
    if (event->type() == QEvent::ScreenChangeInternal && !qFuzzyCompare(devicePixelRatioF(), m_pixelRatio))
        RecreateBuffers();
    return QWidget::event(event);
}

std::vector<CWaveWnd::TextBox> CWaveWnd::GetTextBoxes() const
{
    std::vector<TextBox> boxes = m_labelBoxes;
    for (const auto& band : m_tickBoxes) boxes.insert(boxes.end(), band.begin(), band.end());
    return boxes;
}

void CWaveWnd::InitWindow()
{
    // Read here because resizeEvent acts only on a size that differs from the stored one.
    m_clientWidth = width();
    m_clientHeight = height();
    RecreateBuffers();
    m_tooltipReady = true;
}

void CWaveWnd::RecreateBuffers()
{
    // Dropped first, so that an empty client area leaves no buffer of the old size;
    // RenderBackBuffer then does nothing and paintEvent fills the widget with BackColor.
    m_backBuffer = QImage();
    m_plotLayer = QImage();
    // Set before any DeviceRect call, which scales by it. The lower limit keeps RenderWaves from
    // dividing by zero.
    m_pixelRatio = std::max(devicePixelRatioF(), 0.1);
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;
    const WaveRect device = DeviceRect({0, 0, m_clientWidth, m_clientHeight});
    m_backBuffer = QImage(device.right, device.bottom, QImage::Format_RGB32);
    MatchScreen(m_backBuffer, *this, m_pixelRatio);
    // Later paints refill only the bands and the plot, so pixels outside both keep this colour
    // unless a listener draws there. A changed BackColor reaches them through RecreateBuffers.
    m_backBuffer.fill(PixelColorToArgb(BackColor));
    UpdateLayout();
    m_plotLayerDirty = true;
    std::fill(std::begin(m_bandDirty), std::end(m_bandDirty), true);
    Invalidate();
}

// Leaves a black plot layer and no labels, so a caller other than RecreateBuffers must also call
// MarkPlotLayerDirty: with the label boxes gone, RenderWaves has nothing to compare and would not
// rebuild the labels by itself.
void CWaveWnd::UpdateLayout()
{
    const int visible[kBandCount] = {LeftBandVisible, RightBandVisible, TopBandVisible, BottomBandVisible};
    int size[kBandCount] = {LeftBandWidth, RightBandWidth, TopBandHeight, BottomBandHeight};
    const QMargins margins[kBandCount] = {LeftBandMargins, RightBandMargins, TopBandMargins, BottomBandMargins};
    const BandLayout layout = ComputeBandLayout(m_clientWidth, m_clientHeight, visible, size, margins);
    // The sizes are handed over as a writable array and read back, so the properties hold what the
    // layout made of them.
    LeftBandWidth = size[kLeftBand];
    RightBandWidth = size[kRightBand];
    TopBandHeight = size[kTopBand];
    BottomBandHeight = size[kBottomBand];
    for (int b = 0; b < kBandCount; ++b) {
        m_bandRects[b] = layout.band[b];
        Axis(b).Rect = layout.band[b];
    }
    m_plotRect = layout.plot;

    m_plotLayer = QImage();
    const WaveRect plot = DeviceRect(m_plotRect);
    if (!plot.IsEmpty()) {
        m_plotLayer = QImage(plot.Width(), plot.Height(), QImage::Format_RGB32);
        MatchScreen(m_plotLayer, *this, m_pixelRatio);
        m_plotLayer.fill(0xff000000u);
        m_labelLayer = QImage(plot.Width(), plot.Height(), QImage::Format_ARGB32_Premultiplied);
        MatchScreen(m_labelLayer, *this, m_pixelRatio);
        m_labelLayer.fill(Qt::transparent);
    } else {
        m_labelLayer = QImage();
    }
    // Boxes, plates and draws share one index per drawn label, and the runs point into the old
    // layer's pixels, so the four are emptied together.
    m_labelBoxes.clear();
    m_labelPlates.clear();
    m_labelDraws.clear();
    m_labelRuns.clear();
}

void CWaveWnd::SetLabel(uint64_t id, const std::string& text, int fontSizePt, uint32_t color, int hAlign,
                        int vAlign, const WaveRect* rect)
{
    {
        CAutoBaseLock guard(m_labelLock);
        auto it = std::find_if(m_labels.begin(), m_labels.end(), [id](const LabelRecord& l) { return l.id == id; });
        if (it == m_labels.end()) {
            m_labels.push_back(LabelRecord{});
            it = m_labels.end() - 1;
            it->id = id;
        }
        it->text = text;
        // Stored as given and cut to the plot at each rebuild, so the label adapts when the plot
        // changes size.
        it->rect = rect != nullptr ? *rect : WaveRect{};
        it->hAlign = hAlign;
        it->vAlign = vAlign;
        it->color = color;
        it->fontSizePt = fontSizePt;
        // The search above keeps ids unique, so only a new label can change the order. After the
        // sort the iterator may refer to another label.
        std::stable_sort(m_labels.begin(), m_labels.end(),
                         [](const LabelRecord& a, const LabelRecord& b) { return a.id < b.id; });
    }
    // Marked after the label is stored and the lock released. Marked earlier, a paint could take
    // the flag, rebuild from the old text and leave the new one undrawn.
    MarkPlotLayerDirty();
    Invalidate();
}

void CWaveWnd::SetLabelColor(uint32_t color)
{
    {
        CAutoBaseLock guard(m_labelLock);
        for (LabelRecord& label : m_labels)
            if (label.id == 0) label.color = color;
    }
    MarkPlotLayerDirty();
    Invalidate();
}

std::vector<std::string> CWaveWnd::GetLabelTexts() const
{
    CAutoBaseLock guard(m_labelLock);
    std::vector<std::string> texts;
    for (const LabelRecord& label : m_labels) texts.push_back(label.text);
    return texts;
}

void CWaveWnd::SetXAxisFont(int pointSize, int decimals)
{
    TopAxis.SetFont(pointSize, 0xffffff, decimals);
    BottomAxis.SetFont(pointSize, 0xffffff, decimals);
    m_bandDirty[kTopBand] = m_bandDirty[kBottomBand] = true;
    Invalidate();
}

void CWaveWnd::SetYAxisFont(int pointSize)
{
    LeftAxis.SetFont(pointSize, 0xffffff, 0);
    RightAxis.SetFont(pointSize, 0xffffff, 0);
    m_bandDirty[kLeftBand] = m_bandDirty[kRightBand] = true;
    Invalidate();
}

void CWaveWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // InitWindow has already built buffers for this size.
    if (event->size().width() == m_clientWidth && event->size().height() == m_clientHeight) return;
    m_clientWidth = event->size().width();
    m_clientHeight = event->size().height();
    RecreateBuffers();
}

void CWaveWnd::RebuildPlotLayer()
{
    if (m_plotLayer.isNull()) return;
    // Without the fill the layer keeps its black from UpdateLayout or whatever the listener drew
    // at the last rebuild, so the listener has to cover the whole plot.
    if (PlotBackFill) m_plotLayer.fill(ColorRefToArgb(PlotBackColor));
    QPainter painter(&m_plotLayer);
    const int w = m_plotRect.Width(), h = m_plotRect.Height();
    if (DrawListener != nullptr) {
        // Width, height and rectangle are client pixels counted from the plot's corner, but the
        // bits and the row length are those of the device image: at a ratio of 2, a width of 300
        // goes with rows of 600 pixels.
        DrawListener->OnDrawBackground(painter, m_plotLayer, m_plotLayer.bits(), w, h,
                                       static_cast<int>(m_plotLayer.bytesPerLine()), WaveRect{0, 0, w, h},
                                       DrawListenerContext);
    }
}

// Must run after the waves and the foreground are drawn and before CompositeLabelLayer, or it
// would measure the label's own pixels. The area is the text's box with its padding, cut to the
// plot; 0 means that the text reads well without a plate.
uint32_t CWaveWnd::PlateBehind(size_t i) const
{
    const WaveRect& r = m_labelBoxes[i].rect;
    const WaveRect behind{r.left - kPlatePadding, r.top - kPlatePadding, r.right + kPlatePadding,
                          r.bottom + kPlatePadding};
    const TextPlate plate = PlateForText(m_labelBoxes[i].argb | 0xff000000u,
                                         Backdrop(m_backBuffer, DeviceRect(behind.BoundedBy(m_plotRect))));
    return plate.needed ? plate.argb : 0;
}

// Lays out and draws in layer coordinates, with the plot's corner at 0, 0, and records boxes in
// client coordinates. Labels are placed in id order, so a lower id keeps its place and a higher
// one gives way.
void CWaveWnd::RebuildLabelLayer()
{
    m_labelBoxes.clear();
    m_labelPlates.clear();
    m_labelDraws.clear();
    if (m_labelLayer.isNull()) return;
    m_labelLayer.fill(Qt::transparent);
    QPainter painter(&m_labelLayer);
    const int w = m_plotRect.Width(), h = m_plotRect.Height();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const WaveRect inner{kLabelInset, kLabelInset, w - kLabelInset, h - kLabelInset};
    std::vector<WaveRect> taken;  // layer coordinates of the texts placed so far
    // Held until the last label is drawn; a SetLabel from a worker waits meanwhile.
    CAutoBaseLock guard(m_labelLock);
    for (const LabelRecord& label : m_labels) {
        if (label.text.empty()) continue;
        // With the plot at left 40, a label from 50 to 150 becomes 10 to 110 in the layer; one
        // starting at 40 would become 0 and is moved in to the inset, 4.
        WaveRect layout = label.rect.IsEmpty() ? m_plotRect : label.rect.BoundedBy(m_plotRect);
        layout = WaveRect{layout.left - m_plotRect.left, layout.top - m_plotRect.top, layout.right - m_plotRect.left,
                          layout.bottom - m_plotRect.top}
                     .BoundedBy(inner);
        if (layout.IsEmpty()) continue;
        const QFont font = ChartFont(label.fontSizePt);
        const QFontMetrics metrics(font, &m_labelLayer);
        const int flags = LabelQtAlignment(label.hAlign, label.vAlign) | Qt::TextWordWrap;
        const QString text = QString::fromStdString(label.text);
        auto boxIn = [&](const WaveRect& r) {
            return WaveRect::FromQRect(metrics.boundingRect(r.ToQRect(), flags, text)).BoundedBy(r);
        };
        // A text that would cover one placed before it moves off it: down from the top, up from
        // the bottom, as long as the plot has room.
        WaveRect box = boxIn(layout);
        // Each turn takes the text past one it hits, and the area only shrinks, so one turn more
        // than there are placed texts is enough. A top label meeting a text that ends at 20 gets
        // an area from 23 down; a centred one is centred again in what remains.
        for (size_t guardCount = 0; guardCount <= taken.size(); ++guardCount) {
            const auto hit = std::find_if(taken.begin(), taken.end(),
                                          [&](const WaveRect& t) { return TooClose(box, t); });
            if (hit == taken.end()) break;
            if (label.vAlign == AlignFar)
                layout.bottom = hit->top - kLabelGap;
            else
                layout.top = hit->bottom + kLabelGap;
            if (layout.IsEmpty()) break;
            box = boxIn(layout);
        }
        // A label with no room left is not drawn and gets no entry in the lists.
        if (layout.IsEmpty() || box.IsEmpty()) continue;

        const WaveRect plate{box.left - kPlatePadding, box.top - kPlatePadding, box.right + kPlatePadding,
                             box.bottom + kPlatePadding};
        const WaveRect behind{plate.left + m_plotRect.left, plate.top + m_plotRect.top, plate.right + m_plotRect.left,
                              plate.bottom + m_plotRect.top};
        // Same area and opaque text colour as in PlateBehind. The two must stay alike, or the
        // comparison in RenderWaves would find a difference over an unchanged background and
        // rebuild the layer at every paint.
        const TextPlate backing =
            PlateForText(label.color | 0xff000000u, Backdrop(m_backBuffer, DeviceRect(behind.BoundedBy(m_plotRect))));
        // Nothing below skips to the next label, so this entry, the box and the draw get the same
        // index.
        m_labelPlates.push_back(backing.needed ? backing.argb : 0);
        if (backing.needed) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor::fromRgba(backing.argb));
            painter.drawRoundedRect(QRectF(plate.ToQRect()), kPlatePadding + 1, kPlatePadding + 1);
        }
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(label.color));
        // Drawn into the area that was measured, not into the box: a narrower rectangle could wrap
        // the words differently.
        painter.drawText(layout.ToQRect(), flags, text);
        taken.push_back(box);
        m_labelBoxes.push_back({{box.left + m_plotRect.left, box.top + m_plotRect.top, box.right + m_plotRect.left,
                                 box.bottom + m_plotRect.top},
                                label.color,
                                true,
                                label.text});
        m_labelDraws.push_back({layout.ToQRect().translated(m_plotRect.left, m_plotRect.top), flags, label.fontSizePt});
    }
}

void CWaveWnd::FindLabelRuns()
{
    m_labelRuns.clear();
    const WaveRect plot = DeviceRect(m_plotRect);
    // A layer of another size than the plot gives no runs, since its rows would not match the
    // coordinates below.
    if (m_labelLayer.width() != plot.Width() || m_labelLayer.height() != plot.Height()) return;
    for (const TextBox& box : m_labelBoxes) {
        // Only pixels inside these areas are ever blended, so they take in the plate's padding and
        // one pixel more at the right and bottom for its smoothed edge.
        const WaveRect area = DeviceRect({box.rect.left - kPlatePadding, box.rect.top - kPlatePadding,
                                          box.rect.right + kPlatePadding + 1, box.rect.bottom + kPlatePadding + 1})
                                  .BoundedBy(plot);
        for (int y = area.top; y < area.bottom; ++y) {
            // Shifted so that back-buffer columns index the layer's row: with the plot at 40,
            // column 50 reads layer pixel 10.
            const auto* src = reinterpret_cast<const uint32_t*>(m_labelLayer.constScanLine(y - plot.top)) - plot.left;
            for (int x = area.left; x < area.right;) {
                if (src[x] >> 24 == 0) {
                    ++x;
                    continue;
                }
                // Alphas 0, 7, 9, 0 from column 50 on give the run 51 .. 53, with 53 exclusive.
                const int left = x;
                while (x < area.right && src[x] >> 24 != 0) ++x;
                m_labelRuns.push_back({y, left, x});
            }
        }
    }
}

// Needed at every paint, because RenderWaves has just copied the plot layer over the labels of the
// last one.
void CWaveWnd::CompositeLabelLayer()
{
    const WaveRect plot = DeviceRect(m_plotRect);
    if (m_labelBoxes.empty() || m_labelLayer.width() != plot.Width() || m_labelLayer.height() != plot.Height() ||
        plot.right > m_backBuffer.width() || plot.bottom > m_backBuffer.height())
        return;
    for (const LabelRun& run : m_labelRuns) {
        const auto* src = reinterpret_cast<const uint32_t*>(m_labelLayer.constScanLine(run.y - plot.top)) - plot.left;
        auto* dst = reinterpret_cast<uint32_t*>(m_backBuffer.scanLine(run.y));
        BlendPremultipliedOver(src + run.left, dst + run.left, run.right - run.left);
    }
}

// Builds all points first, then copies the background, draws the waves and the listener's
// foreground, and puts the labels on top. labelsChanged forces a new label layer; otherwise one is
// made only when a label's plate no longer suits what is behind it.
void CWaveWnd::RenderWaves(bool labelsChanged)
{
    // Beyond a ratio of 1 the polylines are built at the device's pixels, so a line sits as
    // finely as the screen can show it; the listener still sees client pixels.
    const bool devicePixels = m_pixelRatio != 1.0;
    const WaveRect devicePlot = DeviceRect(m_plotRect);
    // A width of 3 at a ratio of 1.25 gives 3.75, so 4. The outer limit is for ratios below 1,
    // where a thin line would round to 0.
    auto deviceWidth = [this](int lineWidth) { return std::max(1, NearestInt(std::max(lineWidth, 1) * m_pixelRatio)); };
    // Starting from 0 keeps zero in the auto-scaled range: samples from 2 to 5 give 0 .. 5.
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        wave.Points.clear();
        wave.DevicePoints.clear();
        double waveMin = 0.0, waveMax = 0.0;
        wave.Buffer.BuildPolyline(devicePixels ? devicePlot : m_plotRect, m_displayMin, m_displayMax,
                                  devicePixels ? wave.DevicePoints : wave.Points, waveMin, waveMax);
        if (ValueAutoScale) {
            lo = std::min(lo, waveMin);
            hi = std::max(hi, waveMax);
        }
    }
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        if (!devicePixels) {
            FitPointsToPlot(wave.Points, m_plotRect, MirrorX != 0, wave.LineWidth);
            continue;
        }
        FitPointsToPlot(wave.DevicePoints, devicePlot, MirrorX != 0, deviceWidth(wave.LineWidth));
        // Derived from the device points one by one, so both lists have the same length and order;
        // device x 125 at a ratio of 1.25 is client x 100.
        wave.Points.reserve(wave.DevicePoints.size());
        for (const QPoint& p : wave.DevicePoints)
            wave.Points.emplace_back(NearestInt(p.x() / m_pixelRatio), NearestInt(p.y() / m_pixelRatio));
    }
    // Changed only after every wave has its points, so one paint never mixes two ranges.
    if (ValueAutoScale && AutoScaleRange(lo, hi, m_displayMin, m_displayMax)) {
        SetYAxesRange(m_displayMin, m_displayMax);
        // This paint still shows the old range; the queued repaint draws the new one.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }

    const WaveRect plot = DeviceRect(m_plotRect);
    // The copy below writes raw memory, so the layer must have the plot's exact size and end
    // inside the back buffer.
    const bool layerFits = !m_plotLayer.isNull() && plot.right <= m_backBuffer.width() &&
                           plot.bottom <= m_backBuffer.height() && m_plotLayer.width() == plot.Width() &&
                           m_plotLayer.height() == plot.Height();
    if (layerFits) {
        // Four bytes per Format_RGB32 pixel. Copying also removes the waves and labels of the last
        // paint.
        const size_t rowBytes = static_cast<size_t>(m_plotLayer.width()) * 4;
        for (int y = 0; y < m_plotLayer.height(); ++y)
            std::memcpy(m_backBuffer.scanLine(plot.top + y) + static_cast<size_t>(plot.left) * 4,
                        m_plotLayer.constScanLine(y), rowBytes);
    }

    QPainter painter(&m_backBuffer);
    uint8_t* pixels = m_backBuffer.bits();
    const int stride = static_cast<int>(m_backBuffer.bytesPerLine());
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        int drawn = 0;
        // A copy to tell whether the listener changed the points. Changed ones exist in client
        // pixels only, so DevicePoints no longer matches and the wave goes through
        // DrawWavePolyline. Without a listener, or at a ratio of 1, nothing is copied.
        const std::vector<QPoint> offered = devicePixels && DrawListener != nullptr ? wave.Points : std::vector<QPoint>();
        if (DrawListener != nullptr) {
            // Keeps a pen, clip or transform set by the listener from reaching the next wave.
            painter.save();
            drawn = DrawListener->OnDrawWave(painter, m_backBuffer, pixels, m_clientWidth, m_clientHeight, stride,
                                             m_plotRect, i, wave.Points, wave.LineWidth, wave.Color,
                                             DrawListenerContext);
            painter.restore();
        }
        // A non-zero result means that the listener's drawing stands in for the line.
        if (drawn) continue;
        // Points the listener left as they were are drawn at the device's resolution.
        if (devicePixels && (DrawListener == nullptr || offered == wave.Points))
            DrawDeviceWavePolyline(painter, m_backBuffer, devicePlot, wave.DevicePoints, WaveColorToArgb(wave.Color),
                                   deviceWidth(wave.LineWidth));
        else
            DrawWavePolyline(painter, m_backBuffer, m_plotRect, wave.Points, WaveColorToArgb(wave.Color),
                             wave.LineWidth);
    }
    if (DrawListener != nullptr) {
        painter.save();
        DrawListener->OnDrawForeground(painter, m_backBuffer, pixels, m_clientWidth, m_clientHeight, stride,
                                       m_plotRect, DrawListenerContext);
        painter.restore();
    }
    // Ended first, since the plates and labels read and write the buffer's pixels directly.
    painter.end();
    // Labels lie above everything in the plot (the shading beyond the range included), so what
    // they are read against is what is drawn under them.
    // A wave that moved behind a label since the layer was made may call for another plate.
    for (size_t i = 0; i < m_labelBoxes.size() && !labelsChanged; ++i)
        labelsChanged = PlateBehind(i) != m_labelPlates[i];
    // The loop stops at the first plate that differs, as one is enough to redo the whole layer.
    // The runs describe the layer's pixels and are found again with it.
    if (labelsChanged) {
        RebuildLabelLayer();
        FindLabelRuns();
    }
    CompositeLabelLayer();
}

void CWaveWnd::PaintDirtyBands()
{
    QPainter painter(&m_backBuffer);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int b = 0; b < kBandCount; ++b) {
        if (!m_bandDirty[b]) continue;
        // Reset for a hidden band too, and its tick boxes are emptied, so GetTextBoxes does not
        // report texts that are no longer shown.
        m_bandDirty[b] = false;
        m_tickBoxes[b].clear();
        if (m_bandRects[b].IsEmpty()) continue;
        // Covers the old ticks; a band that is not dirty keeps its pixels from an earlier paint.
        FillDeviceRect(m_backBuffer, DeviceRect(m_bandRects[b]), PixelColorToArgb(BackColor));
        const uint32_t colour = ColorRefToArgb(Axis(b).TextColor);
        for (const WaveRect& box : Axis(b).Draw(painter)) m_tickBoxes[b].push_back({box, colour, false, {}});
    }
}

void CWaveWnd::RenderBackBuffer()
{
    // Comes first because RecreateBuffers sets the dirty flags that the steps below take.
    if (!qFuzzyCompare(devicePixelRatioF(), m_pixelRatio)) RecreateBuffers();
    if (m_backBuffer.isNull()) return;
    // Taken and reset before the rebuild, so a label set from another thread meanwhile marks the
    // layer again for the next paint.
    const bool layerChanged = m_plotLayerDirty.exchange(false);
    if (layerChanged) RebuildPlotLayer();
    RenderWaves(layerChanged);
    // Runs after the waves, since auto scale can mark the Y bands while they are rendered.
    PaintDirtyBands();
}

void CWaveWnd::paintEvent(QPaintEvent*)
{
    RenderBackBuffer();
    QPainter screen(this);
    if (m_backBuffer.isNull()) {
        // The widget is declared opaque, so even without a buffer it has to paint its whole area.
        screen.fillRect(rect(), QColor::fromRgb(PixelColorToArgb(BackColor)));
        return;
    }
    // The image carries its pixel ratio, so it lands on the device pixels one to one without
    // scaling.
    screen.drawImage(0, 0, m_backBuffer);
    screen.end();
    // The samples under a resting mouse may have changed with this paint.
    if (m_tooltipActive && QToolTip::isVisible()) UpdateTooltip();
}
