/*
 * The common ground of the sensor commands: it reads arguments, turns a port text into a port
 * number, opens the session and turns failures into one line on standard error plus an exit code.
 * CliSensor::Open resolves the port first and then opens it, and a failed open is worded by
 * CliOpenFailure. Later steps report through CliStepFailure. Errors travel as return values, so a
 * command can return what it got.
 */
#include "cli_support.h"

#include "ParameterSet.h"
#include "Platform.h"
#include "port_advice.h"

#include <QFileInfo>
#include <algorithm>
#include <cstdlib>
#include <cstdarg>
#include <cstdio>
#include <cstring>

// Hands code back so that a caller can print and return in one statement.
int CliFail(int code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::fputs("quenta-cli: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    return code;
}

// The first match wins. "--seconds=" gives an empty string, not nullopt, while "--seconds" as the
// last word counts as absent.
std::optional<std::string> CliOption(const CliArgs& args, const std::string& name) {
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == name && i + 1 < args.size())
            return args[i + 1];
        if (args[i].rfind(name + "=", 0) == 0)
            return args[i].substr(name.size() + 1);
    }
    return std::nullopt;
}

bool CliFlag(const CliArgs& args, const std::string& name) {
    for (const std::string& a : args)
        if (a == name)
            return true;
    return false;
}

CliArgs CliPositionals(const CliArgs& args, const std::vector<std::string>& valueOptions) {
    CliArgs out;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i].rfind("--", 0) == 0) {
            // "--seconds 5" drops both words when "--seconds" is listed. "--seconds=5" is not
            // equal to the listed name, so only that one word is dropped. A lone "-" is kept as a
            // positional.
            const bool takesValue = std::find(valueOptions.begin(), valueOptions.end(), args[i]) != valueOptions.end();
            if (takesValue)
                ++i;
            continue;
        }
        out.push_back(args[i]);
    }
    return out;
}

namespace {
// Why a device path cannot be used, in words a user can act on; empty when it looks usable.
std::string DeviceProblem(const std::string& path, int& exitCode) {
    const quenta_platform::PathAccess access = quenta_platform::QueryPathAccess(path);
    if (!access.exists) {
        exitCode = kExitNoPort;
        return "no such port: " + path;
    }
    if (access.permissionDenied) {
        exitCode = kExitPermission;
        return PermissionAdvice({path, access.owner, access.group, access.mode});
    }
    return {};
}
}  // namespace

int ResolvePortNumber(const std::string& text, std::string& error, int& exitCode) {
    exitCode = kExitOk;
    if (text.empty()) {
        exitCode = kExitUsage;
        error = "no port given";
        return 0;
    }
    std::string device;
    int number = 0;
    // Empty text was turned away above, as it would pass for a number here. "COM" alone is too
    // short for a port name and is taken as a path.
    const bool numeric = text.find_first_not_of("0123456789") == std::string::npos;
    if (numeric || (text.rfind("COM", 0) == 0 && text.size() > 3)) {
        number = numeric ? std::atoi(text.c_str()) : ParseSerialPortNumber(text);
        CPtrListCtrl ports;
        EnumSerialPortNameW(ports);  // assigns the numbers `quenta-cli ports` printed
        device = GetSerialPortDeviceByNumber(number);
        if (device.empty()) {
            exitCode = kExitNoPort;
            error = "no such port: " + text + " (see 'quenta-cli ports')";
            return 0;
        }
    } else {
        // A relative path is resolved against the current folder before the lookup by device.
        device = QFileInfo(QString::fromStdString(text)).absoluteFilePath().toStdString();
    }
    // Checked for numbers and paths alike; exitCode stays kExitOk when the device is usable.
    error = DeviceProblem(device, exitCode);
    if (!error.empty())
        return 0;
    return numeric ? number : GetSerialPortNumberByDevice(device);
}

int CliOpenFailure(KORVEL_RADAR_DEVICE device, const std::string& portText, int baud) {
    switch (Korvel_Interface_RadarDevice_Serial_GetOpenError(device)) {
    case RADAR_OPEN_OK:
    case RADAR_OPEN_NO_ANSWER:
        return CliFail(kExitNoSensor, "no sensor answering on %s at %d baud", portText.c_str(), baud);
    case RADAR_OPEN_REFUSED_HANDSHAKE:
        return CliFail(kExitRefused, "the sensor on %s refused command mode (0x00FF)", portText.c_str());
    case RADAR_OPEN_MALFORMED_HANDSHAKE:
        return CliFail(kExitRefused, "malformed answer to 0x00FF from the sensor on %s", portText.c_str());
    case RADAR_OPEN_NO_SUCH_PORT: return CliFail(kExitNoPort, "no such port: %s", portText.c_str());
    case RADAR_OPEN_PERMISSION: return CliFail(kExitPermission, "permission denied: %s", portText.c_str());
    case RADAR_OPEN_IN_USE: return CliFail(kExitInUse, "port in use: %s is held by another program", portText.c_str());
    default: return CliFail(kExitNoPort, "cannot open the port %s", portText.c_str());
    }
}

int CliBaud(const CliArgs& args) {
    const auto baud = CliOption(args, "--baud");
    return baud ? std::atoi(baud->c_str()) : 115200;
}

CliSensor::CliSensor() = default;

// Does nothing after Finish, which clears m_open; a failure to disconnect is not reported here.
CliSensor::~CliSensor() {
    if (m_open)
        m_session.Disconnect();
}

int CliSensor::Open(const std::string& portText, int baud, bool leaveInCommandMode) {
    std::string error;
    int exitCode = kExitOk;
    const int port = ResolvePortNumber(portText, error, exitCode);
    if (!port)
        return CliFail(exitCode, "%s", error.c_str());
    m_portText = portText;
    SerialSettings settings;
    settings.port = port;
    settings.baud = uint32_t(baud);
    // With StayInCommandMode the caller has to end command mode itself, as OpenAndReadParameters
    // does.
    const OpenHandshake handshake =
        leaveInCommandMode ? OpenHandshake::StayInCommandMode : OpenHandshake::LeaveCommandMode;
    if (!m_session.Open(settings, handshake))
        return CliOpenFailure(m_session.Device(), portText, baud);
    // Set only after success, so a failed Open leaves nothing for Finish or the destructor to
    // disconnect.
    m_open = true;
    return kExitOk;
}

bool CliSensor::Reopen() {
    // A failed try clears m_open, so Finish then returns kExitOk without touching the session.
    m_open = bool(m_session.Reopen(OpenHandshake::LeaveCommandMode));
    return m_open;
}

int CliSensor::Finish() {
    if (!m_open)
        return kExitOk;
    // Cleared before disconnecting, so the destructor does not repeat it even when this attempt
    // fails.
    m_open = false;
    return CliStepFailure(m_session.Disconnect().First(), "returning the sensor to function mode");
}

int CliExitFor(const SessionResult& failure) {
    switch (failure.Failure()) {
    case SessionFailure::None: return kExitOk;
    case SessionFailure::NotOpened:
    case SessionFailure::NoAnswer:
    case SessionFailure::LinkLost: return kExitNoSensor;
    default: return kExitRefused;
    }
}

int CliStepFailure(const SessionResult& result, const char* what) {
    if (result.Ok())
        return kExitOk;
    // NoAnswer gives the same exit code as LinkLost but goes without this note.
    const char* gone = result.Failure() == SessionFailure::LinkLost ? " (the sensor went away)" : "";
    return CliFail(CliExitFor(result), "%s failed: %s%s", what, result.Describe().c_str(), gone);
}

int OpenAndReadParameters(const std::string& portText, int baud, CliSensor& sensor, ParameterSet& params) {
    if (const int rc = sensor.Open(portText, baud, true); rc != kExitOk)
        return rc;
    // Open was told to stay in command mode, so the bracket must not count on entering it.
    CommandModeBracket commandMode(sensor.Handle(), kAlreadyInCommandMode);
    uint16_t status = RADAR_STATUS_OK;
    const int result = ReadSetting_RadarOperatorConfig(sensor.Handle(), params, &status);
    // Closed before result is looked at, so command mode is ended after a failed read too. A read
    // failure is reported ahead of a closing failure.
    const SessionResult closed = commandMode.Close();
    if (result != 0)
        return CliStepFailure(SessionResult::Of(sensor.Handle(), kWordReadParameters, status), "reading the parameters");
    return CliStepFailure(closed, "closing command mode after reading the parameters");
}
