/*
 * Applies Name=Value texts to a parameter set, sends a set to an open sensor and prints one as
 * text or JSON. All of it walks the same field table, so names and formatting agree between input,
 * output and error messages. Writing and reading back share one command mode session; the
 * comparison follows once that session is closed.
 */
#include "params_write.h"

#include <QJsonObject>
#include <cstdio>

#include "ParameterFields.h"
#include "ParameterLimits.h"
#include "cli_output.h"

namespace {

// The value the sensor stores for field, so that a read-back is compared with what was sent.
uint64_t RawForm(const ParameterField& field, ParameterSet& params) {
    // The order of the tests matters: real is dereferenced only for fields without an integer
    // accessor. Comparing converted values keeps a decimal that is rounded on its way to the
    // sensor from counting as a difference.
    if (field.integer)
        return *field.integer(params);
    if (field.gate >= 0)
        return DbToRawEnergy(*field.real(params));
    return MetresToRawRange(*field.real(params));
}

// Prints every field held differently from what was sent; returns their count.
int ReportDifferences(ParameterSet sent, ParameterSet held) {  // copies: the accessors want non-const
    int differing = 0;
    for (const ParameterField& field : ParameterFields()) {
        if (field.name == "RangeResolution")  // kept by the tool only, never sent
            continue;
        if (RawForm(field, sent) == RawForm(field, held))
            continue;
        std::fprintf(stderr, "quenta-cli: the sensor did not take %s: sent %s, it holds %s\n", field.name.c_str(),
                     FormatParameterField(sent, field).c_str(), FormatParameterField(held, field).c_str());
        ++differing;
    }
    return differing;
}

}  // namespace

// Stops at the first bad assignment, with earlier ones already stored in params, so a caller must
// not send the set after a failure. A name given twice is parsed twice, in the order given.
int ApplyParameterAssignments(const CliArgs& assignments, ParameterSet& params) {
    for (const std::string& assignment : assignments) {
        // The first equals sign splits, so "A=1=2" is the name A with the value "1=2". An empty
        // name is refused here, while an empty value is left to the field parser.
        const size_t eq = assignment.find('=');
        if (eq == std::string::npos || eq == 0)
            return CliFail(kExitUsage, "not a parameter assignment: %s (Name=Value, names as 'params get' prints them)",
                           assignment.c_str());
        const std::string name = assignment.substr(0, eq);
        const int index = FindParameterField(name);
        if (index < 0)
            return CliFail(kExitBadValue, "unknown parameter %s in %s (names as 'params get' prints them)", name.c_str(),
                           assignment.c_str());
        std::string error;
        if (!ParseParameterFieldStrict(params, ParameterFields()[size_t(index)], assignment.substr(eq + 1), error))
            return CliFail(kExitBadValue, "%s", error.c_str());
    }
    return kExitOk;
}

int WriteParameters(CliSensor& sensor, const ParameterSet& params, bool verify) {
    const KORVEL_RADAR_DEVICE device = sensor.Handle();
    uint16_t writeStatus = RADAR_STATUS_OK, readStatus = RADAR_STATUS_OK;
    int written = 0, readBack = 0;
    ParameterSet held;
    CommandModeBracket commandMode(device);
    written = WriteSetting_RadarOperatorConfig(device, params, &writeStatus);
    // Skipped after a failed write; readBack then stays 0 and the write's error is the one
    // reported.
    if (written == 0 && verify)
        readBack = ReadSetting_RadarOperatorConfig(device, held, &readStatus);
    // Closed ahead of all the checks, so every return below happens with the session closed.
    // Errors are then reported in the order of the steps: write, read-back, close.
    const SessionResult closed = commandMode.Close();
    if (written != 0)
        return CliStepFailure(SessionResult::Of(device, kWordWriteParameters, writeStatus), "writing the parameters");
    if (readBack != 0)
        return CliStepFailure(SessionResult::Of(device, kWordReadParameters, readStatus),
                              "reading the parameters back after writing them");
    if (const int rc = CliStepFailure(closed, "closing command mode after writing the parameters"); rc != kExitOk)
        return rc;
    // held was never filled in this case and must not be compared.
    if (!verify)
        return kExitOk;
    if (const int differing = ReportDifferences(params, held); differing > 0)
        return CliFail(kExitVerifyFailed, "verification failed: %d field(s) read back differ from those written",
                       differing);
    return kExitOk;
}

void PrintParameters(const ParameterSet& params, bool json) {
    if (json) {
        QJsonObject document;
        ParameterSet copy = params;  // the accessors want non-const
        for (const ParameterField& field : ParameterFields()) {
            const QString name = QString::fromStdString(field.name);
            if (field.integer)
                document[name] = qint64(*field.integer(copy));
            else  // with the decimals the text shows
                document[name] = QString::fromStdString(FormatParameterField(params, field)).toDouble();
        }
        // Widened to a signed 64-bit number so that a mask with its top bit set stays positive in
        // JSON; the text form shows it in hexadecimal.
        document["PowerInterference"] = qint64(params.PowerInterference);
        PrintJson(document);
        return;
    }
    for (const ParameterField& field : ParameterFields())
        std::printf("%s %s\n", field.name.c_str(), FormatParameterField(params, field).c_str());
    std::printf("PowerInterference 0x%08x\n", params.PowerInterference);
}
