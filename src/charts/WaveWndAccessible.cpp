/*
 * Turns a chart into texts for assistive technology, worked out from the chart at each request and
 * not kept. Qt offers the installed factory a class name and an object; for a chart it returns an
 * interface, and text() then reads the chart's labels, newest samples and ranges, unless the page
 * has set a name or description itself.
 */
#include "WaveWndAccessible.h"

#include "WaveWnd.h"

#include <QStringList>

#include <mutex>

namespace {
QAccessibleInterface* WaveWndFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("CWaveWnd") && object != nullptr && object->isWidgetType())
        return new CWaveWndAccessible(static_cast<CWaveWnd*>(object));
    // Null leaves the object to Qt's other factories.
    return nullptr;
}
}  // namespace

void InstallWaveWndAccessibleFactory()
{
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(WaveWndFactory); });
}

CWaveWndAccessible::CWaveWndAccessible(CWaveWnd* chart) : QAccessibleWidget(chart, QAccessible::Chart) {}

CWaveWnd* CWaveWndAccessible::Chart() const { return static_cast<CWaveWnd*>(widget()); }

QString CWaveWndAccessible::text(QAccessible::Text t) const
{
    const CWaveWnd* chart = Chart();
    switch (t) {
    case QAccessible::Name: {
        if (!chart->accessibleName().isEmpty()) return chart->accessibleName();
        QStringList parts;
        for (const std::string& label : chart->GetLabelTexts())
            if (!label.empty()) parts << QString::fromStdString(label);
        return parts.join(QStringLiteral(", "));
    }
    case QAccessible::Value: {
        QStringList parts;
        for (int i = 0; i < chart->GetWaveCount(); ++i) {
            double value = 0.0;
            // A wave without a latest value is left out, but the numbers do not close up: waves 0
            // and 2 at 1.5 and 3 give "Wave 1: 1.50; Wave 3: 3.00".
            if (const_cast<CWaveWnd*>(chart)->GetWaveBuffer(i)->GetLatest(value))
                parts << QStringLiteral("Wave %1: %2").arg(i + 1).arg(value, 0, 'f', 2);
        }
        return parts.join(QStringLiteral("; "));
    }
    case QAccessible::Description:
        if (!chart->accessibleDescription().isEmpty()) return chart->accessibleDescription();
        return QStringLiteral("Values %1 to %2 over %3 to %4")
            .arg(chart->GetDisplayMin(), 0, 'g', 6)
            .arg(chart->GetDisplayMax(), 0, 'g', 6)
            .arg(chart->GetXFirst(), 0, 'g', 6)
            .arg(chart->GetXLast(), 0, 'g', 6);
    default:
        return QAccessibleWidget::text(t);
    }
}
