#include "HeatMapWnd.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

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
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(160, 120);
}

void CHeatMapWnd::SetView(const HeatMapView& view) {
    m_view = view;
    update();
    if (m_tooltipPoint.x() >= 0)
        ShowTooltip(m_tooltipPoint);
}

QRect CHeatMapWnd::PlotRect() const { return LayoutHeatMap(size(), m_view.scale).plot; }

void CHeatMapWnd::RequestRepaint() {
    if (m_repaintPending.exchange(true))
        return;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_repaintPending = false;
            update();
        },
        Qt::QueuedConnection);
}

void CHeatMapWnd::SetSummary(const IFrameSeriesSummary* summary) {
    m_summary = summary;
    update();
}

const IFrameSeriesSummary& CHeatMapWnd::Summary() const {
    static const CNoFrames none;
    return m_summary ? *m_summary : none;
}

QString CHeatMapWnd::SummaryText() { return HeatMapSummaryText(Summary(), m_view); }

void CHeatMapWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    PaintHeatMap(painter, size(), Summary(), m_view);
}

void CHeatMapWnd::ShowTooltip(QPoint point) {
    const QRect plot = PlotRect();
    m_tooltipPoint = point;
    m_tooltipText = HeatMapPointText(Summary(), m_view, point - plot.topLeft(), plot.size());
    if (m_tooltipText.isEmpty())
        QToolTip::hideText();
    else
        QToolTip::showText(mapToGlobal(point), m_tooltipText, this, QRect(point, QSize(1, 1)));
}

void CHeatMapWnd::mouseMoveEvent(QMouseEvent* event) {
    const QPoint point = event->position().toPoint();
    if (point != m_tooltipPoint)
        ShowTooltip(point);
    QWidget::mouseMoveEvent(event);
}

void CHeatMapWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void CHeatMapWnd::leaveEvent(QEvent* event) {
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
