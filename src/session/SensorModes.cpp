#include "SensorModes.h"

namespace {
constexpr int kModeRequestTimeoutMs = 2000;
}

SessionResult RequestSensorMode(KORVEL_RADAR_DEVICE device, SensorMode mode) {
    const uint16_t id = 0;
    const uint32_t value = mode;
    const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SetParameterStatus(device, kWordSetMode, 1, &id,
                                                                                     &value, kModeRequestTimeoutMs);
    return SessionResult::Of(device, kWordSetMode, status);
}

ModeSwitchResult SwitchSensorMode(KORVEL_RADAR_DEVICE device, SensorMode mode) {
    ModeSwitchResult result;
    CommandModeBracket bracket(device);
    result.enter = bracket.Entered();
    result.mode = RequestSensorMode(device, mode);
    result.leave = bracket.Close();
    return result;
}

ModeSwitchResult ReturnToFunctionMode(KORVEL_RADAR_DEVICE device) {
    return SwitchSensorMode(device, kSensorModeFunction);
}

ModeSwitchResult StartEngineeringStream(KORVEL_RADAR_DEVICE device) {
    ModeSwitchResult result;
    CommandModeBracket bracket(device);
    result.enter = bracket.Entered();
    result.mode = RequestSensorMode(device, kSensorModeEngineering);
    // The sensor sends its first report right after leaving command mode, often before the
    // closing's answer is in: the stream is kept from before that, while command mode still
    // keeps the sensor quiet, so nothing of the first report is lost.
    Korvel_Interface_RadarDevice_Start(device);
    result.leave = bracket.Close();
    return result;
}

ModeSwitchResult StopEngineeringStream(KORVEL_RADAR_DEVICE device) {
    Korvel_Interface_RadarDevice_Stop(device);
    return SwitchSensorMode(device, kSensorModeDataTransfer);
}

EngineeringStreamRun::EngineeringStreamRun(KORVEL_RADAR_DEVICE device)
    : m_device(device), m_started(StartEngineeringStream(device)) {}

EngineeringStreamRun::~EngineeringStreamRun() { Stop(); }

ModeSwitchResult EngineeringStreamRun::Stop() {
    if (m_running) {
        m_running = false;
        m_stopped = StopEngineeringStream(m_device);
    }
    return m_stopped;
}
