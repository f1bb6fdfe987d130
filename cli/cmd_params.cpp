#include <cstdio>

#include "ParameterFields.h"
#include "cli_support.h"

namespace {
void PrintParameters(const ParameterSet& params) {
    for (const ParameterField& field : ParameterFields())
        std::printf("%s %s\n", field.name.c_str(), FormatParameterField(params, field).c_str());
    std::printf("PowerInterference 0x%08x\n", params.PowerInterference);
}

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
    PrintParameters(params);
    return sensor.Close() ? kExitOk : CliFail(kExitRefused, "the sensor refused to return to function mode");
}

int RunParamsSet(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() < 2)
        return CliFail(kExitUsage, "usage: quenta-cli params set PORT Name=Value ...");
    // Check every assignment before touching the sensor.
    std::vector<std::pair<int, std::string>> changes;
    for (size_t i = 1; i < pos.size(); ++i) {
        const size_t eq = pos[i].find('=');
        const int index = eq == std::string::npos ? -1 : FindParameterField(pos[i].substr(0, eq));
        if (index < 0)
            return CliFail(kExitUsage, "not a parameter assignment: %s (names as 'params get' prints them)",
                           pos[i].c_str());
        if (eq + 1 >= pos[i].size())
            return CliFail(kExitUsage, "no value in %s", pos[i].c_str());
        changes.emplace_back(index, pos[i].substr(eq + 1));
    }
    CliSensor sensor;
    ParameterSet params;
    if (const int rc = OpenAndRead(args, sensor, params); rc != kExitOk)
        return rc;
    for (const auto& [index, text] : changes)
        ParseParameterField(params, ParameterFields()[size_t(index)], text);
    int result = 0;
    {
        CommandModeBracket commandMode(sensor.Handle());
        result = WriteSetting_RadarOperatorConfig(sensor.Handle(), params);
    }
    if (result != 0)
        return CliFail(kExitRefused, "writing the parameters failed (the sensor refused a request)");
    std::puts("Parameters written.");
    PrintParameters(params);
    return sensor.Close() ? kExitOk : CliFail(kExitRefused, "the sensor refused to return to function mode");
}
}  // namespace

QUENTA_CLI_COMMAND("params get", "params get PORT           read the parameter set", RunParamsGet);
QUENTA_CLI_COMMAND("params set", "params set PORT Name=Value ...  change and write parameters", RunParamsSet);
