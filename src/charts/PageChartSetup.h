#pragma once
// Set-up steps the realtime and capture pages' charts share; scale is the page's size factor and
// point sizes and band sizes are multiplied by it.
#include <cstdint>
#include <optional>
#include <string>

#include "PageChartStyle.h"
#include "WaveWnd.h"

// The string-table entry id used as a printf format.
std::string FormatById(int id, ...);

// Listeners with their context, and the page's background colour.
void AttachChartListeners(CWaveWnd* chart, IWaveWndDrawListener* draw, IWaveWndTooltipListener* tooltip,
                          uint64_t context);
// Wave 0 the energy; wave 1 a threshold line in thresholdColor where there is one.
void SetEnergyWaves(CWaveWnd* chart, int lineWidth, std::optional<uint32_t> thresholdColor);
// Title (centred at the top), unit (top left) and, when not empty, time label (bottom right).
void SetChartHeadings(CWaveWnd* chart, double scale, const std::string& title, int titlePoints,
                      const std::string& unit, int unitPoints, const std::string& time = {});
// The value-axis band at the left and the time/gate band at the bottom.
void ShowLeftBand(CWaveWnd* chart, double scale);
void ShowBottomBand(CWaveWnd* chart, double scale);
// Y axes fixed at 0 .. kRangeAxisMax whatever the plotted range, and a double click back to it.
void FixRangeAxes(CWaveWnd* chart);
// The energy and threshold legends at the right, offset below the plot's top and step apart.
void PlaceGateLegends(CWaveWnd* chart, double scale, int offset, int step, int energyLegendId, int thresholdLegendId,
                      uint32_t thresholdLegendColor);
