/*
 * Prints the serial ports found on this machine as tab-separated lines for scripts to split.
 * Finding none is reported as a message, with the success exit code.
 */
#include <cstdio>

#include "Korvel_Common.h"
#include "cli_support.h"

namespace {
int RunPorts(const CliArgs&) {
    CPtrListCtrl ports;
    EnumSerialPortNameW(ports);
    if (ports.empty()) {
        std::puts("no serial ports found");
        return kExitOk;
    }
    for (const std::string& entry : ports) {
        // "COM<n> <device> <description>" -> "<n>\t<device>[\t<description>]"
        const size_t space = entry.find(' ');
        const std::string rest = space == std::string::npos ? "" : entry.substr(space + 1);
        // Only the first two spaces separate, so a description keeps its own: "COM3 /dev/ttyUSB0
        // USB Serial" gives 3, "/dev/ttyUSB0" and "USB Serial". With no second space the device is
        // all of rest.
        const size_t space2 = rest.find(' ');
        const std::string device = rest.substr(0, space2);
        const std::string description = space2 == std::string::npos ? "" : rest.substr(space2 + 1);
        std::printf("%d\t%s%s%s\n", ParseSerialPortNumber(entry), device.c_str(), description.empty() ? "" : "\t",
                    description.c_str());
    }
    return kExitOk;
}
}  // namespace

QUENTA_CLI_COMMAND("ports",
                   "ports\n"
                   "list serial ports, one a line: number, device and (when known) description, tab-separated",
                   RunPorts);
