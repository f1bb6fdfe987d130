/*
 * Runs the sensor's own threshold generation and reports its progress and result as text or as one
 * JSON document. The coefficients are checked before the port is opened, then the gate size is
 * read in a command mode session of its own, which is closed before the generation starts. The
 * outcome and that gate size together give the closing messages. The sensor link is finished
 * before any result is judged, so interrupted and failed runs pass through it as well.
 */
#include <QJsonArray>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "GenerationCommands.h"
#include "GenerationOutcome.h"
#include "ParameterSet.h"
#include "ThresholdGeneration.h"
#include "cli_interrupt.h"
#include "cli_output.h"
#include "cli_support.h"

namespace {

// A coefficient option within the range the dialog's edits allow; false with a message.
bool CoefficientOption(const CliArgs& args, const char* name, double& value) {
    // An absent option leaves value untouched, which is how the caller's default survives.
    const std::optional<std::string> text = CliOption(args, name);
    if (!text)
        return true;
    char* end = nullptr;
    const double parsed = std::strtod(text->c_str(), &end);
    // strtod alone is too lenient: "2.0x" stops at the x, and "nan" would slip through both range
    // comparisons. Empty text needs its own test, since end then points at the terminating NUL
    // just as after a full parse.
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
        return CliFail(kExitUsage,
                       "usage: quenta-cli thresholds generate PORT [--motion 2.0] [--motionless 2.0] [--json]");
    double motion = kDefaultCoefficient, motionless = kDefaultCoefficient;
    // The first bad option has already printed its message, and the second is then not looked at.
    if (!CoefficientOption(args, "--motion", motion) || !CoefficientOption(args, "--motionless", motionless))
        return kExitUsage;
    const bool json = CliJson(args);

    CliSensor sensor;
    if (const int rc = sensor.Open(pos[0], CliBaud(args), false); rc != kExitOk)
        return rc;
    // The distances of interference need the gate size the sensor reports.
    ParameterSet params;
    {
        CommandModeBracket commandMode(sensor.Handle());
        uint16_t status = RADAR_STATUS_OK;
        const int read = ReadSetting_RadarOperatorConfig(sensor.Handle(), params, &status);
        // Closed before the read is judged, so command mode is left even when the read failed. The
        // read's error is reported first, ahead of one from closing.
        const SessionResult closed = commandMode.Close();
        if (read != 0)
            return CliStepFailure(SessionResult::Of(sensor.Handle(), kWordReadParameters, status),
                                  "reading the gate size");
        if (const int rc = CliStepFailure(closed, "closing command mode"); rc != kExitOk)
            return rc;
    }
    // With --json, standard output must hold the document alone, so this line and the progress
    // lines are left out.
    if (!json) {
        std::printf("Generating thresholds with coefficients %.2f and %.2f\n", motion, motionless);
        // Output to a pipe is buffered in blocks; without the flush a reader would see the
        // progress late.
        std::fflush(stdout);
    }
    // The callback writes here through a reference; the JSON document reports the last value it
    // received.
    int lastPercent = 0;
    // Ctrl+C or SIGTERM ends the polling; the run's own closing steps still return the sensor.
    const GenerationOutcome outcome = RunThresholdGeneration(
        sensor.Handle(), motion, motionless,
        [json, &lastPercent](int percent) {
            lastPercent = percent;
            if (json)
                return;
            std::printf("%s\n", GenerationProgressText(percent).c_str());
            std::fflush(stdout);
        },
        &CliInterruptFlag());
    const int finished = sensor.Finish();
    // An interruption outranks the outcome: no messages or JSON document are printed for it.
    if (CliInterrupted())
        return CliFail(kExitInterrupted, "interrupted; the sensor was returned to function mode");
    const std::vector<OutcomeLine> lines = GenerationOutcomeLines(outcome, params.RangeResolution);
    if (json) {
        QJsonArray gates, messages;
        // Bit g of the mask stands for gate g, so a mask of 0x0005 gives [0, 2].
        for (int g = 0; g < 16; ++g)
            if (outcome.mask & (1u << g))
                gates.append(g);
        for (const OutcomeLine& line : lines)
            messages.append(QString::fromStdString(WithoutLineEnd(line.text)));
        PrintJson(QJsonObject{{"motionCoefficient", motion},
                              {"motionlessCoefficient", motionless},
                              {"progress", lastPercent},
                              {"success", outcome.success},
                              {"status", int(outcome.status)},
                              {"interferenceGates", gates},
                              {"messages", messages}});
    } else {
        for (const OutcomeLine& line : lines)
            std::printf("%s\n", WithoutLineEnd(line.text).c_str());
    }
    // The result has been printed by now, so a script gets the messages of a failed run along with
    // the exit code.
    if (!outcome.success)
        return CliFail(kExitRefused, "threshold generation failed (result status 0x%04x)", outcome.status);
    return finished;
}

}  // namespace

QUENTA_CLI_COMMAND("thresholds generate",
                   "thresholds generate PORT [--motion 2.0] [--motionless 2.0] [--baud B] [--json]\n"
                   "let the sensor generate its thresholds from the room as it is now; Ctrl+C (SIGINT) or\n"
                   "SIGTERM ends the run with the sensor in function mode\n"
                   "--motion C\tmotion threshold coefficient, 1.0 to 20.0 (default 2.0)\n"
                   "--motionless C\tmotionless threshold coefficient, 1.0 to 20.0 (default 2.0)",
                   RunThresholdsGenerate);
