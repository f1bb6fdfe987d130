/*
 * Turns the handshake choice into the three integer switches the device library's open takes, and
 * fetches the identity texts from the same device handle afterwards.
 */
#include "SensorOpen.h"

#include "CommandMode.h"

SessionResult OpenSensorPort(KORVEL_RADAR_DEVICE device, const SerialSettings& settings, OpenHandshake handshake,
                             const OpenTiming& timing) {
    // The switches stay, identity and required come out as 1, 1, 1 for StayInCommandMode, 0, 1, 1
    // for LeaveCommandMode, 0, 1, 0 for IdentityIfAnswering and 0, 0, 0 for None.
    const int stay = handshake == OpenHandshake::StayInCommandMode ? 1 : 0;
    const int identity = handshake == OpenHandshake::None ? 0 : 1;
    const int required = stay || handshake == OpenHandshake::LeaveCommandMode ? 1 : 0;
    const int opened = Korvel_Interface_RadarDevice_Serial_OpenByPortNum(
        device, settings.port, int(settings.baud), settings.byteSize, settings.parity, settings.stopBits,
        kSessionCommandMode.protocolVersion, stay, identity, required, timing.handshakeTimeoutMs,
        timing.settleDelayMs);
    return opened ? SessionResult() : SessionResult::NotOpened();
}

SensorIdentity ReadSensorIdentity(KORVEL_RADAR_DEVICE device) {
    SensorIdentity identity;
    Korvel_Interface_RadarDevice_GetVersion(device, identity.version);
    Korvel_Interface_RadarDevice_GetSerialNumber(device, identity.serialNumber);
    return identity;
}
