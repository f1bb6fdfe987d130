/*
 * Paints a static control in layers: background, optional picture, then text. DrawDefault picks
 * one of three text routes: styled lines when there are any, the window text as one block when the
 * spacing is -1, or else that text line by line. The setters store a value and ask for a repaint,
 * so several calls in a row can be served by one paintEvent. The font and colour helpers at the
 * top also serve other controls.
 */
#include "CColorStatic.h"
#include "controls_accessible.h"

#include <QAccessible>
#include <QFontMetricsF>
#include <QPainter>
#include <QStringList>

#include "controls_bitmaps.h"
#include "color_static_layout.h"

// Read with QString::fromUtf8, so the bytes of this literal have to be UTF-8.
const char* const kControlsFontFace = "黑体";

// Red is the low byte: 0x00FF8000 gives red 0, green 128 and blue 255.
QColor ColorFromColorRef(uint32_t colorRef) {
    return QColor(static_cast<int>(colorRef & 0xFF), static_cast<int>((colorRef >> 8) & 0xFF),
                  static_cast<int>((colorRef >> 16) & 0xFF));
}

QFont ControlsFont(int points, int weight) {
    QFont font(QString::fromUtf8(kControlsFontFace));
    // QFont refuses sizes of zero or less, so 1 is the smallest size asked for.
    font.setPointSize(std::max(1, points));
    font.setWeight(weight >= 600 ? QFont::Bold : QFont::Normal);
    return font;
}

namespace {

// Values other than 1 and 2 fall back to left, and in VerticalFlag to top.
Qt::Alignment HorizontalFlag(int align) {
    return align == 1 ? Qt::AlignHCenter : align == 2 ? Qt::AlignRight : Qt::AlignLeft;
}

Qt::Alignment VerticalFlag(int align) {
    return align == 1 ? Qt::AlignVCenter : align == 2 ? Qt::AlignBottom : Qt::AlignTop;
}

// Empty pieces are kept: "a\r\nb\n" gives "a", "b" and "", and an empty text gives one empty
// piece.
QStringList SplitLines(const QString& text) {
    QString unified = text;
    unified.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return unified.split(QLatin1Char('\n'));
}

double LineHeight(const QFontMetricsF& metrics, const QRect& rect, int flags, const QString& text) {
    if (text.isEmpty()) return metrics.height();  // an empty line keeps its place
    // Only the width of rect matters here; a line too long for it wraps, and the height then
    // covers all its rows.
    return metrics.boundingRect(QRectF(rect), flags | Qt::TextWordWrap, text).height();
}

}  // namespace

// The default colours are read from the palette once, so a later palette change doesn't alter
// them.
CColorStatic::CColorStatic(QWidget* parent)
    : QWidget(parent),
      m_background(palette().color(QPalette::Button)),
      m_textColor(palette().color(QPalette::ButtonText)) {
    // Qt doesn't clear the area before painting, so whoever draws has to cover all of it:
    // DrawDefault by its fill, or a listener that replaces it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    InstallControlsAccessibility();
}

CColorStatic::~CColorStatic() = default;

void CColorStatic::SetWindowText(const QString& text) {
    // Styled lines take precedence when drawing, so leftovers would hide the new window text.
    m_lines.clear();
    m_text = text;
    TextChanged();
}

void CColorStatic::SetTextColor(uint32_t colorRef) {
    m_textColor = ColorFromColorRef(colorRef);
    update();
}

// The vertical value also places the block of styled lines, but each of those has its own
// horizontal alignment.
void CColorStatic::SetTextAlign(int horizontal, int vertical) {
    m_horizontalAlign = horizontal;
    m_verticalAlign = vertical;
    update();
}

void CColorStatic::SetLineSpacing(int spacing) {
    m_lineSpacing = spacing;
    update();
}

// The listener is not owned: it must outlive the control or be replaced by null before it goes.
// The context is handed back to it unchanged.
void CColorStatic::SetDrawListener(IColorStaticDrawListener* listener, uint64_t context) {
    m_listener = listener;
    m_context = context;
}

void CColorStatic::SetBkColor(uint32_t colorRef) {
    m_background = ColorFromColorRef(colorRef);
    update();
}

void CColorStatic::SetFontSize(int points, int weight) {
    setFont(ControlsFont(points, weight));
    update();
}

// All pieces of one call share the same style, and the window text is kept although it is no
// longer drawn. An empty text still adds one blank line.
void CColorStatic::AddText(const QString& text, int points, uint32_t colorRef, int weight, int horizontalAlign) {
    for (const QString& piece : SplitLines(text))
        m_lines.push_back(
            TextLine{piece, QString::fromUtf8(kControlsFontFace), points, weight, colorRef, horizontalAlign, 0});
    TextChanged();
}

void CColorStatic::ClearText() {
    // With the styled lines gone, the window text is drawn and read out again.
    m_lines.clear();
    TextChanged();
}

void CColorStatic::SetPicture(const GdipBitmap* picture) {
    m_picture = CopyOfBitmap(picture);
    update();
}

void CColorStatic::SetPictureStyle(const GdipBitmap* picture, int points) {
    SetFontSize(points, 400);
    SetTextAlign(0, 1);
    SetLineSpacing(0);
    SetTextColor(0xFFFFFF);
    SetPicture(picture);
    // The high byte is dropped, which leaves red 42, green 50 and blue 60.
    SetBkColor(0xff3c322a);
    update();
}

QString CColorStatic::AccessibleText() const {
    if (m_lines.empty()) return SplitLines(m_text).join(QLatin1Char(' ')).simplified();
    QStringList texts;
    for (const TextLine& line : m_lines)
        if (!line.text.trimmed().isEmpty()) texts << line.text.trimmed();
    return texts.join(QLatin1Char(' '));
}

// For changes of wording only: besides the repaint, it tells assistive technology that the name it
// reads out has changed.
void CColorStatic::TextChanged() {
    update();
    QAccessibleEvent event(this, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&event);
}

void CColorStatic::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QRect area = rect();
    // Without a listener, or when it returns 0, the default drawing runs. OnAfterDraw follows in
    // either case and gets the same painter, with whatever pen and font were set last.
    if (!m_listener || !m_listener->OnBeforeDraw(&painter, area, m_context)) DrawDefault(painter, area);
    if (m_listener) m_listener->OnAfterDraw(&painter, area, m_context);
}

void CColorStatic::DrawDefault(QPainter& painter, const QRect& rect) {
    // The fill comes first so that it shows through transparent parts of the picture.
    painter.fillRect(rect, m_background);
    if (m_picture) {
        GdipGraphics graphics(&painter);
        const GdipRect target{rect.x(), rect.y(), rect.width(), rect.height()};
        Gdiplus_DrawBitmap(&graphics, &target, m_picture.get(), nullptr, -1);
    }
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    if (!m_lines.empty()) {
        DrawStyledLines(painter, rect);
    } else if (m_lineSpacing == -1) {
        painter.setFont(font());
        painter.setPen(m_textColor);
        painter.drawText(rect, HorizontalFlag(m_horizontalAlign) | VerticalFlag(m_verticalAlign) | Qt::TextWordWrap,
                         m_text);
    } else {
        DrawWindowTextLines(painter, rect);
    }
}

void CColorStatic::DrawStyledLines(QPainter& painter, const QRect& rect) {
    // Two passes are needed: the vertical position of the first line depends on the heights of all
    // of them. Fonts are kept so that drawing uses the ones measured.
    std::vector<QFont> fonts;
    std::vector<double> heights;
    for (const TextLine& line : m_lines) {
        QFont font(line.face);
        font.setPointSize(std::max(1, line.points));
        // Bold starts at 700 here but at 600 in ControlsFont, so a weight of 600 is bold for the
        // window text and normal for a styled line.
        font.setWeight(line.weight >= 700 ? QFont::Bold : QFont::Normal);
        const int flags = HorizontalFlag(line.horizontalAlign) | Qt::AlignVCenter;
        heights.push_back(LineHeight(QFontMetricsF(font, painter.device()), rect, flags, line.text));
        fonts.push_back(font);
    }
    const std::vector<double> tops = StyledLineTops(heights, rect.top(), rect.height(), m_verticalAlign);
    for (size_t i = 0; i < m_lines.size(); ++i) {
        // Nothing to draw, but the line's height has already pushed the later ones down.
        if (m_lines[i].text.isEmpty()) continue;
        painter.setFont(fonts[i]);
        painter.setPen(ColorFromColorRef(m_lines[i].colorRef));
        painter.drawText(QRectF(rect.left(), tops[i], rect.width(), heights[i]),
                         HorizontalFlag(m_lines[i].horizontalAlign) | Qt::AlignVCenter | Qt::TextWordWrap,
                         m_lines[i].text);
    }
}

void CColorStatic::DrawWindowTextLines(QPainter& painter, const QRect& rect) {
    const QStringList pieces = SplitLines(m_text);
    // Metrics for the painter's own device keep the measured heights in step with its resolution.
    const QFontMetricsF metrics(font(), painter.device());
    const int flags = HorizontalFlag(m_horizontalAlign) | Qt::AlignTop;
    std::vector<double> heights;
    for (const QString& piece : pieces) heights.push_back(LineHeight(metrics, rect, flags, piece));
    // Unlike the styled lines, the line spacing counts here, and one font, colour and alignment
    // apply to all pieces.
    const std::vector<double> tops =
        WindowTextLineTops(heights, rect.top(), rect.height(), m_verticalAlign, m_lineSpacing);
    painter.setFont(font());
    painter.setPen(m_textColor);
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (pieces[i].isEmpty()) continue;
        painter.drawText(QRectF(rect.left(), tops[i], rect.width(), heights[i]), flags | Qt::TextWordWrap, pieces[i]);
    }
}
