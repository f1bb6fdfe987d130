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

std::vector<WaveRect> CCoordinate::Draw(QPainter& painter) const
{
    // Glyphs overhang their advance a little: the end labels stay this far from the band's ends,
    // and every label this far from the plot, so none is cut and none touches a plot label.
    constexpr int kEndInset = 3, kPlotGap = 4;
    const QFont font = ChartFont(FontPointSize);
    painter.setFont(font);
    painter.setPen(QColor::fromRgba(ColorRefToArgb(TextColor)));
    const QFontMetrics metrics(font, painter.device());
    // The ends first; an inner label that would touch one already drawn is left out, so a short
    // axis thins its labels instead of printing them over each other.
    std::vector<int> order;
    if (TickCount > 0) order.push_back(0);
    if (TickCount > 1) order.push_back(TickCount - 1);
    for (int i = 1; i < TickCount - 1; ++i) order.push_back(i);
    std::vector<WaveRect> boxes;
    for (const int i : order) {
        WaveRect cell = LabelRect(i);
        if (cell.IsEmpty()) continue;
        int& start = Vertical ? cell.top : cell.left;
        int& end = Vertical ? cell.bottom : cell.right;
        if (i == 0) start += kEndInset;
        if (i == TickCount - 1) end -= kEndInset;
        // Align 0 puts the labels at the top or left of the band, against a plot there (X axis
        // above the plot, Y axis right of it); Align 2 at the far side, against a plot there.
        if (Align == 2) (Vertical ? cell.right : cell.bottom) -= kPlotGap;
        if (Align == 0) (Vertical ? cell.left : cell.top) += kPlotGap / 2;
        if (cell.IsEmpty()) continue;
        const int flags = ToQtAlignment(LabelAlignment(i)) | Qt::TextSingleLine;
        const QString text = metrics.elidedText(QString::fromStdString(TickText(i)), Qt::ElideRight, cell.Width());
        const WaveRect box = WaveRect::FromQRect(metrics.boundingRect(cell.ToQRect(), flags, text)).BoundedBy(cell);
        const WaveRect spaced{box.left - 2, box.top - 1, box.right + 2, box.bottom + 1};
        if (std::any_of(boxes.begin(), boxes.end(), [&](const WaveRect& b) { return !spaced.BoundedBy(b).IsEmpty(); }))
            continue;
        painter.drawText(cell.ToQRect(), flags, text);
        boxes.push_back(box);
    }
    return boxes;
}
