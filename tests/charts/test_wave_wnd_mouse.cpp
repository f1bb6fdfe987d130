/*
 * Sends synthetic wheel, button and move events to a chart and checks the value range, axes and
 * tooltip that result. QApplication::sendEvent delivers an event before it returns, so an
 * expectation can follow its event directly. Zooming and dragging need their flags, WheelZoomY and
 * DragY, set first; tooltip text comes from a listener that the chart calls. Positions are widget
 * pixels: the plot starts at x = 40, right of the axis band, and is 100 rows high.
 */
#include "wave_wnd_fixture.h"

#include <QSignalSpy>
#include <QToolTip>
#include <QWheelEvent>

namespace {

class ChartsWaveWndMouse : public ChartsWaveWnd {
protected:
    void SetUp() override
    {
        // GoogleTest calls only the overriding SetUp(), so the shared setup has to be called here.
        ChartsWaveWnd::SetUp();
        chart.SetValueRange(-10, 10);
        chart.SetSampleCount(160);
    }

    void Wheel(QPoint at, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWheelEvent event(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&chart, &event);
    }

    void Mouse(QEvent::Type type, QPoint at, Qt::MouseButton button = Qt::LeftButton)
    {
        // Qt leaves the released button out of the held set, and a move names no button of its
        // own. Moves sent here report the left button as held even without a press, so the chart
        // has to follow a drag by its press and release events.
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, at, chart.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&chart, &event);
    }

    std::pair<double, double> Range() const { return {chart.GetDisplayMin(), chart.GetDisplayMax()}; }

    // Halfway down the plot, where a range of -10 to 10 has the value 0, so zooming about this
    // point keeps the range symmetrical.
    const QPoint middle{120, 50};
};

using R = std::pair<double, double>;

TEST_F(ChartsWaveWndMouse, WheelZoomsAboutTheCursorUnlessCtrlAlone)
{
    // A notch of 120 multiplies the span by 0.8 and a notch back divides by it: 20 becomes 16 or
    // 25.
    chart.WheelZoomY = 1;
    Wheel(middle, 120);
    EXPECT_EQ(Range(), R(-8, 8));
    chart.SetValueRange(-10, 10);
    Wheel(middle, -120);
    EXPECT_EQ(Range(), R(-12.5, 12.5));
    EXPECT_EQ(chart.LeftAxis.Max, 12.5);

    chart.SetValueRange(-10, 10);
    Wheel(middle, 120, Qt::ControlModifier);  // belongs to the page
    EXPECT_EQ(Range(), R(-10, 10));
    Wheel(middle, 120, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Range(), R(-8, 8));
    chart.SetValueRange(-10, 10);
    Wheel({10, 50}, 120);  // over the axis band, not the plot
    EXPECT_EQ(Range(), R(-10, 10));
}

TEST_F(ChartsWaveWndMouse, WithoutInteractionFlagsMouseChangesNothing)
{
    QSignalSpy doubleClicks(&chart, &CWaveWnd::doubleClicked);
    Wheel(middle, 120);
    Mouse(QEvent::MouseButtonPress, middle);
    Mouse(QEvent::MouseMove, middle + QPoint(0, 30));
    Mouse(QEvent::MouseButtonRelease, middle + QPoint(0, 30));
    chart.SetValueRange(-10, 10);
    Mouse(QEvent::MouseButtonDblClick, middle);
    EXPECT_EQ(Range(), R(-10, 10));
    EXPECT_EQ(doubleClicks.count(), 1);  // the page still hears the double click
}

TEST_F(ChartsWaveWndMouse, DragNeedsElevenPixelsFirstThenShiftsEveryTwo)
{
    chart.DragY = 1;
    Mouse(QEvent::MouseButtonPress, middle);
    Mouse(QEvent::MouseMove, middle + QPoint(0, 5));
    EXPECT_EQ(Range(), R(-10, 10));
    // The shift counts from the press, without subtracting the threshold: 11 rows x 0.2 = 2.2
    // turns -10 into -7.8, and 13 rows give 2.6.
    Mouse(QEvent::MouseMove, middle + QPoint(0, 11));  // 0.2 per row
    EXPECT_DOUBLE_EQ(chart.GetDisplayMin(), -7.8);
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 12.2);
    Mouse(QEvent::MouseMove, middle + QPoint(0, 13));
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 12.6);
    EXPECT_DOUBLE_EQ(chart.LeftAxis.Max, 12.6);
    Mouse(QEvent::MouseMove, middle + QPoint(0, 14));  // one pixel: too small
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 12.6);
    Mouse(QEvent::MouseButtonRelease, middle + QPoint(0, 14));
    Mouse(QEvent::MouseMove, middle + QPoint(0, 40));  // released: no drag
    EXPECT_DOUBLE_EQ(chart.GetDisplayMax(), 12.6);
}

TEST_F(ChartsWaveWndMouse, DoubleClickRestoresConfiguredRangeAndAxes)
{
    chart.WheelZoomY = 1;
    chart.SetXRange(0, 30);
    Wheel(middle, 120);
    Wheel(middle, 120);
    // Changed by hand, so the double click has to bring back the 30 given to SetXRange().
    chart.BottomAxis.Max = 99;
    Mouse(QEvent::MouseButtonDblClick, middle);
    EXPECT_EQ(Range(), R(-10, 10));
    EXPECT_EQ(chart.LeftAxis.Min, -10);
    EXPECT_EQ(chart.BottomAxis.Max, 30);

    // Without the Y axes following, the axes return to the reset range, the plot to the
    // configured one.
    chart.YAxisFollowsValueRange = 0;
    // With following off, SetValueRange() leaves the axes alone, so the 11.2 expected on LeftAxis
    // has to come from these reset values.
    chart.ResetValueMin = 0;
    chart.ResetValueMax = 11.2;
    chart.SetValueRange(0, 11.2);
    Wheel(middle, 120);
    Mouse(QEvent::MouseButtonDblClick, middle);
    EXPECT_EQ(Range(), R(0, 11.2));
    EXPECT_EQ(chart.LeftAxis.Max, 11.2);
}

struct RecordingTooltip : IWaveWndTooltipListener {
    int calls = 0;
    int wave = -1, sample = -1;
    double value = 0;
    QPoint mouse;
    // Puts the wave index and the context into the text, so comparing the chart's tooltip shows
    // that both arrived and that the returned string is used. The call count reveals whether the
    // text was rebuilt.
    std::string GetTooltipText(int waveIndex, int sampleIndex, int, double v, double, double, QPoint m,
                               const WaveRect*, uint64_t context) override
    {
        ++calls;
        wave = waveIndex;
        sample = sampleIndex;
        value = v;
        mouse = m;
        return "wave " + std::to_string(waveIndex) + " ctx " + std::to_string(context);
    }
};

TEST_F(ChartsWaveWndMouse, TooltipPicksNearestWaveAndTiesGoToLowerIndex)
{
    RecordingTooltip listener;
    chart.TooltipListener = &listener;
    chart.TooltipListenerContext = 2;
    chart.SetWaveCount(3);
    chart.SetSampleCount(160);
    Feed(0, std::vector<double>(160, 5.0));
    Feed(1, std::vector<double>(160, 5.0));   // same curve as wave 0
    Feed(2, std::vector<double>(160, -5.0));  // row 75

    // The value 5 lies on row 25 and -5 on row 75. Row 30 is 5 rows from waves 0 and 1 but 45 from
    // wave 2, so the tie decides.
    Mouse(QEvent::MouseMove, {120, 30});
    EXPECT_EQ(listener.wave, 0);
    EXPECT_EQ(listener.value, 5.0);
    EXPECT_EQ(listener.sample, 80);
    EXPECT_EQ(listener.mouse, QPoint(80, 30));
    EXPECT_EQ(chart.GetTooltipText(), QStringLiteral("wave 0 ctx 2"));

    Mouse(QEvent::MouseMove, {120, 70});
    EXPECT_EQ(listener.wave, 2);
    const int calls = listener.calls;
    Mouse(QEvent::MouseMove, {120, 70});  // same pixel: text not rebuilt
    EXPECT_EQ(listener.calls, calls);

    Mouse(QEvent::MouseMove, {10, 70});  // over the axis band
    EXPECT_TRUE(chart.GetTooltipText().isEmpty());
}

TEST_F(ChartsWaveWndMouse, TooltipColumnCountsFromRightWhenMirrored)
{
    RecordingTooltip listener;
    chart.TooltipListener = &listener;
    chart.MirrorX = 1;
    std::vector<double> samples(160);
    for (int i = 0; i < 160; ++i) samples[i] = i / 16.0;
    Feed(0, samples);
    Mouse(QEvent::MouseMove, {kRight - 10, 50});
    // Mirrored, the oldest sample is at the right edge, so 10 pixels in from there is about sample
    // 10.
    EXPECT_EQ(listener.mouse.x(), 10);
    EXPECT_NEAR(listener.sample, 10, 1);
}

}  // namespace
