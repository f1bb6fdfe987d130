#pragma once
// One device handle and the sequences the tool runs on it: connect (open, parameters, data-
// transfer mode), the return to function mode and disconnect. The connect sequence can run again
// on the same port and serial settings, e.g. after the sensor came back.
#include <functional>

#include "Korvel_DataProcess.h"
#include "ParameterSet.h"
#include "SensorModes.h"
#include "SensorOpen.h"

struct ConnectResult {
    SessionResult open;              // a failure here: nothing else ran, the port is closed
    bool parametersRead = false;
    SessionResult dataTransferMode;  // the switch to data-transfer mode (the link stays open when refused)
    SessionResult leaveCommandMode;  // the closing of command mode after that switch
    SensorIdentity identity;         // as the open read it
    bool Connected() const { return open.Ok(); }
};

class SensorSession {
public:
    SensorSession();
    // The listener is removed first, then a connected sensor is returned to function mode and the
    // port closed, then the handle is destroyed.
    ~SensorSession();
    SensorSession(const SensorSession&) = delete;
    SensorSession& operator=(const SensorSession&) = delete;

    KORVEL_RADAR_DEVICE Device() const { return m_device; }
    bool IsConnected() const;
    // At most one listener (null removes it).
    void SetListener(IRadarDeviceListener* listener);

    // Opens the port; the settings are kept for Reopen and Reconnect.
    SessionResult Open(const SerialSettings& settings, OpenHandshake handshake);
    SessionResult Reopen(OpenHandshake handshake) { return Open(m_settings, handshake); }
    const SerialSettings& Settings() const { return m_settings; }
    SensorIdentity Identity() const { return ReadSensorIdentity(m_device); }

    // Opens in command mode, reads the parameter set, calls onParameterSetRead (still in command
    // mode), switches to data-transfer mode and closes command mode.
    ConnectResult Connect(const SerialSettings& settings, ParameterSet& params,
                          const std::function<void()>& onParameterSetRead = {});
    ConnectResult Reconnect(ParameterSet& params, const std::function<void()>& onParameterSetRead = {}) {
        return Connect(m_settings, params, onParameterSetRead);
    }

    ModeSwitchResult ReturnToFunctionMode() { return ::ReturnToFunctionMode(m_device); }
    // Function mode, then the port is closed whatever the sensor answered.
    ModeSwitchResult Disconnect();

private:
    KORVEL_RADAR_DEVICE m_device;
    IRadarDeviceListener* m_listener = nullptr;
    SerialSettings m_settings;
};
