// CWaveWnd: buffers, layout, labels and painting.
#include "ChartFont.h"
#include "WaveStroke.h"
#include "WaveWnd.h"

#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>
#include <cstring>

namespace {
int LabelQtAlignment(int hAlign, int vAlign)
{
    static constexpr int kH[3] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    static constexpr int kV[3] = {Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom};
    return kH[std::clamp(hAlign, 0, 2)] | kV[std::clamp(vAlign, 0, 2)];
}

// Text on the buffers is sized for the screen the chart is on, not the image default of 72 dpi.
void MatchScreenResolution(QImage& image, const QWidget& widget)
{
    image.setDotsPerMeterX(qRound(widget.logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(widget.logicalDpiY() / 0.0254));
}
}  // namespace

void CWaveWnd::InitWindow()
{
    m_clientWidth = width();
    m_clientHeight = height();
    RecreateBuffers();
    m_tooltipReady = true;
}

void CWaveWnd::RecreateBuffers()
{
    m_backBuffer = QImage();
    m_plotLayer = QImage();
    if (m_clientWidth <= 0 || m_clientHeight <= 0) return;
    m_backBuffer = QImage(m_clientWidth, m_clientHeight, QImage::Format_RGB32);
    MatchScreenResolution(m_backBuffer, *this);
    m_backBuffer.fill(PixelColorToArgb(BackColor));
    UpdateLayout();
    m_plotLayerDirty = true;
    std::fill(std::begin(m_bandDirty), std::end(m_bandDirty), true);
    Invalidate();
}

void CWaveWnd::UpdateLayout()
{
    const int visible[kBandCount] = {LeftBandVisible, RightBandVisible, TopBandVisible, BottomBandVisible};
    int size[kBandCount] = {LeftBandWidth, RightBandWidth, TopBandHeight, BottomBandHeight};
    const QMargins margins[kBandCount] = {LeftBandMargins, RightBandMargins, TopBandMargins, BottomBandMargins};
    const BandLayout layout = ComputeBandLayout(m_clientWidth, m_clientHeight, visible, size, margins);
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
    if (!m_plotRect.IsEmpty()) {
        m_plotLayer = QImage(m_plotRect.Width(), m_plotRect.Height(), QImage::Format_RGB32);
        MatchScreenResolution(m_plotLayer, *this);
        m_plotLayer.fill(0xff000000u);
    }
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
        it->rect = rect != nullptr ? *rect : WaveRect{};
        it->hAlign = hAlign;
        it->vAlign = vAlign;
        it->color = color;
        it->fontSizePt = fontSizePt;
        std::stable_sort(m_labels.begin(), m_labels.end(),
                         [](const LabelRecord& a, const LabelRecord& b) { return a.id < b.id; });
    }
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
    if (event->size().width() == m_clientWidth && event->size().height() == m_clientHeight) return;
    m_clientWidth = event->size().width();
    m_clientHeight = event->size().height();
    RecreateBuffers();
}

void CWaveWnd::RebuildPlotLayer()
{
    if (m_plotLayer.isNull()) return;
    if (PlotBackFill) m_plotLayer.fill(ColorRefToArgb(PlotBackColor));
    QPainter painter(&m_plotLayer);
    const int w = m_plotLayer.width(), h = m_plotLayer.height();
    if (DrawListener != nullptr) {
        painter.save();
        DrawListener->OnDrawBackground(painter, m_plotLayer, m_plotLayer.bits(), w, h,
                                       static_cast<int>(m_plotLayer.bytesPerLine()), WaveRect{0, 0, w, h},
                                       DrawListenerContext);
        painter.restore();
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    CAutoBaseLock guard(m_labelLock);
    for (const LabelRecord& label : m_labels) {
        if (label.text.empty()) continue;
        WaveRect layout = label.rect.IsEmpty() ? m_plotRect : label.rect.BoundedBy(m_plotRect);
        layout = {layout.left - m_plotRect.left, layout.top - m_plotRect.top, layout.right - m_plotRect.left,
                  layout.bottom - m_plotRect.top};
        if (layout.IsEmpty()) continue;
        painter.setFont(ChartFont(label.fontSizePt));
        painter.setPen(QColor::fromRgba(label.color));
        painter.drawText(layout.ToQRect(), LabelQtAlignment(label.hAlign, label.vAlign) | Qt::TextWordWrap,
                         QString::fromStdString(label.text));
    }
}

void CWaveWnd::RenderWaves()
{
    double lo = 0.0, hi = 0.0;
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        wave.Points.clear();
        double waveMin = 0.0, waveMax = 0.0;
        wave.Buffer.BuildPolyline(m_plotRect, m_displayMin, m_displayMax, wave.Points, waveMin, waveMax);
        if (ValueAutoScale) {
            lo = std::min(lo, waveMin);
            hi = std::max(hi, waveMax);
        }
    }
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        FitPointsToPlot(wave.Points, m_plotRect, MirrorX != 0, wave.LineWidth);
    }
    if (ValueAutoScale && AutoScaleRange(lo, hi, m_displayMin, m_displayMax)) {
        SetYAxesRange(m_displayMin, m_displayMax);
        // This paint still shows the old range; the queued repaint draws the new one.
        QMetaObject::invokeMethod(this, [this] { update(); }, Qt::QueuedConnection);
    }

    const bool layerFits = !m_plotLayer.isNull() && m_plotRect.right <= m_backBuffer.width() &&
                           m_plotRect.bottom <= m_backBuffer.height() && m_plotLayer.width() == m_plotRect.Width() &&
                           m_plotLayer.height() == m_plotRect.Height();
    if (layerFits) {
        const size_t rowBytes = static_cast<size_t>(m_plotLayer.width()) * 4;
        for (int y = 0; y < m_plotLayer.height(); ++y)
            std::memcpy(m_backBuffer.scanLine(m_plotRect.top + y) + static_cast<size_t>(m_plotRect.left) * 4,
                        m_plotLayer.constScanLine(y), rowBytes);
    }

    QPainter painter(&m_backBuffer);
    uint8_t* pixels = m_backBuffer.bits();
    const int stride = static_cast<int>(m_backBuffer.bytesPerLine());
    for (int i = 0; i < m_waveCount; ++i) {
        WaveRecord& wave = (*m_waves)[i];
        int drawn = 0;
        if (DrawListener != nullptr) {
            painter.save();
            drawn = DrawListener->OnDrawWave(painter, m_backBuffer, pixels, m_clientWidth, m_clientHeight, stride,
                                             m_plotRect, i, wave.Points, wave.LineWidth, wave.Color,
                                             DrawListenerContext);
            painter.restore();
        }
        if (!drawn)
            DrawWavePolyline(painter, m_backBuffer, m_plotRect, wave.Points, WaveColorToArgb(wave.Color),
                             wave.LineWidth);
    }
    if (DrawListener != nullptr) {
        painter.save();
        DrawListener->OnDrawForeground(painter, m_backBuffer, pixels, m_clientWidth, m_clientHeight, stride,
                                       m_plotRect, DrawListenerContext);
        painter.restore();
    }
}

void CWaveWnd::PaintDirtyBands()
{
    QPainter painter(&m_backBuffer);
    painter.setBackgroundMode(Qt::TransparentMode);
    for (int b = 0; b < kBandCount; ++b) {
        if (!m_bandDirty[b]) continue;
        m_bandDirty[b] = false;
        if (m_bandRects[b].IsEmpty()) continue;
        painter.fillRect(m_bandRects[b].ToQRect(), QColor::fromRgb(PixelColorToArgb(BackColor)));
        Axis(b).Draw(painter);
    }
}

void CWaveWnd::paintEvent(QPaintEvent*)
{
    QPainter screen(this);
    if (m_backBuffer.isNull()) {
        screen.fillRect(rect(), QColor::fromRgb(PixelColorToArgb(BackColor)));
        return;
    }
    if (m_plotLayerDirty.exchange(false)) RebuildPlotLayer();
    RenderWaves();
    PaintDirtyBands();
    screen.drawImage(0, 0, m_backBuffer);
    screen.end();
    if (m_tooltipActive && QToolTip::isVisible()) UpdateTooltip();
}
