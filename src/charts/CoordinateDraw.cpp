#include "ChartFont.h"
#include "Coordinate.h"

#include <QColor>
#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

#include <algorithm>

QFont ChartFont(int pointSize)
{
    QFont font;
    font.setFamilies({QString::fromUtf8(kChartFontFamily), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Zen Hei"), QStringLiteral("DejaVu Sans")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(std::max(pointSize, 1));
    return font;
}

namespace {
int ToQtAlignment(int flags)
{
    int a = 0;
    if (flags & CCoordinate::AlignLeft) a |= Qt::AlignLeft;
    if (flags & CCoordinate::AlignRight) a |= Qt::AlignRight;
    if (flags & CCoordinate::AlignHCenter) a |= Qt::AlignHCenter;
    if (flags & CCoordinate::AlignTop) a |= Qt::AlignTop;
    if (flags & CCoordinate::AlignBottom) a |= Qt::AlignBottom;
    if (flags & CCoordinate::AlignVCenter) a |= Qt::AlignVCenter;
    return a;
}
}  // namespace

void CCoordinate::Draw(QPainter& painter) const
{
    const QFont font = ChartFont(FontPointSize);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(ColorRefToArgb(TextColor)));
    const QFontMetrics metrics(font, painter.device());
    for (int i = 0; i < TickCount; ++i) {
        const WaveRect cell = LabelRect(i);
        if (cell.IsEmpty()) continue;
        const QString text = metrics.elidedText(QString::fromStdString(TickText(i)), Qt::ElideRight, cell.Width());
        painter.drawText(cell.ToQRect(), ToQtAlignment(LabelAlignment(i)) | Qt::TextSingleLine, text);
    }
}
