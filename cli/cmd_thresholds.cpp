#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GenerationCommands.h"
#include "GenerationOutcome.h"
#include "ParameterSet.h"
#include "ThresholdGeneration.h"
#include "cli_support.h"

namespace {

// A coefficient option within the range the dialog's edits allow; false with a message.
bool CoefficientOption(const CliArgs& args, const char* name, double& value) {
    const std::optional<std::string> text = CliOption(args, name);
    if (!text)
        return true;
    char* end = nullptr;
    const double parsed = std::strtod(text->c_str(), &end);
    if (text->empty() || *end != '\0' || !std::isfinite(parsed) || parsed < kCoefficientMin ||
        parsed > kCoefficientMax) {
        CliFail(kExitUsage, "%s wants a number from %.1f to %.1f, not '%s'", name, kCoefficientMin, kCoefficientMax,
                text->c_str());
        return false;
    }
    value = parsed;
    return true;
}

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

int RunThresholdsGenerate(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--motion", "--motionless"});
    if (pos.size() != 1)
        return CliFail(kExitUsage, "usage: quenta-cli thresholds generate PORT [--motion 2.0] [--motionless 2.0]");
    double motion = kDefaultCoefficient, motionless = kDefaultCoefficient;
    if (!CoefficientOption(args, "--motion", motion) || !CoefficientOption(args, "--motionless", motionless))
        return kExitUsage;

    CliSensor sensor;
    if (const int rc = sensor.Open(pos[0], CliBaud(args), false); rc != kExitOk)
        return rc;
    // The distances of interference need the gate size the sensor reports.
    ParameterSet params;
    {
        CommandModeBracket commandMode(sensor.Handle());
        ReadSetting_RadarOperatorConfig(sensor.Handle(), params);
    }
    std::printf("Generating thresholds with coefficients %.2f and %.2f\n", motion, motionless);
    std::fflush(stdout);
    const GenerationOutcome outcome = RunThresholdGeneration(sensor.Handle(), motion, motionless, [](int percent) {
        std::printf("%s\n", GenerationProgressText(percent).c_str());
        std::fflush(stdout);
    });
    for (const OutcomeLine& line : GenerationOutcomeLines(outcome, params.RangeResolution))
        std::printf("%s\n", WithoutLineEnd(line.text).c_str());
    const bool closed = sensor.Close();
    if (!outcome.success)
        return CliFail(kExitRefused, "threshold generation failed (result status 0x%04x)", outcome.status);
    return closed ? kExitOk : CliFail(kExitRefused, "the sensor refused to return to function mode");
}

}  // namespace

QUENTA_CLI_COMMAND("thresholds generate",
                   "thresholds generate PORT [--motion 2.0] [--motionless 2.0]  let the sensor generate its thresholds",
                   RunThresholdsGenerate);
