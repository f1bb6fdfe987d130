// Text and shape drawing onto a caller's graphics.
#include <QFontMetricsF>
#include <QPolygon>

#include "gdiplus_internal.h"

using namespace gdiplus_detail;

namespace {

// Draws text, filled shapes and frames through the QPainter of a caller's graphics, and steps a
// font size down until a text fits a given area. Invalid drawing arguments are recorded as
// GdipInvalidParameter on the graphics, if there is one, and nothing is drawn. Calls that change
// the pen, brush or font do so between save and restore, so the caller's painter state survives.
// Measuring and drawing share TextFlags and therefore wrap alike.
constexpr int kNoWrapFlag = 0x1000;

// A null format means top left with wrapping; a given one wraps unless its no-wrap bit is set.
int TextFlags(const GdipStringFormat* format) {
    if (!format) return Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    int flags = static_cast<int>(format->QtAlignment());
    if (!(format->flags & kNoWrapFlag)) flags |= Qt::TextWordWrap;
    return flags;
}

QRect ToQRect(const GdipRect* rect) { return QRect(rect->X, rect->Y, rect->Width, rect->Height); }

}  // namespace

namespace gdiplus_detail {
QString FromWide(const wchar_t* text) { return text ? QString::fromWCharArray(text) : QString(); }
QString FromUtf8(const char* text) { return text ? QString::fromUtf8(text) : QString(); }
}  // namespace gdiplus_detail

extern "C" {

bool Gdiplus_GetStringFormat(uint32_t languageId) {
    // The upper bits are masked off, so 66561 (65536 + 1025) is treated as 1025.
    const uint32_t language = languageId & 0xFFFF;
    return language == 1025 || language == 1037;
}

void Gdiplus_DrawText(GdipGraphics* graphics, const wchar_t* text, const GdipRectF* layout, uint32_t argb,
                      GdipStringFormat* format, GdipFont* font) {
    const QString string = FromWide(text);
    // Tested before the graphics, so null or empty text leaves lastStatus alone.
    if (string.isEmpty()) return;
    if (!UsableGraphics(graphics) || !layout) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    QPainter& painter = *graphics->painter;
    painter.save();
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // Without a font the one already set on the painter is used.
    if (font) painter.setFont(font->font);
    painter.setPen(ColorFromArgb(argb));
    painter.drawText(QRectF(layout->X, layout->Y, layout->Width, layout->Height), TextFlags(format), string);
    painter.restore();
}

float Gdiplus_CalcFontSize(GdipGraphics* graphics, const wchar_t* text, const GdipSizeF* maxSize, const wchar_t* face,
                           float startSize, int style, GdipStringFormat* format) {
    if (!maxSize) return 0;
    const QString string = FromWide(text);
    QPaintDevice* device = UsableGraphics(graphics) ? graphics->painter->device() : nullptr;
    // Goes down one point at a time and keeps the fraction: 12.5, 11.5 and so on to 1.5. If
    // startSize is below 1 or the last step is still too large, the result is 0.
    for (float size = startSize; size >= 1.0f; size -= 1.0f) {
        QFont font(FromWide(face));
        font.setPointSizeF(size);
        font.setBold(style & GdipFontBold);
        font.setItalic(style & GdipFontItalic);
        font.setUnderline(style & GdipFontUnderline);
        font.setStrikeOut(style & GdipFontStrikeout);
        // Text measures depend on the device's resolution, so the real target is used when there
        // is one.
        const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
        const QRectF measured =
            metrics.boundingRect(QRectF(0, 0, maxSize->Width, maxSize->Height), TextFlags(format), string);
        if (measured.width() <= maxSize->Width && measured.height() <= maxSize->Height) return size;
    }
    return 0;
}

void Gdiplus_FillRect(GdipGraphics* graphics, const GdipRect* rect, GdipBrush* brush) {
    if (!UsableGraphics(graphics) || !rect || !brush) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    graphics->painter->fillRect(ToQRect(rect), brush->brush);
}

void Gdiplus_FillRect2(GdipGraphics* graphics, const GdipRect* rect, uint32_t argb) {
    GdipBrush brush{QBrush(ColorFromArgb(argb))};
    Gdiplus_FillRect(graphics, rect, &brush);
}

void Gdiplus_FillPolygon(GdipGraphics* graphics, const GdipPoint* points, int count, GdipBrush* brush) {
    if (!UsableGraphics(graphics) || !points || count < 3 || !brush) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    QPolygon polygon;
    for (int i = 0; i < count; ++i) polygon << QPoint(points[i].X, points[i].Y);
    QPainter& painter = *graphics->painter;
    painter.save();
    // The painter's current pen would otherwise outline the polygon as well.
    painter.setPen(Qt::NoPen);
    painter.setBrush(brush->brush);
    painter.drawPolygon(polygon, Qt::OddEvenFill);
    painter.restore();
}

void Gdiplus_DrawRect(GdipGraphics* graphics, const GdipRect* rect, uint32_t argb, int penWidth) {
    if (!UsableGraphics(graphics) || !rect || penWidth < 1) {
        if (graphics) graphics->lastStatus = GdipInvalidParameter;
        return;
    }
    QPainter& painter = *graphics->painter;
    painter.save();
    QPen pen(ColorFromArgb(argb), penWidth);
    // QPen's default bevel join would cut off the corners of a thick frame.
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The pen straddles the outline; shrinking by its width keeps the whole stroke inside.
    const double half = penWidth / 2.0;
    // With X 10, Width 100 and penWidth 4 the outline runs from 12 to 108 and the stroke covers 10
    // to 110.
    painter.drawRect(QRectF(rect->X + half, rect->Y + half, rect->Width - penWidth, rect->Height - penWidth));
    painter.restore();
}

}  // extern "C"
