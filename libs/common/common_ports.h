#pragma once
#include <string>

#include "common_types.h"

// Serial ports as "COM<n>" entries, n >= 1, optionally followed by the device path and a
// description ("COM1 /dev/ttyUSB0 CP2102 USB to UART"). Callers read the number after the first
// three characters. Numbers are stable for the run: the same device keeps its number.
// Lists the ports Qt Serial Port sees plus every path in QUENTA_EXTRA_PORTS (':'-separated) and
// every path registered with RegisterSerialPortPath (listed first).
bool EnumSerialPortNameW(CPtrListCtrl& out);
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
