#include "PortWatcher.h"

#include <QMetaObject>
#include <algorithm>
#include <optional>
#include <utility>

#include "Platform.h"

namespace {

// Listing the system's ports costs several milliseconds of CPU, so it is redone only when the
// device folder changed (a node appears or goes with every adapter), and now and then besides.
// Where the folder cannot be watched so, every turn lists.
constexpr auto kFullListingInterval = std::chrono::seconds(15);

struct DeviceFolderStamp {
    std::optional<int64_t> modified;
    bool operator==(const DeviceFolderStamp& o) const { return modified && o.modified && *modified == *o.modified; }
};

DeviceFolderStamp StampOfDeviceFolder() { return {quenta_platform::FolderChangeStamp("/dev")}; }

}  // namespace

bool SamePortLists(const std::vector<SerialPortDescription>& a, const std::vector<SerialPortDescription>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const auto& x, const auto& y) {
        return x.number == y.number && x.device == y.device && x.description == y.description &&
               x.hasUsbIds == y.hasUsbIds && x.vendorId == y.vendorId && x.productId == y.productId &&
               x.serialNumber == y.serialNumber;
    });
}

CPortWatcher::CPortWatcher(QObject* receiver, Listener onChange, std::chrono::milliseconds interval)
    : m_receiver(receiver), m_onChange(std::move(onChange)), m_interval(interval),
      m_alive(std::make_shared<bool>(true)) {
    m_thread = std::thread([this] { Run(); });
}

CPortWatcher::~CPortWatcher() {
    *m_alive = false;  // on the receiver's thread, like every delivery that reads it
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_quit = true;
    }
    m_wake.notify_all();
    // One listing at most is in flight; the thread ends right after it.
    m_thread.join();
}

void CPortWatcher::PollNow() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pollNow = true;
    }
    m_wake.notify_all();
}

void CPortWatcher::Run() {
    std::vector<SerialPortDescription> last, systemPorts;
    bool first = true;
    DeviceFolderStamp listedAt;
    auto listedTime = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_quit) {
        const bool asked = std::exchange(m_pollNow, false);
        lock.unlock();
        const DeviceFolderStamp stamp = StampOfDeviceFolder();
        const auto now = std::chrono::steady_clock::now();
        if (first || asked || !(stamp == listedAt) || now - listedTime >= kFullListingInterval) {
            systemPorts = ListSystemSerialPorts();
            listedAt = stamp;
            listedTime = now;
        }
        std::vector<SerialPortDescription> ports = EnumerateSerialPorts(systemPorts);
        if (first || !SamePortLists(ports, last)) {
            first = false;
            last = ports;
            QMetaObject::invokeMethod(
                m_receiver,
                [alive = m_alive, onChange = m_onChange, ports = std::move(ports)] {
                    if (*alive)
                        onChange(ports);
                },
                Qt::QueuedConnection);
        }
        lock.lock();
        m_wake.wait_for(lock, m_interval, [this] { return m_quit || m_pollNow; });
    }
}
