#pragma once
// The sensor's output modes (parameter 0 of command word 0x0012): function mode for normal use,
// data-transfer mode while connected, engineering mode while a page records the report stream.
#include <cstdint>

#include "CommandMode.h"

inline constexpr uint16_t kWordSetMode = 0x0012;

enum SensorMode : uint32_t {
    kSensorModeDataTransfer = 0,
    kSensorModeEngineering = 4,
    kSensorModeFunction = 100,
};

// A mode request inside its own command-mode bracket: each step's result, the later steps run
// whatever the earlier ones answered.
struct ModeSwitchResult {
    SessionResult enter;
    SessionResult mode;
    SessionResult leave;
    // Whichever of the three failed first (ok when all were accepted).
    SessionResult First() const { return SessionResult(enter).Then(mode).Then(leave); }
};

// The mode request alone, for a caller already in command mode.
SessionResult RequestSensorMode(KORVEL_RADAR_DEVICE device, SensorMode mode);
// 0x00FF, the mode request, 0x00FE.
ModeSwitchResult SwitchSensorMode(KORVEL_RADAR_DEVICE device, SensorMode mode);

// Back to function mode, the state a sensor is left in when the tool lets go of it. Safe on every
// exit path: a closed or lost link only gives failed results.
ModeSwitchResult ReturnToFunctionMode(KORVEL_RADAR_DEVICE device);

// Engineering mode and the link's stream buffering, as the acquisition workers use them: the
// mode switch with buffering turned on before command mode closes; at the end buffering off,
// then back to data-transfer mode.
ModeSwitchResult StartEngineeringStream(KORVEL_RADAR_DEVICE device);
ModeSwitchResult StopEngineeringStream(KORVEL_RADAR_DEVICE device);

// StartEngineeringStream for the length of a scope; StopEngineeringStream on every path out.
class EngineeringStreamRun {
public:
    explicit EngineeringStreamRun(KORVEL_RADAR_DEVICE device);
    ~EngineeringStreamRun();
    EngineeringStreamRun(const EngineeringStreamRun&) = delete;
    EngineeringStreamRun& operator=(const EngineeringStreamRun&) = delete;

    const ModeSwitchResult& Started() const { return m_started; }
    // Stops now, once: later calls and the destructor send nothing and return the first answer.
    ModeSwitchResult Stop();

private:
    KORVEL_RADAR_DEVICE m_device;
    ModeSwitchResult m_started;
    ModeSwitchResult m_stopped;
    bool m_running = true;
};
