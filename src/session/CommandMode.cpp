/*
 * Opens and closes the sensor's command mode and turns each status into a SessionResult that
 * carries the command word. CommandModeBracket ties the pair to a scope, so that the closing is
 * sent once, by Close or by the destructor.
 */
#include "CommandMode.h"

SessionResult EnterCommandMode(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing) {
    const uint16_t status = Korvel_Interface_RadarDevice_StartCmdModeStatus(device, timing.protocolVersion,
                                                                            timing.enterTimeoutMs, timing.enterRetryMs);
    return SessionResult::Of(device, kWordEnterCommandMode, status);
}

SessionResult LeaveCommandMode(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing) {
    const uint16_t status = Korvel_Interface_RadarDevice_StopCmdModeStatus(device, timing.leaveTimeoutMs);
    return SessionResult::Of(device, kWordLeaveCommandMode, status);
}

CommandModeBracket::CommandModeBracket(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing)
    : m_device(device), m_timing(timing), m_entered(EnterCommandMode(device, timing)) {}

// Sends nothing here; m_open still starts true, so the closing is sent.
CommandModeBracket::CommandModeBracket(KORVEL_RADAR_DEVICE device, AlreadyInCommandMode,
                                       const CommandModeTiming& timing)
    : m_device(device), m_timing(timing) {}

// The closing's result is dropped here; a caller that needs it calls Close first.
CommandModeBracket::~CommandModeBracket() { Close(); }

SessionResult CommandModeBracket::Close() {
    if (m_open) {
        m_open = false;
        m_left = LeaveCommandMode(m_device, m_timing);
    }
    return m_left;
}
