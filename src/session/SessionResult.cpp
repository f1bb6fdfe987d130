/*
 * Sorts a request's raw status into the kind of failure a caller can act on, and words that
 * failure as one line of text. The command word and status stay beside the kind so that the text
 * can quote them.
 */
#include "SessionResult.h"

#include <cstdio>

SessionResult SessionResult::Of(KORVEL_RADAR_DEVICE device, uint16_t word, uint16_t status) {
    SessionResult result;
    result.m_word = word;
    result.m_status = status;
    switch (status) {
    case RADAR_STATUS_OK: result.m_failure = SessionFailure::None; break;
    case RADAR_STATUS_NOT_OPEN:
    case RADAR_STATUS_WRITE_FAILED: result.m_failure = SessionFailure::LinkLost; break;
    case RADAR_STATUS_BAD_ACK: result.m_failure = SessionFailure::BadAnswer; break;
    case RADAR_STATUS_ACK_TIMEOUT:
        // A time-out alone cannot tell a silent sensor from a vanished port, so the link is asked
        // as it is now; call Of before anything closes or reopens the port.
        result.m_failure = Korvel_Interface_RadarDevice_IsConnected(device) ? SessionFailure::NoAnswer
                                                                            : SessionFailure::LinkLost;
        break;
    // Any status without a case above counts as the sensor's refusal, e.g. 0x0001.
    default: result.m_failure = SessionFailure::Refused; break;
    }
    return result;
}

SessionResult SessionResult::NotOpened() {
    SessionResult result;
    result.m_failure = SessionFailure::NotOpened;
    result.m_word = 0x00FF;
    result.m_status = RADAR_STATUS_NOT_OPEN;
    return result;
}

std::string SessionResult::Describe() const {
    // The longest text, "refused 0xFFFF with status 0xFFFF", takes 33 characters and the
    // terminator.
    char text[96] = {};
    switch (m_failure) {
    case SessionFailure::None: return {};
    case SessionFailure::NotOpened: return "no sensor answering";
    case SessionFailure::Refused:
        std::snprintf(text, sizeof text, "refused 0x%04X with status 0x%04X", m_word, m_status);
        break;
    case SessionFailure::BadAnswer: std::snprintf(text, sizeof text, "malformed answer to 0x%04X", m_word); break;
    case SessionFailure::NoAnswer: std::snprintf(text, sizeof text, "no answer to 0x%04X", m_word); break;
    case SessionFailure::LinkLost: std::snprintf(text, sizeof text, "link lost during 0x%04X", m_word); break;
    }
    return text;
}
