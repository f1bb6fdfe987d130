#pragma once
// Command mode: every request sequence to the sensor runs between its opening (0x00FF) and its
// closing (0x00FE). One bracket and one set of named time-outs serve every caller.
#include "Korvel_DataProcess.h"
#include "SessionResult.h"

struct CommandModeTiming {
    int protocolVersion;
    int enterTimeoutMs;  // 0x00FF is repeated until acknowledged or this time has passed
    int enterRetryMs;    // the interval between those repeats
    int leaveTimeoutMs;  // the wait for the acknowledgement of 0x00FE
};

// The sequences of the window, its pages and the CLI.
inline constexpr CommandModeTiming kSessionCommandMode{eRADAR_PROTOCOL_VERSION_2, 500, 150, 500};
// The firmware window's sequences repeat the opening at a shorter interval.
inline constexpr CommandModeTiming kFirmwareCommandMode{eRADAR_PROTOCOL_VERSION_2, 500, 50, 500};

inline constexpr uint16_t kWordEnterCommandMode = 0x00FF;
inline constexpr uint16_t kWordLeaveCommandMode = 0x00FE;

SessionResult EnterCommandMode(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing = kSessionCommandMode);
SessionResult LeaveCommandMode(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing = kSessionCommandMode);

// For a sensor an open left in command mode: the bracket only closes it.
struct AlreadyInCommandMode {};
inline constexpr AlreadyInCommandMode kAlreadyInCommandMode{};

// Opens command mode on construction and closes it on every path out of the scope. The closing
// is sent even when the opening failed: a sensor that took the opening without its
// acknowledgement reaching us must not be left in command mode.
class CommandModeBracket {
public:
    explicit CommandModeBracket(KORVEL_RADAR_DEVICE device, const CommandModeTiming& timing = kSessionCommandMode);
    CommandModeBracket(KORVEL_RADAR_DEVICE device, AlreadyInCommandMode,
                       const CommandModeTiming& timing = kSessionCommandMode);
    ~CommandModeBracket();
    CommandModeBracket(const CommandModeBracket&) = delete;
    CommandModeBracket& operator=(const CommandModeBracket&) = delete;

    // The opening's result (success for a bracket made kAlreadyInCommandMode).
    const SessionResult& Entered() const { return m_entered; }
    // Closes now, once: later calls and the destructor send nothing and return the first answer.
    SessionResult Close();

private:
    KORVEL_RADAR_DEVICE m_device;
    CommandModeTiming m_timing;
    SessionResult m_entered;
    SessionResult m_left;
    bool m_open = true;
};
