/*
 * Holds the allowed range of each parameter field and parses text against it without correcting
 * anything. ParseParameterFieldStrict picks a whole-number or decimal parser by the kind of field,
 * compares the result with LimitsOfParameterField, and writes to the record only when both steps
 * succeed. A refusal tells malformed text from a number outside the range and adds the rule built
 * from the same limits, so message and check agree.
 */
#include "ParameterLimits.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>

namespace {

// The absence delay is the one field with an integer accessor, so that pointer identifies it.
bool IsDelay(const ParameterField& field) { return field.integer != nullptr; }
bool IsRangeResolution(const ParameterField& field) { return field.name == "RangeResolution"; }

std::string LimitText(double value) {
    char text[32];
    // 12.0 and 0 as the page shows them, 96.32 with its two decimals.
    std::snprintf(text, sizeof text, value == std::floor(value) && value != 0 ? "%.1f" : "%g", value);
    return text;
}

enum class Parse { Ok, NotANumber, OutOfRange };

// Parses into 64 bits so that 4294967296 is read in full and reported as out of range rather than
// wrapped to 0. A minus sign is not accepted for an unsigned type, so "-5" is not a number.
Parse ParseWhole(const std::string& text, uint64_t& out) {
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, out, 10);
    // On overflow from_chars still moves past all the digits. A number too long for 64 bits is
    // therefore out of range, while the same digits followed by a letter are not a number.
    if (ec == std::errc::result_out_of_range && stop == end)
        return Parse::OutOfRange;
    if (ec != std::errc() || stop != end)
        return Parse::NotANumber;
    return out > std::numeric_limits<uint32_t>::max() ? Parse::OutOfRange : Parse::Ok;
}

Parse ParseDecimal(const std::string& text, double& out) {
    // from_chars also reads "inf" and "nan"; only digits, a point and an exponent make a number here.
    if (text.find_first_not_of("0123456789.eE-") != std::string::npos)
        return Parse::NotANumber;
    const char* end = text.data() + text.size();
    const auto [stop, ec] = std::from_chars(text.data(), end, out, std::chars_format::general);
    // This also covers a value too small for a double, such as 1e-400.
    if (ec == std::errc::result_out_of_range && stop == end)
        return Parse::OutOfRange;
    if (ec != std::errc() || stop != end)
        return Parse::NotANumber;
    return std::isfinite(out) ? Parse::Ok : Parse::OutOfRange;
}

bool Inside(const ParameterLimits& limits, double value) {
    // An excluded lower limit gets no tolerance, so a RangeResolution of exactly 0 is refused,
    // while 0 is accepted for DetectRangeMax and the thresholds.
    if (limits.lowerExcluded ? value <= limits.lower : value < limits.lower - kParameterLimitTolerance)
        return false;
    return value <= limits.upper + kParameterLimitTolerance;
}

}  // namespace

ParameterLimits LimitsOfParameterField(const ParameterField& field) {
    if (IsDelay(field))
        return {double(kDisappearDelayMinimum), double(std::numeric_limits<uint32_t>::max()), false, "seconds"};
    if (IsRangeResolution(field))
        return {0, kDetectRangeMaxLimit, true, "metres"};
    // Thresholds are recognised by their gate number; the other fields carry -1. What falls
    // through to the last return is DetectRangeMax.
    if (field.gate >= 0)
        return {0, kThresholdDbLimit, false, "dB"};
    return {0, kDetectRangeMaxLimit, false, "metres"};
}

std::string ParameterFieldRule(const ParameterField& field) {
    const ParameterLimits limits = LimitsOfParameterField(field);
    if (IsDelay(field))
        return field.name + " takes whole seconds, and the absence delay must be at least " +
               std::to_string(kDisappearDelayMinimum) + " seconds (" + std::to_string(kDisappearDelayRecommended) +
               " or more recommended)";
    return field.name + " takes a number of " + limits.unit + (limits.lowerExcluded ? " above " : " from ") +
           LimitText(limits.lower) + " to " + LimitText(limits.upper);
}

bool ParseParameterFieldStrict(ParameterSet& params, const ParameterField& field, const std::string& text,
                               std::string& error) {
    const ParameterLimits limits = LimitsOfParameterField(field);
    Parse parse = Parse::NotANumber;
    double real = 0;
    uint64_t whole = 0;
    if (IsDelay(field)) {
        parse = ParseWhole(text, whole);
        real = double(whole);
    } else {
        parse = ParseDecimal(text, real);
    }
    // The limits are checked only for text that parsed. A delay of "4" parses, falls below the
    // minimum of 5 and becomes out of range. The delay is at most 32 bits wide here, so its double
    // copy is exact.
    if (parse == Parse::Ok && !Inside(limits, real))
        parse = Parse::OutOfRange;
    if (parse != Parse::Ok) {
        error = "bad value " + field.name + "=" + text + ": " +
                (parse == Parse::NotANumber ? "not a number; " : "out of range; ") + ParameterFieldRule(field);
        return false;
    }
    // Reached only after every check has passed, which is what leaves params untouched on a
    // refusal.
    if (IsDelay(field))
        *field.integer(params) = uint32_t(whole);
    else
        *field.real(params) = real;
    return true;
}
