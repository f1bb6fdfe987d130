#pragma once
// Opening a serial port onto the sensor and what the open reads from it.
#include <cstdint>
#include <string>

#include "Korvel_DataProcess.h"
#include "SessionResult.h"

constexpr int kNoPort = -1;

struct SerialSettings {
    int port = kNoPort;  // the number of a "COM<n>" entry of the port list
    uint32_t baud = 115200;
    uint8_t byteSize = 8;
    uint8_t parity = 0;
    uint8_t stopBits = 0;
};

struct OpenTiming {
    int handshakeTimeoutMs;  // how long the open repeats 0x00FF
    int settleDelayMs;       // the pause after the port opens, before anything is sent
};

inline constexpr OpenTiming kSessionOpen{500, 150};
inline constexpr OpenTiming kFirmwareOpen{500, 50};
// For a link that needs no settling, such as the simulated sensor's pseudo-terminal.
inline constexpr OpenTiming kImmediateOpen{500, 0};

enum class OpenHandshake {
    None,                 // the port only: a sensor in its bootloader does not take command mode
    IdentityIfAnswering,  // the identity when a sensor takes the handshake; the port stays open either way
    LeaveCommandMode,     // handshake and identity, then command mode is closed again
    StayInCommandMode,    // handshake and identity, the caller goes on in command mode
};

// A failed open (bad settings, unknown or busy port, no sensor taking the handshake) leaves the
// port closed.
SessionResult OpenSensorPort(KORVEL_RADAR_DEVICE device, const SerialSettings& settings, OpenHandshake handshake,
                             const OpenTiming& timing = kSessionOpen);

// The version (0x0000) and serial number (0x0011) the last open read; empty texts when not read.
struct SensorIdentity {
    std::string version;
    std::string serialNumber;
    bool Complete() const { return !version.empty() && !serialNumber.empty(); }
};
SensorIdentity ReadSensorIdentity(KORVEL_RADAR_DEVICE device);
