/*
 * Creates the chart with its defaults and keeps its settings: waves, plotted ranges and the axes
 * that show them. A setter stores the new values, copies a range to the pair of axes it concerns
 * and marks their bands dirty; the pixels change when the next paint reads all this. Some setters
 * leave the repaint to the caller, so a page that uses them ends with Invalidate. Samples do not
 * pass through the setters but go straight into each wave's buffer, from any thread.
 */
#include "WaveWnd.h"

#include "DefaultWaveColors.h"
#include "WaveWndAccessible.h"

#include <QLayout>
#include <QPalette>
#include <QThread>

#include <algorithm>

namespace {
// A palette colour 0xAARRGGBB as COLORREF 0x00BBGGRR.
uint32_t ToColorRef(QRgb rgb) { return ((rgb & 0xffu) << 16) | (rgb & 0xff00u) | ((rgb >> 16) & 0xffu); }

void InitAxis(CCoordinate& axis, int vertical, int align, int ticks, double min, double max, uint32_t textColor)
{
    axis.Vertical = vertical;
    axis.Align = align;
    axis.TickCount = ticks;
    axis.Min = min;
    axis.Max = max;
    axis.TextColor = textColor;
}
}  // namespace

CWaveWnd::CWaveWnd(QWidget* parent) : QWidget(parent), m_waves(std::make_unique<std::array<WaveRecord, kMaxWaves>>())
{
    InstallWaveWndAccessibleFactory();
    const QPalette palette = this->palette();
    // The palette gives 0xffRRGGBB and BackColor keeps that byte order, while the axis text has
    // red and blue exchanged: 0xff102030 becomes 0x00302010.
    BackColor = palette.color(QPalette::Button).rgb() & 0x00ffffffu;
    const uint32_t textColor = ToColorRef(palette.color(QPalette::WindowText).rgb());
    InitAxis(LeftAxis, 1, 2, 5, -32767.0, 32767.0, textColor);
    InitAxis(RightAxis, 1, 0, 5, -32767.0, 32767.0, textColor);
    InitAxis(TopAxis, 0, 2, 22, 0.0, 63.0, textColor);
    InitAxis(BottomAxis, 0, 0, 22, 0.0, 63.0, textColor);
    for (int i = 0; i < kMaxWaves; ++i) (*m_waves)[i].Color = DefaultWaveColor(i);

    // Every pixel comes from the back buffer: no background erase, no flicker.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setMouseTracking(true);
    SetWaveCount(1);
}

CWaveWnd::~CWaveWnd() = default;

bool CWaveWnd::ReplacePlaceholder(QWidget* placeholder)
{
    if (placeholder == nullptr) return false;
    QWidget* page = placeholder->parentWidget();
    // A change of parent hides the widget, hence the show() at the end.
    setParent(page);
    if (!placeholder->objectName().isEmpty()) setObjectName(placeholder->objectName());
    if (page != nullptr && page->layout() != nullptr && page->layout()->indexOf(placeholder) >= 0) {
        page->layout()->replaceWidget(placeholder, this);
    } else {
        setGeometry(placeholder->geometry());
    }
    placeholder->hide();
    show();
    return true;
}

// Set the count before the styles and the sample count: SetWaveStyle and SetSampleCount reach only
// the waves enabled at the time of the call.
void CWaveWnd::SetWaveCount(int count)
{
    m_waveCount = std::clamp(count, 0, kMaxWaves);
    for (int i = 0; i < kMaxWaves; ++i) (*m_waves)[i].Enabled = i < m_waveCount ? 1 : 0;
}

void CWaveWnd::SetWaveStyle(int index, uint32_t color, int lineWidth)
{
    if (index < 0 || index >= m_waveCount) return;
    WaveRecord& wave = (*m_waves)[index];
    if (wave.Color == color && wave.LineWidth == lineWidth) return;
    if (lineWidth >= 0) wave.LineWidth = lineWidth;
    wave.Color = color;
}

void CWaveWnd::SetSampleCount(int n)
{
    n = std::max(n, 1);
    m_sampleCount = n;
    for (int i = 0; i < m_waveCount; ++i) (*m_waves)[i].Buffer.SetFrameLength(n);
    if (XAxisFollowsSampleCount) {
        m_xFirst = 0.0;
        m_xLast = n - 1;
        for (CCoordinate* axis : {&TopAxis, &BottomAxis}) {
            axis->Min = 0.0;
            axis->Max = n - 1;
        }
        m_bandDirty[kTopBand] = m_bandDirty[kBottomBand] = true;
        Invalidate();
    }
}

void CWaveWnd::SetWholeFrames(int flag)
{
    for (int i = 0; i < m_waveCount; ++i) (*m_waves)[i].Buffer.SetWholeFrames(flag);
}

void CWaveWnd::SetYAxesRange(double min, double max)
{
    for (CCoordinate* axis : {&LeftAxis, &RightAxis}) {
        axis->Min = min;
        axis->Max = max;
    }
    m_bandDirty[kLeftBand] = m_bandDirty[kRightBand] = true;
}

void CWaveWnd::SetValueRange(double min, double max)
{
    // The configured pair keeps this range while auto scale moves the display pair, which is what
    // the waves are plotted with. Without YAxisFollowsValueRange nothing here repaints.
    m_configuredMin = m_displayMin = min;
    m_configuredMax = m_displayMax = max;
    if (YAxisFollowsValueRange) {
        ResetValueMin = min;
        ResetValueMax = max;
        SetYAxesRange(min, max);
        Invalidate();
    }
}

void CWaveWnd::SetXRange(double first, double last)
{
    // Otherwise the next SetSampleCount would put 0 .. N-1 over this range.
    XAxisFollowsSampleCount = 0;
    // For the axis values MirrorX counts as it stands at this call, so set it first; 0 .. 10
    // mirrored is stored as 10 .. 0, with Min above Max.
    if (MirrorX) std::swap(first, last);
    m_xFirst = first;
    m_xLast = last;
    for (CCoordinate* axis : {&TopAxis, &BottomAxis}) {
        axis->Min = first;
        axis->Max = last;
    }
    m_bandDirty[kTopBand] = m_bandDirty[kBottomBand] = true;
    Invalidate();
}

void CWaveWnd::ClearWaves()
{
    for (int i = 0; i < m_waveCount; ++i) (*m_waves)[i].Buffer.Clear();
    Invalidate();
}

CWaveBuffer* CWaveWnd::GetWaveBuffer(int index)
{
    if (index < 0 || index >= kMaxWaves) return nullptr;
    // The array is allocated once, so the pointer holds as long as the chart does, also for a
    // disabled wave.
    return &(*m_waves)[index].Buffer;
}

bool CWaveWnd::IsWaveEnabled(int index) const { return index >= 0 && index < kMaxWaves && (*m_waves)[index].Enabled; }

uint32_t CWaveWnd::GetWaveColor(int index) const
{
    return index >= 0 && index < kMaxWaves ? (*m_waves)[index].Color : 0;
}

int CWaveWnd::GetWaveLineWidth(int index) const
{
    return index >= 0 && index < kMaxWaves ? (*m_waves)[index].LineWidth : 0;
}

// SetWaveCount enables exactly the waves below m_waveCount, so the count answers for all.
bool CWaveWnd::AnyWaveEnabled() const { return m_waveCount > 0; }

CCoordinate& CWaveWnd::Axis(int band)
{
    switch (band) {
    case kLeftBand: return LeftAxis;
    case kRightBand: return RightAxis;
    case kTopBand: return TopAxis;
    default: return BottomAxis;
    }
}

WaveRect CWaveWnd::GetBandRect(int band) const
{
    return band >= 0 && band < kBandCount ? m_bandRects[band] : WaveRect{};
}

void CWaveWnd::Invalidate()
{
    if (QThread::currentThread() == thread()) {
        update();
        return;
    }
    // From a worker: one queued repaint at a time; later requests ride on the pending one.
    if (m_updatePending.exchange(true)) return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the paint runs: a request that arrives while the paint reads the
            // samples must queue another repaint, not count as served by this one.
            m_updatePending = false;
            update();
        },
        Qt::QueuedConnection);
}

void CWaveWnd::MarkPlotLayerDirty() { m_plotLayerDirty = true; }

void CWaveWnd::MarkBandDirty(int band)
{
    if (band >= 0 && band < kBandCount) m_bandDirty[band] = true;
}
