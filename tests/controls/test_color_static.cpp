/*
 * Checks the colour label by rendering it to an image and reading pixels, and by asking its
 * accessible interface for its name. Its content is either styled lines or one window text, and
 * setting the latter drops the former. Drawing goes through an optional listener that can take
 * over the painting. The last test makes sure that each setter in its table leads to a repaint by
 * itself.
 */
#include <QAccessible>
#include <QPainter>
#include <functional>

#include "CColorStatic.h"
#include "Gdiplus_Imaging.h"
#include "widget_fixture.h"

namespace {

// A 60 by 40 label at the window's origin, so (30, 20) is its centre and row 20 its middle row.
class ColorStatic : public WidgetTest {
protected:
    void SetUp() override {
        ShowWindow();
        label = new CColorStatic(window.get());
        label->setGeometry(0, 0, 60, 40);
        label->show();
    }
    // Grabbing paints the widget afresh, so the image shows its current state and the draw
    // listener is called.
    QImage Shot() { return label->grab().toImage(); }
    CColorStatic* label = nullptr;
};

// Counts the calls and keeps the context. A nonzero result tells the label that the listener has
// drawn the content itself, so it fills the area only in that case.
struct PaintingListener : IColorStaticDrawListener {
    int result = 0;
    int before = 0, after = 0;
    uint64_t context = 0;
    int OnBeforeDraw(QPainter* painter, const QRect& rect, uint64_t ctx) override {
        ++before;
        context = ctx;
        if (result) painter->fillRect(rect, Qt::blue);
        return result;
    }
    void OnAfterDraw(QPainter*, const QRect&, uint64_t) override { ++after; }
};

TEST_F(ColorStatic, WindowTextReplacesTheStyledLines) {
    // The line break splits this into two styled lines; the accessible name joins them with a
    // space.
    label->AddText("Target Range: 1.20 m\nDetected abnormal power supply", 12, 0xFFFFFF, 400, 0);
    ASSERT_EQ(label->TextLines().size(), 2u);
    EXPECT_EQ(label->TextLines()[1].text, "Detected abnormal power supply");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(label);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->role(), QAccessible::StaticText);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Target Range: 1.20 m Detected abnormal power supply");

    label->SetWindowText("Ready");
    EXPECT_TRUE(label->TextLines().empty());
    EXPECT_EQ(accessible->text(QAccessible::Name), "Ready");
}

TEST_F(ColorStatic, PictureIsStretchedOverTheBackground) {
    label->SetBkColor(0x00FF00);  // green as 0x00BBGGRR
    QImage plain = Shot();
    EXPECT_EQ(plain.pixel(30, 20), qRgb(0, 255, 0));

    // Here the colour is 0xAARRGGBB, so this is opaque red, while the label's own colours keep red
    // in the low byte.
    std::unique_ptr<GdipBitmap> red(Gdiplus_CreateColorBmp(2, 2, 0xFFFF0000));
    label->SetPicture(red.get());
    red.reset();  // the static keeps its own copy
    const QImage shot = Shot();
    // Both far corners and the centre are red, so the 2 by 2 picture covers the full area.
    for (QPoint p : {QPoint(0, 0), QPoint(59, 39), QPoint(30, 20)}) EXPECT_EQ(shot.pixel(p), qRgb(255, 0, 0));
}

TEST_F(ColorStatic, ListenerThatDrawsLeavesItsDrawingAndIsStillToldAfter) {
    PaintingListener listener;
    label->SetBkColor(0x00FF00);
    label->SetWindowText("text");
    // The 42 is handed back to the listener with each call, as checked below.
    label->SetDrawListener(&listener, 42);
    listener.result = 1;
    QImage shot = Shot();
    EXPECT_EQ(shot.pixel(30, 20), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 0, 255));
    // At least one, not exactly one, since the widget may be painted more often than the test
    // asks.
    EXPECT_GE(listener.after, 1);
    EXPECT_EQ(listener.context, 42u);

    // With 0 the label draws for itself again, so its green background returns.
    listener.result = 0;
    shot = Shot();
    EXPECT_EQ(shot.pixel(1, 1), qRgb(0, 255, 0));
}

TEST_F(ColorStatic, PictureStyleDrawsWhiteLinesOnTheDarkBackground) {
    label->SetPictureStyle(nullptr, 10);
    label->AddText("\n", 10, 0xFFFFFF, 400, 0);  // two empty lines: only the background
    const QImage shot = Shot();
    EXPECT_EQ(shot.pixel(30, 20), qRgb(0x2A, 0x32, 0x3C));
    label->ClearText();
    // Wide bold letters make strokes thick enough to leave pure white pixels, not just blended
    // edges.
    label->AddText("WWWWWWWW", 20, 0xFFFFFF, 700, 1);
    const QImage text = Shot();
    int white = 0;
    // Counts exact white along the middle row, where a single centred line has to pass.
    for (int x = 0; x < text.width(); ++x) white += text.pixel(x, 20) == qRgb(255, 255, 255);
    EXPECT_GT(white, 0) << "the centred line crosses the middle row";
}

// Counts the paint events a widget receives.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        // Passes the event on, so the label still paints.
        return false;
    }
};

TEST_F(ColorStatic, EverySetterRepaintsTheShownControl) {
    PaintCounter counter;
    label->installEventFilter(&counter);
    std::unique_ptr<GdipBitmap> red(Gdiplus_CreateColorBmp(2, 2, 0xFFFF0000));
    // The order matters for clearing: the row before it adds the styled line that it removes.
    const struct {
        const char* name;
        std::function<void()> change;
    } setters[] = {
        {"window text", [&] { label->SetWindowText("Generate progress:  50%"); }},
        {"styled line", [&] { label->AddText("Successfully generated.", 16, 0x008000, 700, 1); }},
        {"clear lines", [&] { label->ClearText(); }},
        {"text colour", [&] { label->SetTextColor(0x0000FF); }},
        {"background", [&] { label->SetBkColor(0x00FF00); }},
        {"alignment", [&] { label->SetTextAlign(2, 2); }},
        {"line spacing", [&] { label->SetLineSpacing(4); }},
        {"picture", [&] { label->SetPicture(red.get()); }},
    };
    for (const auto& setter : setters) {
        // A repaint still pending from the previous setter would otherwise be credited to this
        // one.
        ASSERT_TRUE(WaitUntil([&] { return !label->testAttribute(Qt::WA_PendingUpdate); })) << setter.name;
        QCoreApplication::processEvents();
        const int before = counter.paints;
        setter.change();
        // The counter has to grow without any explicit repaint from the test, so a setter that
        // only stores its value fails here.
        EXPECT_TRUE(WaitUntil([&] { return counter.paints > before; })) << setter.name << " left the old look";
    }
}

}  // namespace
