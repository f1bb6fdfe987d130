// "params get/set PORT --xml FILE": the sensor's parameter set to and from a parameter file.
#include <cmath>
#include <cstdio>

#include "ParamFile.h"
#include "ParameterFields.h"
#include "cli_support.h"

namespace {
struct XmlArgs {
    std::string port;
    std::string file;
};

bool ParseXmlArgs(const CliArgs& args, XmlArgs& out) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--xml"});
    const std::optional<std::string> file = CliOption(args, "--xml");
    if (pos.empty() || !file || file->empty())
        return false;
    out = {pos[0], *file};
    return true;
}

// What the record holds after a read when the sensor took the field as sent.
double AsStoredBySensor(const ParameterField& field, double value) {
    if (field.name == "DetectRangeMax")
        return RawRangeToMetres(MetresToRawRange(value));
    return RawEnergyToDb(DbToRawEnergy(value));
}

// Prints every field the sensor holds differently from what was sent; returns their count.
int ReportRefusedFields(ParameterSet sent, ParameterSet held) {  // copies: the accessors want non-const
    int refused = 0;
    for (const ParameterField& field : ParameterFields()) {
        if (field.name == "RangeResolution")  // kept by the tool only, never sent
            continue;
        const bool same = field.integer
                              ? *field.integer(sent) == *field.integer(held)
                              : std::fabs(AsStoredBySensor(field, *field.real(sent)) - *field.real(held)) < 1e-9;
        if (same)
            continue;
        std::fprintf(stderr, "quenta-cli: the sensor did not take %s: sent %s, it holds %s\n", field.name.c_str(),
                     FormatParameterField(sent, field).c_str(), FormatParameterField(held, field).c_str());
        ++refused;
    }
    return refused;
}

int RunParamsGetXml(const CliArgs& args) {
    XmlArgs xml;
    if (!ParseXmlArgs(args, xml))
        return CliFail(kExitUsage, "usage: quenta-cli params get PORT --xml FILE");
    CliSensor sensor;
    ParameterSet params;
    if (const int rc = OpenAndReadParameters(xml.port, CliBaud(args), sensor, params); rc != kExitOk)
        return rc;
    const bool closed = sensor.Close();
    if (!SaveParameterFile(xml.file, params))
        return CliFail(kExitFile, "cannot write %s (nothing was changed)", xml.file.c_str());
    std::printf("Parameters of %s written to %s.\n", xml.port.c_str(), xml.file.c_str());
    return closed ? kExitOk : CliFail(kExitRefused, "the sensor refused to return to function mode");
}

int RunParamsSetXml(const CliArgs& args) {
    XmlArgs xml;
    if (!ParseXmlArgs(args, xml))
        return CliFail(kExitUsage, "usage: quenta-cli params set PORT --xml FILE");
    // Check the file before touching the sensor.
    ParameterSet probe;
    std::string error;
    if (!LoadParameterFile(xml.file, probe, &error))
        return CliFail(kExitFile, "%s cannot be read or holds no \"%s\" element: %s", xml.file.c_str(),
                       kParamFileElement, error.c_str());
    CliSensor sensor;
    ParameterSet params;
    if (const int rc = OpenAndReadParameters(xml.port, CliBaud(args), sensor, params); rc != kExitOk)
        return rc;
    // A partial file changes only the fields it names; the rest are written back as read.
    LoadParameterFile(xml.file, params);
    ParameterSet held;
    int written = 0;
    int readBack = 0;
    {
        CommandModeBracket commandMode(sensor.Handle());
        written = WriteSetting_RadarOperatorConfig(sensor.Handle(), params);
        if (written == 0)
            readBack = ReadSetting_RadarOperatorConfig(sensor.Handle(), held);
    }
    const bool closed = sensor.Close();
    if (written != 0)
        return CliFail(kExitRefused, "writing the parameters failed (the sensor refused a request)");
    if (readBack != 0)
        return CliFail(kExitRefused, "the parameters were written but reading them back failed");
    if (const int refused = ReportRefusedFields(params, held); refused > 0)
        return CliFail(kExitRefused, "%d field(s) not taken by the sensor", refused);
    std::printf("Parameters from %s written to %s and read back unchanged.\n", xml.file.c_str(), xml.port.c_str());
    return closed ? kExitOk : CliFail(kExitRefused, "the sensor refused to return to function mode");
}
}  // namespace

QUENTA_CLI_COMMAND("params get", "params get PORT --xml FILE  save the sensor's parameters as a parameter file",
                   RunParamsGetXml, "--xml");
QUENTA_CLI_COMMAND("params set", "params set PORT --xml FILE  write a parameter file to the sensor and verify it",
                   RunParamsSetXml, "--xml");
