#pragma once
// What the user reads about a generation run: the progress line and the outcome lines with their
// colours and sizes, in the interface language.
#include <cstdint>
#include <string>
#include <vector>

#include "ThresholdGeneration.h"

struct OutcomeLine {
    std::string text;  // UTF-8, as the string table has it (may end in "\r\n")
    int points = 16;
    uint32_t colorRef = 0;  // 0x00BBGGRR
    int weight = 400;
};

enum : uint32_t {
    kOutcomeGreen = 0x008000,      // RGB(0, 128, 0)
    kOutcomeBlue = 0xFF0000,       // RGB(0, 0, 255)
    kOutcomeRed = 0x0000FF,        // RGB(255, 0, 0)
    kOutcomeFailedRed = 0x241CED,  // RGB(237, 28, 36)
};

std::string GenerationProgressText(int percent);
std::vector<OutcomeLine> GenerationOutcomeLines(const GenerationOutcome& outcome, double rangeResolution);
