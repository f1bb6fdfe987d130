#pragma once
// What one step of a sensor session came to: the command word that failed and its status, so a
// caller can say "refused 0x0007 with status 0x0001" and tell a vanished sensor from a refusal.
#include <cstdint>
#include <string>

#include "Korvel_DataProcess.h"

enum class SessionFailure {
    None,
    NotOpened,  // the port could not be opened, or no sensor took the open's handshake
    Refused,    // the sensor answered with a nonzero status
    BadAnswer,  // the answer was too short for what the request asks
    NoAnswer,   // no answer within the time-out while the link stayed up
    LinkLost,   // the port is gone (closed, unplugged, a write failed)
};

class SessionResult {
public:
    SessionResult() = default;  // success
    // One request's status as the device library returns it (RADAR_STATUS_OK when accepted).
    // A time-out on a link that is gone by then counts as a lost link.
    static SessionResult Of(KORVEL_RADAR_DEVICE device, uint16_t word, uint16_t status);
    static SessionResult NotOpened();

    bool Ok() const { return m_failure == SessionFailure::None; }
    explicit operator bool() const { return Ok(); }
    SessionFailure Failure() const { return m_failure; }
    uint16_t Word() const { return m_word; }
    uint16_t Status() const { return m_status; }

    // A sequence reports its first failure; the steps after it still run.
    SessionResult& Then(const SessionResult& next) {
        if (Ok())
            *this = next;
        return *this;
    }

    // One line for a log or a terminal, e.g. "refused 0x0007 with status 0x0001"; empty when ok.
    std::string Describe() const;

private:
    SessionFailure m_failure = SessionFailure::None;
    uint16_t m_word = 0;
    uint16_t m_status = RADAR_STATUS_OK;
};
