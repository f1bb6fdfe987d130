#pragma once
// A static text drawn by itself: background colour, optional stretched picture, and text as one
// block, as the window text's lines (spread evenly or with a fixed gap), or as separately styled
// lines. A draw listener may replace the drawing and is told after it.
#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <memory>
#include <vector>

struct GdipBitmap;
class QPainter;

// Colour values 0x00BBGGRR (red in the low byte); the high byte is ignored.
QColor ColorFromColorRef(uint32_t colorRef);

class IColorStaticDrawListener {
public:
    virtual ~IColorStaticDrawListener() = default;
    // Nonzero when the listener has drawn the control itself (the default drawing is skipped).
    virtual int OnBeforeDraw(QPainter* painter, const QRect& rect, uint64_t context) = 0;
    virtual void OnAfterDraw(QPainter* painter, const QRect& rect, uint64_t context) = 0;
};

struct TextLine {
    QString text;
    QString face;
    int points = 0;
    int weight = 400;  // bold at 700 and above
    uint32_t colorRef = 0;
    int horizontalAlign = 0;  // 0 near, 1 centre, 2 far
    int flags = 0;
};

class CColorStatic : public QWidget {
    Q_OBJECT
public:
    explicit CColorStatic(QWidget* parent = nullptr);
    ~CColorStatic() override;

    // The window text; setting it discards the styled lines.
    void SetWindowText(const QString& text);
    QString WindowText() const { return m_text; }

    // Every setter repaints the control, so no caller can leave a stale look behind.
    void SetTextColor(uint32_t colorRef);
    void SetTextAlign(int horizontal, int vertical);
    void SetLineSpacing(int spacing);
    void SetDrawListener(IColorStaticDrawListener* listener, uint64_t context);
    void SetBkColor(uint32_t colorRef);
    void SetFontSize(int points, int weight);
    // Cuts text at each "\n" and appends one styled line per piece.
    void AddText(const QString& text, int points, uint32_t colorRef, int weight, int horizontalAlign);
    void ClearText();
    // Picture look: font of the given size, near/centred text, spread lines, white text on 0x3C322A.
    void SetPictureStyle(const GdipBitmap* picture, int points);
    void SetPicture(const GdipBitmap* picture);

    const std::vector<TextLine>& TextLines() const { return m_lines; }
    // What a screen reader reads: the styled lines, or else the window text, joined by spaces.
    QString AccessibleText() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void DrawDefault(QPainter& painter, const QRect& rect);
    void DrawStyledLines(QPainter& painter, const QRect& rect);
    void DrawWindowTextLines(QPainter& painter, const QRect& rect);
    void TextChanged();

    IColorStaticDrawListener* m_listener = nullptr;
    uint64_t m_context = 0;
    std::unique_ptr<GdipBitmap> m_picture;
    QColor m_background;
    QColor m_textColor;
    int m_horizontalAlign = 1;
    int m_verticalAlign = 1;
    int m_lineSpacing = -1;
    QString m_text;
    std::vector<TextLine> m_lines;
};

// Face of every text the controls draw; fontconfig falls back where it is missing.
extern const char* const kControlsFontFace;
// A font of the controls' face at the given size in points and weight (bold from 600 up).
QFont ControlsFont(int points, int weight = 400);
