/*
 * Shows a frame series summary as a heat map, with a tooltip and accessible texts drawn from the
 * same summary and view. New views, new summaries and repaint requests all end in Changed, which
 * numbers the state and, with painting ahead on, requests a picture for that number. paintEvent
 * takes that picture if it fits the paint device exactly and otherwise paints directly. The
 * summary is borrowed, so it must outlive its use here or be replaced through SetSummary.
 */
#include "HeatMapWnd.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPixmap>
#include <QToolTip>

#include <cmath>
#include <mutex>

#include "ChartImageExport.h"

namespace {

class CHeatMapAccessible : public QAccessibleWidget {
public:
    explicit CHeatMapAccessible(CHeatMapWnd* map) : QAccessibleWidget(map, QAccessible::Chart) {}
    QString text(QAccessible::Text t) const override {
        auto* map = static_cast<CHeatMapWnd*>(widget());
        switch (t) {
        case QAccessible::Name: return HeatMapTitle(map->View());
        case QAccessible::Description: return map->SummaryText();
        default: return QAccessibleWidget::text(t);
        }
    }
};

QAccessibleInterface* HeatMapFactory(const QString& className, QObject* object) {
    // The class name check is what makes the cast below valid; a null result leaves other objects
    // to Qt's remaining factories.
    if (className == QLatin1String("CHeatMapWnd") && object && object->isWidgetType())
        return new CHeatMapAccessible(static_cast<CHeatMapWnd*>(object));
    return nullptr;
}

// Before the page hands over its summary: no frames.
class CNoFrames final : public IFrameSeriesSummary {
public:
    int FrameCount() const override { return 0; }
    ValueSpan Span(int, int, int) const override { return {}; }
};

}  // namespace

void InstallHeatMapAccessibleFactory() {
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(HeatMapFactory); });
}

CHeatMapWnd::CHeatMapWnd(QWidget* parent) : QWidget(parent) {
    InstallHeatMapAccessibleFactory();
    // Without tracking, moves arrive only while a button is held, and the tooltip would not follow
    // the pointer.
    setMouseTracking(true);
    // Qt no longer clears the background, so each paint has to cover the whole widget.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

CHeatMapWnd::~CHeatMapWnd() { m_ahead.Settle(); }

void CHeatMapWnd::SetView(const HeatMapView& view) {
    m_view = view;
    Changed();
    // A negative x means the pointer is outside. Otherwise the tooltip is renewed, since the value
    // under a resting pointer may differ in the new view.
    if (m_tooltipPoint.x() >= 0)
        ShowTooltip(m_tooltipPoint);
}

QRect CHeatMapWnd::PlotRect() const { return LayoutHeatMap(size(), m_view.scale).plot; }

void CHeatMapWnd::RequestRepaint() {
    // Requests made while one is queued fold into it, so a burst of frames costs one update.
    if (m_repaintPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before the work, so a request arriving during Changed queues another round
            // instead of being lost.
            m_repaintPending = false;
            Changed();
        },
        Qt::QueuedConnection);
}

void CHeatMapWnd::SetSummary(const IFrameSeriesSummary* summary) {
    // A requested picture reads the old summary through a bare pointer, so this comes before the
    // pointer is replaced.
    m_ahead.Settle();
    m_summary = summary;
    Changed();
}

void CHeatMapWnd::SetPaintAhead(bool on) {
    m_paintAhead = on;
    if (!on)
        m_ahead.Settle();
}

void CHeatMapWnd::Changed() {
    update();
    // Counted even when no picture is requested below, so a number never stands for two states.
    ++m_changes;
    if (!m_paintAhead || !m_summary || !isVisible() || width() <= 0 || height() <= 0)
        return;
    // Made as a paint of the widget would make it: at its pixel ratio, with fonts at its dots per inch.
    const QSize size = this->size();
    const double ratio = devicePixelRatioF();
    // Dots per inch to dots per metre: 96 / 0.0254 gives 3780 after rounding.
    const int dpmX = qRound(logicalDpiX() / 0.0254), dpmY = qRound(logicalDpiY() / 0.0254);
    // The job works on copies of size, scale and view and leaves the widget alone; only the
    // summary is shared. An image handed in is reused if it matches: 400 x 300 at ratio 1.5 needs
    // 600 x 450 pixels.
    m_ahead.Request(m_changes, [size, ratio, dpmX, dpmY, summary = m_summary, view = m_view](QImage picture) {
        if (picture.size() != size * ratio || picture.format() != QImage::Format_RGB32)
            picture = QImage(size * ratio, QImage::Format_RGB32);
        if (picture.isNull())
            return picture;
        picture.setDevicePixelRatio(ratio);
        picture.setDotsPerMeterX(dpmX);
        picture.setDotsPerMeterY(dpmY);
        {
            // The inner scope ends the painter before the image is returned.
            QPainter painter(&picture);
            PaintHeatMap(painter, size, *summary, view);
        }
        return picture;
    });
}

QImage CHeatMapWnd::PictureFor(const QPainter& painter) {
    if (!m_paintAhead)
        return {};
    // Set down unchanged only onto pixels of the same kind at the same scale, whole pixels away.
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || engine->type() != QPaintEngine::Raster)
        return {};
    const bool sameKind =
        device->devType() == QInternal::Image
            ? static_cast<const QImage*>(device)->format() == QImage::Format_RGB32
            : device->devType() == QInternal::Pixmap && device->depth() == 32 &&
                  !static_cast<const QPixmap*>(device)->hasAlphaChannel();
    const double ratio = devicePixelRatioF();
    const QTransform t = painter.deviceTransform();
    // Rotation, shear, another scale or a fractional offset would resample the picture, so these
    // cases are painted directly.
    if (!sameKind || t.type() > QTransform::TxScale || t.m11() != ratio || t.m22() != ratio ||
        t.dx() != std::floor(t.dx()) || t.dy() != std::floor(t.dy()))
        return {};
    QImage picture = m_ahead.Take(m_changes);
    // Also turns away a null picture and one made before a resize or a change of pixel ratio.
    if (picture.size() != size() * ratio || picture.devicePixelRatio() != ratio)
        return {};
    return picture;
}

const IFrameSeriesSummary& CHeatMapWnd::Summary() const {
    static const CNoFrames none;
    return m_summary ? *m_summary : none;
}

QString CHeatMapWnd::SummaryText() { return HeatMapSummaryText(Summary(), m_view); }

void CHeatMapWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QImage picture = PictureFor(painter);
    if (!picture.isNull()) {
        painter.drawImage(QPointF(0, 0), picture);
        PaintHeatMapColorScale(painter, size(), m_view);
        m_ahead.GiveBack(std::move(picture));
    } else
        PaintHeatMap(painter, size(), Summary(), m_view);
}

void CHeatMapWnd::ShowTooltip(QPoint point) {
    const QRect plot = PlotRect();
    m_tooltipPoint = point;
    // The text lookup expects a position relative to the plot's corner, not the widget's.
    m_tooltipText = HeatMapPointText(Summary(), m_view, point - plot.topLeft(), plot.size());
    if (m_tooltipText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(point), m_tooltipText, this, QRect(point, QSize(1, 1)));
}

void CHeatMapWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    // A repeated event at the same point would only rebuild the same text.
    if (point != m_tooltipPoint)
        ShowTooltip(point);
    QWidget::mouseMoveEvent(event);
}

void CHeatMapWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void CHeatMapWnd::leaveEvent(QEvent* event) {
    // Marks the pointer as gone, so SetView does not bring the tooltip back.
    m_tooltipPoint = {-1, -1};
    m_tooltipText.clear();
    QToolTip::hideText();
    QWidget::leaveEvent(event);
}

void CHeatMapWnd::contextMenuEvent(QContextMenuEvent* event) {
    QToolTip::hideText();
    PopupChartImageMenu(this, event->globalPos());
    event->accept();
}
