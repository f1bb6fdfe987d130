#pragma once
// Waiting for a lost sensor to come back: which port is the same adapter, and when to try it.
// No threads and no widgets: the window feeds it port lists and attempt results.
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "Korvel_Common.h"

// What identifies the adapter a sensor was connected through.
struct AdapterIdentity {
    std::string device;
    bool hasUsbIds = false;
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    std::string serialNumber;

    static AdapterIdentity Of(const SerialPortDescription& port);
    // The same device path, or the same USB vendor id, product id and adapter serial number (an
    // adapter that reports no serial number is only recognised by its path).
    bool Matches(const SerialPortDescription& port) const;
};

class CLinkRecovery {
public:
    using Clock = std::chrono::steady_clock;

    // A found adapter that does not answer is tried again after this, doubling up to the limit;
    // an adapter that leaves and comes back is tried at once.
    static constexpr std::chrono::milliseconds kFirstRetry{1000};
    static constexpr std::chrono::milliseconds kRetryLimit{8000};

    void Begin(const AdapterIdentity& adapter, const std::string& sensorSerialNumber);
    void Cancel();
    bool Waiting() const { return m_waiting; }
    const AdapterIdentity& Adapter() const { return m_adapter; }
    const std::string& SensorSerialNumber() const { return m_sensorSerial; }

    // The port to try now, if any: a matching port, when no attempt is running and the retry
    // delay since the last failed attempt on a port that stayed has passed.
    std::optional<SerialPortDescription> PortToTry(const std::vector<SerialPortDescription>& ports, Clock::time_point now);
    void AttemptStarted() { m_attempting = true; }
    void AttemptFailed(Clock::time_point now);
    // Ends the wait.
    void AttemptSucceeded();
    bool Attempting() const { return m_attempting; }

private:
    AdapterIdentity m_adapter;
    std::string m_sensorSerial;
    bool m_waiting = false;
    bool m_attempting = false;
    bool m_presentAtLastLook = false;
    std::optional<Clock::time_point> m_retryAt;
    std::chrono::milliseconds m_retryDelay = kFirstRetry;
};
