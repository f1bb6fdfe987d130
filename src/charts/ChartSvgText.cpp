/*
 * Edits a chart's SVG text in place by pattern matching on the attribute order and spacing the
 * generator writes; text that does not match stays as it is. The root size, the font family and
 * the split text runs are each handled by one function. JoinSplitTextRuns measures with the family
 * named in the SVG at that moment, so its result depends on whether NameResolvedFontFamily has
 * already run.
 */
#include "ChartSvgText.h"

#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QRegularExpression>

#include <cmath>

#include "ChartFont.h"
#include "Coordinate.h"

namespace {

QString XmlText(QString text) {
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    // The ampersand comes last: "&amp;lt;" has to end as the literal text "&lt;", and replacing it
    // first would turn that into "<".
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// Advance of text in a font of family at pixelSize, as measured on device.
double Advance(const QString& text, const QString& family, double pixelSize, const QPaintDevice& device) {
    QFont font(family);
    // Pixels become points at the device's resolution, so 16 pixels at 96 dpi are 12 points; the
    // lower bound of 1 avoids dividing by zero.
    font.setPointSizeF(pixelSize * 72.0 / std::max(device.logicalDpiY(), 1));
    return QFontMetricsF(font, &device).horizontalAdvance(text);
}

}  // namespace

void SetSvgPixelSize(QString& svg, QSize size) {
    static const QRegularExpression millimetres(QStringLiteral("width=\"[0-9.]+mm\" height=\"[0-9.]+mm\""));
    // Only the head of the document is searched, where the root element stands. Offsets in this
    // prefix are also valid in svg, as it starts at 0.
    const QRegularExpressionMatch match = millimetres.match(svg.left(1024));
    if (match.hasMatch())
        svg.replace(match.capturedStart(), match.capturedLength(),
                    QStringLiteral("width=\"%1\" height=\"%2\"").arg(size.width()).arg(size.height()));
}

void NameResolvedFontFamily(QString& svg) {
    const QString wanted = QString::fromUtf8(kChartFontFamily);
    // QFontInfo reports the font actually matched, not the one requested; only its family is used,
    // so the point size is just a probe.
    const QString resolved = QFontInfo(ChartFont(9)).family();
    if (resolved.isEmpty() || resolved == wanted)
        return;
    svg.replace(QStringLiteral("font-family=\"%1\"").arg(wanted), QStringLiteral("font-family=\"%1\"").arg(resolved));
}

void JoinSplitTextRuns(QString& svg, const QPaintDevice& device) {
    // Two texts in a row with the same attributes but for x; the first run's text is group 5.
    static const QRegularExpression pair(QStringLiteral(
        "<text ([^>]*?) x=\"([-0-9.e]+)\" y=\"([-0-9.e]+)\" ([^>]*?font-family=\"([^\"]*)\" font-size=\"([0-9.e]+)\"[^>]*)>"
        "([^<]*)</text>\\s*<text \\1 x=\"([-0-9.e]+)\" y=\"\\3\" \\4>([^<]*)</text>"));
    qsizetype from = 0;
    for (;;) {
        const QRegularExpressionMatch match = pair.match(svg, from);
        if (!match.hasMatch())
            return;
        const double x = match.captured(2).toDouble(), nextX = match.captured(8).toDouble();
        const double pixelSize = match.captured(6).toDouble();
        const double end = x + Advance(XmlText(match.captured(7)), match.captured(5), pixelSize, device);
        // The tolerance grows with the font. At 16 pixels, a run from x = 100 with an advance of
        // 30 is joined to one at 133 but not to one at 140.
        if (std::abs(nextX - end) > 0.25 * pixelSize) {
            // Texts apart on one line (an axis' ticks): the second may still continue a third.
            from = match.capturedStart(8);
            // Group 8 lies inside the second text's tag, so searching backwards finds that tag's
            // start and the second text becomes the first of the next pair.
            from = svg.lastIndexOf(QStringLiteral("<text "), from);
            continue;
        }
        // The runs go back still escaped, since unescaping served the measurement only. One arg
        // call with all the strings substitutes in a single pass, so a "%1" inside a label is not
        // taken for a placeholder.
        const QString joined = QStringLiteral("<text %1 x=\"%2\" y=\"%3\" %4>%5%6</text>")
                                   .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4),
                                        match.captured(7), match.captured(9));
        svg.replace(match.capturedStart(), match.capturedLength(), joined);
        // Resuming at the joined text lets it absorb a third run, measured from the first run's x.
        from = match.capturedStart();
    }
}
