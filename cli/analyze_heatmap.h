#pragma once
// `quenta-cli analyze --png`: the capture page's heat map of a capture file, drawn without a display
// by the heat-map module, which is loaded only for it (the program itself links no Qt Gui).
#include <string>

#include "NoiseScan.h"

// The first sliceLength frames of capture as a heat map of motion dB in a PNG at imagePath. 0, or the
// exit code after one line (a missing or unloadable module is named with the loader's reason).
int WriteAnalyzeHeatMap(const std::string& capture, const std::string& imagePath, const NoiseScanThresholds& thresholds,
                        int sliceLength, double framesPerSecond);
