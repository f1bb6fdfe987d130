/*
 * Runs the connect and disconnect sequences on one device handle that lives as long as the session
 * object. Connect goes through Open, then works inside a command-mode bracket and gathers the
 * outcome of its steps in one result. Only a failed open ends it early: a failed parameter read or
 * a refused mode switch is recorded and the next step still runs.
 */
#include "SensorSession.h"

SensorSession::SensorSession() : m_device(Korvel_Interface_RadarDevice_Serial_Create()) {}

SensorSession::~SensorSession() {
    SetListener(nullptr);
    if (IsConnected())
        Disconnect();
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    Korvel_Interface_RadarDevice_Serial_Destroy(m_device);
}

bool SensorSession::IsConnected() const { return Korvel_Interface_RadarDevice_IsConnected(m_device) != 0; }

void SensorSession::SetListener(IRadarDeviceListener* listener) {
    if (m_listener)
        Korvel_Interface_RadarDevice_Serial_DelRadarDeviceListener(m_device, m_listener);
    m_listener = listener;
    if (m_listener)
        Korvel_Interface_RadarDevice_Serial_AddRadarDeviceListener(m_device, m_listener, 0);
}

SessionResult SensorSession::Open(const SerialSettings& settings, OpenHandshake handshake) {
    // Stored before the attempt, so Reopen and Reconnect can retry settings whose open failed.
    m_settings = settings;
    return OpenSensorPort(m_device, settings, handshake);
}

ConnectResult SensorSession::Connect(const SerialSettings& settings, ParameterSet& params,
                                     const std::function<void()>& onParameterSetRead) {
    ConnectResult result;
    result.open = Open(settings, OpenHandshake::StayInCommandMode);
    if (!result.open)
        return result;
    {
        // The open has already entered command mode, so the bracket only has to end it; Close is
        // called by hand to keep its result.
        CommandModeBracket bracket(m_device, kAlreadyInCommandMode);
        result.parametersRead = ReadSetting_RadarOperatorConfig(m_device, params) == 0;
        if (onParameterSetRead)
            onParameterSetRead();
        result.dataTransferMode = RequestSensorMode(m_device, kSensorModeDataTransfer);
        result.leaveCommandMode = bracket.Close();
    }
    result.identity = Identity();
    return result;
}

ModeSwitchResult SensorSession::Disconnect() {
    const ModeSwitchResult result = ReturnToFunctionMode();
    Korvel_Interface_RadarDevice_Serial_Close(m_device);
    return result;
}
