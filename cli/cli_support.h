#pragma once
// What every sensor command of quenta-cli shares: port resolution, opening with a clear error,
// the command-mode bracket and the closing sequence that leaves the sensor in function mode.
#include <optional>
#include <string>

#include "CommandMode.h"
#include "Korvel_DataProcess.h"
#include "SensorSession.h"
#include "cli_command.h"

// Exit codes: 0 success; these otherwise (listed by --help through CliExitStatuses).
enum CliExit : int {
    kExitOk = 0,
    kExitUsage = 2,
    kExitNoPort = 3,
    kExitPermission = 4,
    kExitNoSensor = 5,
    kExitRefused = 6,
    kExitFile = 7,
    kExitInUse = 8,
    kExitBadValue = 9,
    kExitVerifyFailed = 10,
    kExitInterrupted = 130,  // as a shell reports a command ended by Ctrl+C
};

int CliFail(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Option value after name ("--seconds 5" or "--seconds=5"); nullopt when absent.
std::optional<std::string> CliOption(const CliArgs& args, const std::string& name);
bool CliFlag(const CliArgs& args, const std::string& name);
// Positional words (not options, not option values). valueOptions lists options taking a value.
CliArgs CliPositionals(const CliArgs& args, const std::vector<std::string>& valueOptions);

// A device path or a number from `quenta-cli ports`; 0 with a message in error when unusable.
int ResolvePortNumber(const std::string& text, std::string& error, int& exitCode);

class CliSensor {
public:
    CliSensor();
    ~CliSensor();  // function mode and close when still open, on every path out of a command
    // Opens PORT at baud; leaveInCommandMode as the main window does before reading parameters.
    // Returns kExitOk or an exit code after printing one clear line.
    int Open(const std::string& portText, int baud, bool leaveInCommandMode);
    // Function mode, then close; kExitOk, or the exit code after one line naming the step that
    // failed (a sensor gone away is told apart from one that refused).
    int Finish();
    // After a lost link: opens the same port with the same settings again, without a word on
    // failure (the port may not be back yet). True when a sensor answered.
    bool Reopen();
    // The serial number the last open read.
    std::string SerialNumber() const { return m_session.Identity().serialNumber; }
    KORVEL_RADAR_DEVICE Handle() const { return m_session.Device(); }
    const std::string& PortText() const { return m_portText; }

private:
    SensorSession m_session;
    std::string m_portText;
    bool m_open = false;
};

// The exit code for a failed step: the sensor gone or silent, or the sensor refusing.
int CliExitFor(const SessionResult& failure);
// One line "<what> failed: <how>" and the exit code for it; kExitOk when result is ok.
int CliStepFailure(const SessionResult& result, const char* what);


// The one line and exit code for a failed open of device: in use, no such port, no sensor answering.
int CliOpenFailure(KORVEL_RADAR_DEVICE device, const std::string& portText, int baud);

int CliBaud(const CliArgs& args);  // --baud, default 115200

struct ParameterSet;
// Opens portText and reads the whole parameter set, as connecting in the main window does:
// the sensor is left in command mode for the read, which is then ended.
int OpenAndReadParameters(const std::string& portText, int baud, CliSensor& sensor, ParameterSet& params);
