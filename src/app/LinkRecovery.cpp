/*
 * Decides when to try a lost serial adapter again, and on which port. Begin starts the wait;
 * PortToTry is then given a port list and the time, and names a port when one is due; the outcome
 * comes back through AttemptFailed or AttemptSucceeded. It opens no port itself.
 */
#include "LinkRecovery.h"

#include <algorithm>

AdapterIdentity AdapterIdentity::Of(const SerialPortDescription& port) {
    return {port.device, port.hasUsbIds, port.vendorId, port.productId, port.serialNumber};
}

bool AdapterIdentity::Matches(const SerialPortDescription& port) const {
    if (!device.empty() && port.device == device)
        return true;
    // A different device name is accepted only with a serial number, since two adapters of one
    // model share vendor and product ids.
    return hasUsbIds && port.hasUsbIds && port.vendorId == vendorId && port.productId == productId &&
           !serialNumber.empty() && port.serialNumber == serialNumber;
}

void CLinkRecovery::Begin(const AdapterIdentity& adapter, const std::string& sensorSerialNumber) {
    m_adapter = adapter;
    m_sensorSerial = sensorSerialNumber;
    m_waiting = true;
    m_attempting = false;
    // The lost port may still be listed for a moment: it counts as present, so its return is
    // only taken after it has gone, or after the first retry delay.
    m_presentAtLastLook = true;
    m_retryAt = Clock::now() + kFirstRetry;
    m_retryDelay = kFirstRetry;
}

void CLinkRecovery::Cancel() {
    m_waiting = false;
    m_attempting = false;
}

std::optional<SerialPortDescription> CLinkRecovery::PortToTry(const std::vector<SerialPortDescription>& ports,
                                                              Clock::time_point now) {
    if (!m_waiting)
        return std::nullopt;
    const auto found = std::find_if(ports.begin(), ports.end(), [&](const auto& p) { return m_adapter.Matches(p); });
    const bool present = found != ports.end();
    const bool returned = present && !m_presentAtLastLook;
    // Recorded before the early returns, so an absence is noticed even while an attempt runs.
    m_presentAtLastLook = present;
    if (!present || m_attempting)
        return std::nullopt;
    // An adapter that was gone and is back is tried at once, and its delays start over.
    if (returned) {
        m_retryAt.reset();
        m_retryDelay = kFirstRetry;
    }
    if (m_retryAt && now < *m_retryAt)
        return std::nullopt;
    return *found;
}

// Successive failures wait d, 2d, 4d and so on, up to kRetryLimit, where d is kFirstRetry.
void CLinkRecovery::AttemptFailed(Clock::time_point now) {
    m_attempting = false;
    m_retryAt = now + m_retryDelay;
    m_retryDelay = std::min(m_retryDelay * 2, kRetryLimit);
}

void CLinkRecovery::AttemptSucceeded() {
    m_attempting = false;
    m_waiting = false;
}
