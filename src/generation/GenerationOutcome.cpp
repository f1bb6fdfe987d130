/*
 * Turns the result of a generation run into styled text lines, and a percentage into the progress
 * line, with texts from the string table.
 */
#include "GenerationOutcome.h"

#include "GenerationCommands.h"
#include "Korvel_Common.h"
#include "StringTable.h"

namespace {
enum TextId {
    kTextGenerated = 10350,
    kTextInterferenceAt = 10351,
    kTextGenerateFailed = 10352,
    kTextPowerInterference = 10353,
    kTextProgress = 10355,
};
}  // namespace

std::string GenerationProgressText(int percent) {
    return StringFormat(LoadStringUtf8(kTextProgress).c_str(), percent);
}

std::vector<OutcomeLine> GenerationOutcomeLines(const GenerationOutcome& outcome, double rangeResolution) {
    if (outcome.success) {
        std::vector<OutcomeLine> lines{
            {LoadStringUtf8(kTextGenerated), outcome.mask == 0 ? 16 : 12, kOutcomeGreen, 700}};
        // Interference does not make the run a failure: the heading shrinks to 12 points and a
        // second line lists the distances.
        if (outcome.mask != 0) {
            const std::string distances = InterferenceDistanceList(outcome.mask, rangeResolution);
            lines.push_back(
                {StringFormat(LoadStringUtf8(kTextInterferenceAt).c_str(), distances.c_str()), 12, kOutcomeBlue, 400});
        }
        return lines;
    }
    // A non-zero status means the result query was sent and failed. Status 0 without success, as
    // after a refused start or a stall, falls through to the general failure text.
    if (outcome.status != 0)
        return {{LoadStringUtf8(kTextPowerInterference), 16, kOutcomeRed, 700}};
    return {{LoadStringUtf8(kTextGenerateFailed), 16, kOutcomeFailedRed, 700}};
}
