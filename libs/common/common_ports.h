#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common_types.h"

// Serial ports as "COM<n>" entries, n >= 1, optionally followed by the device path and a
// description ("COM1 /dev/ttyUSB0 CP2102 USB to UART"). Callers read the number after the first
// three characters. Numbers are stable for the run: the same device keeps its number.
// Lists the ports Qt Serial Port sees plus every path in QUENTA_EXTRA_PORTS (':'-separated) and
// every path registered with RegisterSerialPortPath (listed first); those two only while the path
// exists, so an unplugged adapter's name or a simulated sensor's link drops out of the list.
bool EnumSerialPortNameW(CPtrListCtrl& out);

// One port of the list with what the system tells of its adapter.
struct SerialPortDescription {
    int number = 0;
    std::string device;       // e.g. /dev/ttyUSB0
    std::string description;  // adapter name, may be empty
    bool hasUsbIds = false;   // the system reported vendor and product ids
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serialNumber;  // the adapter's own serial number, empty when not reported
    std::string EntryText() const;  // "COM<n> <device> <description>"
};
// The same list as EnumSerialPortNameW, in the same order.
std::vector<SerialPortDescription> EnumerateSerialPorts();
// The costly part of a listing: the ports the system itself reports, without numbers.
std::vector<SerialPortDescription> ListSystemSerialPorts();
// The whole list around system ports listed earlier (registered and extra paths looked at now).
std::vector<SerialPortDescription> EnumerateSerialPorts(std::vector<SerialPortDescription> systemPorts);
inline void FreeSerialPortNameA(CPtrListCtrl& list) { list.clear(); }
// Makes a device path known (a simulated sensor's pty) and returns its number.
int RegisterSerialPortPath(const std::string& devicePath, const std::string& description = "");
void UnregisterSerialPortPath(const std::string& devicePath);
// Device path of a number handed out by EnumSerialPortNameW or RegisterSerialPortPath; "" if unknown.
std::string GetSerialPortDeviceByNumber(int number);
// Number of a device path, assigning one when new.
int GetSerialPortNumberByDevice(const std::string& devicePath);
// The number in an entry text ("COM12 /dev/..." -> 12), 0 when none.
int ParseSerialPortNumber(const std::string& entry);
