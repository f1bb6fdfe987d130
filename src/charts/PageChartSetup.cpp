/*
 * Applies the shared look and layout to a chart through its public fields and setters, keeping no
 * state of its own. Label slots are fixed: 0 to 2 for the headings, 3 and 4 for the gate legends.
 * PlaceGateLegends reads the plot rectangle when called, so the bands have to be shown first;
 * ShowLeftBand and ShowBottomBand each end with a layout update for that rectangle to follow.
 */
#include "PageChartSetup.h"

#include <QString>

#include <cstdarg>

#include "StringTable.h"

namespace {

// Truncates rather than rounds: 8 points at scale 1.3 give 10.
int Scaled(double size, double scale) { return int(size * scale); }

}  // namespace

// The arguments must match the conversions in the string-table entry, which the compiler cannot
// check; %s arguments are read as UTF-8.
std::string FormatById(int id, ...) {
    va_list args;
    va_start(args, id);
    const QString text = QString::vasprintf(LoadStringUtf8(id).c_str(), args);
    va_end(args);
    return text.toStdString();
}

void AttachChartListeners(CWaveWnd* chart, IWaveWndDrawListener* draw, IWaveWndTooltipListener* tooltip,
                          uint64_t context) {
    chart->DrawListener = draw;
    chart->DrawListenerContext = context;
    chart->TooltipListener = tooltip;
    chart->TooltipListenerContext = context;
    chart->BackColor = page_chart::kBackColor;
}

void SetEnergyWaves(CWaveWnd* chart, int lineWidth, std::optional<uint32_t> thresholdColor) {
    // The count comes before the styles so that wave 1 is there when it is styled.
    chart->SetWaveCount(thresholdColor ? 2 : 1);
    chart->SetWaveStyle(0, page_chart::kEnergyWaveColor, lineWidth);
    if (thresholdColor)
        chart->SetWaveStyle(1, *thresholdColor, lineWidth);
}

void SetChartHeadings(CWaveWnd* chart, double scale, const std::string& title, int titlePoints,
                      const std::string& unit, int unitPoints, const std::string& time) {
    using page_chart::kLabelColor;
    chart->SetLabel(0, title, Scaled(titlePoints, scale), kLabelColor, CWaveWnd::AlignCenter, CWaveWnd::AlignNear,
                    nullptr);
    chart->SetLabel(1, unit, Scaled(unitPoints, scale), kLabelColor, CWaveWnd::AlignNear, CWaveWnd::AlignNear,
                    nullptr);
    // An empty time leaves label 2 as it was instead of clearing it.
    if (!time.empty())
        chart->SetLabel(2, time, Scaled(8, scale), kLabelColor, CWaveWnd::AlignFar, CWaveWnd::AlignFar, nullptr);
}

void ShowLeftBand(CWaveWnd* chart, double scale) {
    chart->LeftBandVisible = 1;
    // The width is given along with the visibility because ComputeBandLayout zeroes the size of a
    // hidden band.
    chart->LeftBandWidth = Scaled(50, scale);
    chart->LeftBandMargins = QMargins();
    chart->UpdateLayout();
}

void ShowBottomBand(CWaveWnd* chart, double scale) {
    chart->BottomBandVisible = 1;
    chart->BottomBandHeight = Scaled(24, scale);
    chart->BottomBandMargins = QMargins();
    chart->UpdateLayout();
}

void FixRangeAxes(CWaveWnd* chart) {
    chart->YAxisFollowsValueRange = 0;
    chart->ResetValueMin = 0;
    chart->ResetValueMax = page_chart::kRangeAxisMax;
    // Both axes get the same ends, so either side reads alike.
    for (CCoordinate* axis : {&chart->LeftAxis, &chart->RightAxis}) {
        axis->Min = 0;
        axis->Max = page_chart::kRangeAxisMax;
    }
}

void PlaceGateLegends(CWaveWnd* chart, double scale, int offset, int step, int energyLegendId, int thresholdLegendId,
                      uint32_t thresholdLegendColor) {
    // A local copy, so moving its top does not move the plot. The two shifts add up: offset 10 and
    // step 16 at scale 1.5 put the legends 15 and 39 pixels below the plot's top.
    WaveRect legend = chart->GetPlotRect();
    legend.top += Scaled(offset, scale);
    chart->SetLabel(3, LoadStringUtf8(energyLegendId), Scaled(8, scale), page_chart::kEnergyLegendColor,
                    CWaveWnd::AlignFar, CWaveWnd::AlignNear, &legend);
    legend.top += Scaled(step, scale);
    chart->SetLabel(4, LoadStringUtf8(thresholdLegendId), Scaled(8, scale), thresholdLegendColor, CWaveWnd::AlignFar,
                    CWaveWnd::AlignNear, &legend);
}
