/*
 * Reads the parameter set of a sensor and, for the set command, changes named fields and writes
 * the whole set back. Both commands share OpenAndRead, which opens the port and fills a
 * ParameterSet, and both finish the sensor before printing. Setting validates the assignments on a
 * scratch set first, so a wrong value stops the command before the port is opened.
 */
#include <cstdio>

#include "cli_output.h"
#include "cli_support.h"
#include "params_write.h"

namespace {
// The port is the first word that is no option.
int OpenAndRead(const CliArgs& args, CliSensor& sensor, ParameterSet& params) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--xml"});
    if (pos.empty())
        return CliFail(kExitUsage, "no port given");
    return OpenAndReadParameters(pos[0], CliBaud(args), sensor, params);
}

int RunParamsGet(const CliArgs& args) {
    CliSensor sensor;
    ParameterSet params;
    if (const int rc = OpenAndRead(args, sensor, params); rc != kExitOk)
        return rc;
    if (const int rc = sensor.Finish(); rc != kExitOk)
        return rc;
    PrintParameters(params, CliJson(args));
    return kExitOk;
}

int RunParamsSet(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() < 2)
        return CliFail(kExitUsage, "usage: quenta-cli params set PORT Name=Value ... [--no-verify]");
    // The first positional word is the port; everything after it is taken as a Name=Value
    // assignment.
    const CliArgs assignments(pos.begin() + 1, pos.end());
    // Every assignment is checked before the sensor is touched.
    ParameterSet probe;
    // probe starts from default values and is thrown away; only the verdict on the assignments
    // counts.
    if (const int rc = ApplyParameterAssignments(assignments, probe); rc != kExitOk)
        return rc;
    CliSensor sensor;
    ParameterSet params;
    // The current set is read first because the whole set is written: fields that are not named go
    // back with the values the sensor had.
    if (const int rc = OpenAndRead(args, sensor, params); rc != kExitOk)
        return rc;
    // The same assignments already passed on probe, so the result is not checked a second time.
    ApplyParameterAssignments(assignments, params);
    // The read-back comparison is on unless --no-verify is given.
    if (const int rc = WriteParameters(sensor, params, !CliFlag(args, "--no-verify")); rc != kExitOk)
        return rc;
    // Success is announced only once the sensor has been released without an error, although the
    // values have been written by then.
    if (const int rc = sensor.Finish(); rc != kExitOk)
        return rc;
    std::puts("Parameters written.");
    PrintParameters(params, false);
    return kExitOk;
}
}  // namespace

QUENTA_CLI_COMMAND("params get",
                   "params get PORT [--baud B] [--json]\n"
                   "read the parameter set: one 'Name value' line per field, as the parameter file names them",
                   RunParamsGet);
QUENTA_CLI_COMMAND("params set",
                   "params set PORT Name=Value ... [--no-verify] [--baud B]\n"
                   "change the named fields and write the whole set; every value is checked first\n"
                   "(range 0 to 12.0 m, thresholds 0 to 96.32 dB, absence delay at least 5 s) and nothing\n"
                   "is sent when one is wrong; the set is then read back and compared\n"
                   "--no-verify\tskip reading the set back after writing it",
                   RunParamsSet);
