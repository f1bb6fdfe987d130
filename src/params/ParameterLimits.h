#pragma once
// The values each stored parameter field may take: one table for the parameter page's edits and for
// the command line, which refuses what the page would correct.
#include <cstdint>
#include <string>

#include "ParameterFields.h"

constexpr double kDetectRangeMaxLimit = 12.0;  // metres
// The largest threshold whose raw energy (4285485204) still fits the sensor's 32-bit field.
constexpr double kThresholdDbLimit = 96.32;
constexpr uint32_t kDisappearDelayMinimum = 5;       // seconds; the page raises a shorter delay to this
constexpr uint32_t kDisappearDelayRecommended = 20;  // seconds; shorter weakens the static detection
// Limits are compared with this tolerance, so a limit typed exactly is always inside.
constexpr double kParameterLimitTolerance = 1e-16;

struct ParameterLimits {
    double lower = 0;
    double upper = 0;
    bool lowerExcluded = false;  // the gate size must be above 0, not 0 itself
    const char* unit = "";
};

ParameterLimits LimitsOfParameterField(const ParameterField& field);

// The rule a refusal names, e.g. "DetectRangeMax takes a number of metres from 0 to 12.0".
std::string ParameterFieldRule(const ParameterField& field);

// Parses text strictly as a value of field: the whole text must be a decimal number of the field's
// kind (no blank, sign on the whole-number field, trailing text, comma, hexadecimal, infinity or
// NaN) within its limits; the absence delay below its minimum is refused, not corrected.
// On success the field in params holds the value; otherwise params is untouched and error is one
// line naming the field, the text and the rule.
bool ParseParameterFieldStrict(ParameterSet& params, const ParameterField& field, const std::string& text,
                               std::string& error);
