/*
 * Lists serial ports from three sources and gives each device path a number, shown as "COM<n>".
 * Paths registered by the program come first, then the system's ports, then those named in
 * QUENTA_EXTRA_PORTS; a path met twice is listed once. The numbers live in one process-wide
 * registry behind a mutex, which the lookups in both directions share, so a number taken from a
 * list entry leads back to its device.
 */
#include "common_ports.h"
#include <algorithm>
#include "common_text.h"

#include <QSerialPortInfo>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>

namespace {
struct PortRegistry {
    std::mutex mutex;
    std::map<std::string, int> numberByDevice;
    std::map<int, std::string> deviceByNumber;
    std::vector<std::pair<std::string, std::string>> registered;  // path, description; listed first
    int next = 1;

    // The caller must hold the mutex. Numbers start at 1 and are not reused, so a device keeps its
    // number while the process runs, even when it is unplugged or unregistered.
    int NumberFor(const std::string& device) {
        auto it = numberByDevice.find(device);
        if (it != numberByDevice.end())
            return it->second;
        const int n = next++;
        numberByDevice[device] = n;
        deviceByNumber[n] = device;
        return n;
    }
};

PortRegistry& Registry() {
    static PortRegistry registry;
    return registry;
}

std::string EntryText(int number, const std::string& device, const std::string& description) {
    std::string text = "COM" + std::to_string(number) + " " + device;
    if (!description.empty())
        text += " " + description;
    return text;
}
}  // namespace

// The leading :: reaches the free function, which the member of the same name would otherwise
// hide.
std::string SerialPortDescription::EntryText() const { return ::EntryText(number, device, description); }

std::vector<SerialPortDescription> ListSystemSerialPorts() {
    std::vector<SerialPortDescription> ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        SerialPortDescription port;
        port.device = info.systemLocation().toStdString();
        port.description = info.description().toStdString();
        // Some ports report no description; the maker's name then stands in.
        if (port.description.empty())
            port.description = info.manufacturer().toStdString();
        port.hasUsbIds = info.hasVendorIdentifier() && info.hasProductIdentifier();
        port.vendorId = info.vendorIdentifier();
        port.productId = info.productIdentifier();
        port.serialNumber = info.serialNumber().toStdString();
        ports.push_back(std::move(port));
    }
    return ports;
}

std::vector<SerialPortDescription> EnumerateSerialPorts() { return EnumerateSerialPorts(ListSystemSerialPorts()); }

std::vector<SerialPortDescription> EnumerateSerialPorts(std::vector<SerialPortDescription> systemPorts) {
    std::vector<SerialPortDescription> found;
    auto addIfPresent = [&](const std::string& path, const std::string& description) {
        std::error_code error;
        if (!std::filesystem::exists(path, error))
            return;
        SerialPortDescription port;
        port.device = path;
        port.description = description;
        found.push_back(std::move(port));
    };
    PortRegistry& r = Registry();
    std::vector<std::pair<std::string, std::string>> registered;
    {
        std::lock_guard<std::mutex> lock(r.mutex);
        // Copied so that the file system checks below run without the lock.
        registered = r.registered;
    }
    for (const auto& [path, description] : registered)
        addIfPresent(path, description);
    for (SerialPortDescription& port : systemPorts)
        found.push_back(std::move(port));
    if (const char* extra = std::getenv("QUENTA_EXTRA_PORTS"); extra && *extra) {
        for (const std::string& path : DevideStringByCharListW(extra, ":", true))
            addIfPresent(path, "");
    }
    std::vector<SerialPortDescription> ports;
    std::lock_guard<std::mutex> lock(r.mutex);
    for (SerialPortDescription& port : found) {
        // The first of equal paths wins, so a registered port keeps its own description when the
        // system lists the same device. Skipping comes before numbering and uses up no number.
        if (std::any_of(ports.begin(), ports.end(), [&](const auto& p) { return p.device == port.device; }))
            continue;
        port.number = r.NumberFor(port.device);
        ports.push_back(std::move(port));
    }
    return ports;
}

bool EnumSerialPortNameW(CPtrListCtrl& out) {
    out.clear();
    for (const SerialPortDescription& port : EnumerateSerialPorts())
        out.push_back(port.EntryText());
    return true;
}

int RegisterSerialPortPath(const std::string& devicePath, const std::string& description) {
    PortRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Registering a path again only changes its description; its place in the list and its number
    // stay.
    for (auto& entry : r.registered) {
        if (entry.first == devicePath) {
            entry.second = description;
            return r.NumberFor(devicePath);
        }
    }
    r.registered.emplace_back(devicePath, description);
    return r.NumberFor(devicePath);
}

void UnregisterSerialPortPath(const std::string& devicePath) {
    PortRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Only the listing entry goes. The number maps are left alone, so the number still finds the
    // path.
    std::erase_if(r.registered, [&](const auto& entry) { return entry.first == devicePath; });
}

std::string GetSerialPortDeviceByNumber(int number) {
    PortRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.deviceByNumber.find(number);
    return it == r.deviceByNumber.end() ? std::string() : it->second;
}

int GetSerialPortNumberByDevice(const std::string& devicePath) {
    PortRegistry& r = Registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    // Not a pure lookup: a path not seen before gets the next number here.
    return r.NumberFor(devicePath);
}

// Reads the digits from the fourth character on: "COM12 /dev/ttyS0" gives 12, stopping at the
// blank. The first three characters are not checked. 0 means no number, which no port has, as
// numbering starts at 1.
int ParseSerialPortNumber(const std::string& entry) {
    if (entry.size() < 4)
        return 0;
    int number = 0;
    for (size_t i = 3; i < entry.size() && entry[i] >= '0' && entry[i] <= '9'; ++i) {
        number = number * 10 + (entry[i] - '0');
        // Tested after each digit, so the next multiplication by ten cannot overflow an int.
        if (number > 1000000)
            return 0;
    }
    return number;
}
