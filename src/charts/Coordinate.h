#pragma once
// One chart axis: value range, tick labels and the rectangles they are drawn in. The label
// arithmetic needs QtCore only; drawing (CoordinateDraw.cpp) takes a QPainter from the chart.
#include "ChartTypes.h"

#include <cstdint>
#include <string>
#include <vector>

class QPainter;

// Font family of axis and label texts, with fallbacks for systems that lack it.
extern const char* const kChartFontFamily;

class CCoordinate {
public:
    // Text placement inside a label rectangle, independent of any toolkit.
    enum AlignFlag : int {
        AlignLeft = 0x1, AlignRight = 0x2, AlignHCenter = 0x4,
        AlignTop = 0x10, AlignBottom = 0x20, AlignVCenter = 0x40,
    };
    struct CustomLabel {
        int tick;
        std::string text;
    };

    CCoordinate() = default;
    virtual ~CCoordinate() = default;

    // Point size of the label font, its COLORREF colour and the decimals of the numbers.
    // Prefix and Suffix are emptied.
    void SetFont(int pointSize, uint32_t color, int decimals);
    // Text replacing the number of tick (counted from the left end of an X axis, the top end of a
    // Y axis). A second label for the same tick does not replace the first.
    void AddLabel(int tick, const std::string& text);
    void ClearLabels();
    const std::vector<CustomLabel>& GetLabels() const { return m_labels; }

    // Decimals the numbers are printed with: Decimals (negative counts as 0), or more where the
    // ticks fall between round values (0 .. 11.2 in five ticks prints 0.0, 2.8, 5.6, 8.4, 11.2),
    // up to three.
    int ShownDecimals() const;
    // Value of tick i (0 <= i < TickCount), rounded to ShownDecimals. Tick 0 of a vertical axis
    // is its top end and shows Max.
    double TickValue(int i) const;
    // The custom label of tick i, else the value printed as Prefix + "%.{ShownDecimals}f" + Suffix.
    std::string TickText(int i) const;
    // Rectangle of tick i inside Rect: the first and last labels sit flush with the ends, the
    // others are centred on evenly spaced tick positions; across the axis it spans Rect.
    WaveRect LabelRect(int i) const;
    // Alignment flags of tick i: start, centre or end along the axis; Align across it.
    int LabelAlignment(int i) const;

    // Paints every label into Rect, one line each, ending in an ellipsis when it does not fit,
    // kept a few pixels off the band's ends and off the plot. The caller has set a transparent
    // background; the font and TextColor are applied here. Returns the boxes the texts cover.
    std::vector<WaveRect> Draw(QPainter& painter) const;

    int Vertical = 0;       // 0: labels left to right (X axis); 1: top to bottom (Y axis)
    int Align = 0;          // across the axis: 0 near edge (top / left), 1 centre, 2 far edge
    int TickCount = 5;
    double Min = -32768.0;  // first label (left end; bottom end of a vertical axis)
    double Max = 32768.0;   // last label (right end; top end of a vertical axis)
    WaveRect Rect;          // band rectangle, set by the chart's layout
    int FontPointSize = 8;
    uint32_t TextColor = 0x000000;  // COLORREF 0x00BBGGRR
    int Decimals = -1;
    std::string Prefix;
    std::string Suffix;

private:
    std::vector<CustomLabel> m_labels;
};
