// "params get/set PORT --xml FILE": the sensor's parameter set to and from a parameter file.
#include <cstdio>

#include "ParamFile.h"
#include "cli_support.h"
#include "params_write.h"

namespace {
// Filled by ParseXmlArgs and read by both handlers below; file is never empty once parsing has
// succeeded.
struct XmlArgs {
    std::string port;
    std::string file;
};

// Fills out only on success, so a false return leaves it as it was. The option names given to
// CliPositionals are those that take a value, which keeps the value of --baud or --xml from being
// taken for the port.
bool ParseXmlArgs(const CliArgs& args, XmlArgs& out) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--xml"});
    const std::optional<std::string> file = CliOption(args, "--xml");
    if (pos.empty() || !file || file->empty())
        return false;
    out = {pos[0], *file};
    return true;
}

int RunParamsGetXml(const CliArgs& args) {
    XmlArgs xml;
    if (!ParseXmlArgs(args, xml))
        return CliFail(kExitUsage, "usage: quenta-cli params get PORT --xml FILE");
    CliSensor sensor;
    ParameterSet params;
    if (const int rc = OpenAndReadParameters(xml.port, CliBaud(args), sensor, params); rc != kExitOk)
        return rc;
    // The link is finished before the file is written, and its result is held back: parameters
    // already read are still saved when finishing fails, and the exit code then reports that
    // failure. A file that cannot be written takes precedence over it.
    const int finished = sensor.Finish();
    if (!SaveParameterFile(xml.file, params))
        return CliFail(kExitFile, "cannot write %s (nothing was changed)", xml.file.c_str());
    std::printf("Parameters of %s written to %s.\n", xml.port.c_str(), xml.file.c_str());
    return finished;
}

int RunParamsSetXml(const CliArgs& args) {
    XmlArgs xml;
    if (!ParseXmlArgs(args, xml))
        return CliFail(kExitUsage, "usage: quenta-cli params set PORT --xml FILE [--no-verify]");
    // The whole file is checked before the sensor is touched.
    ParameterSet probe;
    std::string error;
    // probe is thrown away afterwards; this pass serves for its verdict and message alone, so a
    // bad file ends the command before a port is opened.
    switch (LoadParameterFileStrict(xml.file, probe, error)) {
    case ParamFileCheck::Ok: break;
    case ParamFileCheck::Unreadable:
        return CliFail(kExitFile, "%s cannot be read or holds no \"%s\" element: %s", xml.file.c_str(),
                       kParamFileElement, error.c_str());
    case ParamFileCheck::BadValue: return CliFail(kExitBadValue, "%s: %s", xml.file.c_str(), error.c_str());
    }
    CliSensor sensor;
    // Filled from the sensor first and then overlaid by the file. The set in probe cannot be sent
    // instead, because fields the file leaves out would not hold the sensor's values there.
    ParameterSet params;
    if (const int rc = OpenAndReadParameters(xml.port, CliBaud(args), sensor, params); rc != kExitOk)
        return rc;
    // A partial file changes only the fields it names; the rest are written back as read.
    if (LoadParameterFileStrict(xml.file, params, error) != ParamFileCheck::Ok)
        return CliFail(kExitFile, "%s changed while it was being read", xml.file.c_str());
    const bool verify = !CliFlag(args, "--no-verify");
    if (const int rc = WriteParameters(sensor, params, verify); rc != kExitOk)
        return rc;
    // Reached only after the write, and the comparison if asked for, succeeded, so the success
    // line below is printed when finishing went well too.
    if (const int rc = sensor.Finish(); rc != kExitOk)
        return rc;
    std::printf("Parameters from %s written to %s%s.\n", xml.file.c_str(), xml.port.c_str(),
                verify ? " and read back unchanged" : "");
    return kExitOk;
}
}  // namespace

// The last argument makes --xml a condition of the match: when it is given, this entry wins over
// one with the same words and no required option.
QUENTA_CLI_COMMAND("params get",
                   "params get PORT --xml FILE [--baud B]\n"
                   "save the sensor's parameters as a parameter file (other content of FILE is kept)\n"
                   "--xml FILE\tthe parameter file to write",
                   RunParamsGetXml, "--xml");
QUENTA_CLI_COMMAND("params set",
                   "params set PORT --xml FILE [--no-verify] [--baud B]\n"
                   "write a parameter file to the sensor; every attribute must name a field and hold a value\n"
                   "within its limits, else nothing is sent; the set is then read back and compared\n"
                   "--xml FILE\tthe parameter file to send\n"
                   "--no-verify\tskip reading the set back after writing it",
                   RunParamsSetXml, "--xml");
