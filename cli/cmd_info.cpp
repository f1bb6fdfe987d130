/*
 * Prints the firmware version, serial number and largest write request of a sensor. RunInfo opens
 * the sensor, takes the identity and buffer size inside a command mode bracket, and asks again for
 * a missing identity part to learn why it is missing. The bracket and the sensor are closed before
 * any value is printed, so output appears only after every step has succeeded.
 */
#include <QJsonObject>
#include <cstdio>
#include <utility>

#include "cli_output.h"
#include "cli_support.h"

namespace {
// The command words sent again when the matching identity text came back empty.
constexpr uint16_t kWordReadVersion = 0x0000;
constexpr uint16_t kWordReadSerialNumber = 0x0011;
constexpr int kIdentityTimeoutMs = 2000;

int RunInfo(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() != 1)
        return CliFail(kExitUsage, "usage: quenta-cli info PORT [--baud B] [--json]");
    CliSensor sensor;
    if (const int rc = sensor.Open(pos[0], CliBaud(args), false); rc != kExitOk)
        return rc;
    const KORVEL_RADAR_DEVICE device = sensor.Handle();
    const SensorIdentity identity = ReadSensorIdentity(device);
    CommandModeBracket commandMode(device);
    const uint32_t bufferMax = Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(device);
    // The open reads the identity without saying why a part is missing: asking again tells.
    SessionResult identityRead;
    // Each word is paired with a pointer to the text it should have filled, so one loop body
    // serves both parts.
    for (const auto& [word, text] : {std::pair{kWordReadVersion, &identity.version},
                                     std::pair{kWordReadSerialNumber, &identity.serialNumber}}) {
        // Parts that were read are skipped, and after the first failure nothing more is asked, so
        // identityRead keeps the earliest cause.
        if (!identityRead.Ok() || !text->empty())
            continue;
        // The reply is not collected, only its status matters. Even a successful answer is turned
        // into an error below, so an empty version or serial number never reaches the output.
        const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommand(device, word, nullptr, 0, nullptr, 0,
                                                                                  kIdentityTimeoutMs);
        // An answer now, after none at the open, is no identity either.
        identityRead = SessionResult::Of(device, word, status == RADAR_STATUS_OK ? uint16_t(RADAR_STATUS_BAD_ACK) : status);
    }
    // Command mode is closed before either result is judged, so a failed identity read does not
    // leave it open. The identity error is reported first, being the earlier one.
    const SessionResult closed = commandMode.Close();
    if (const int rc = CliStepFailure(identityRead, "reading the sensor's identity"); rc != kExitOk)
        return rc;
    if (const int rc = CliStepFailure(closed, "closing command mode"); rc != kExitOk)
        return rc;
    if (const int rc = sensor.Finish(); rc != kExitOk)
        return rc;
    if (CliJson(args)) {
        PrintJson(QJsonObject{{"firmwareVersion", QString::fromStdString(identity.version)},
                              {"serialNumber", QString::fromStdString(identity.serialNumber)},
                              {"writeBufferMaximum", qint64(bufferMax)}});
    } else {
        std::printf("Firmware version: %s\nSerial number: %s\nWrite buffer maximum: %u\n",
                    identity.version.c_str(), identity.serialNumber.c_str(), bufferMax);
    }
    return kExitOk;
}
}  // namespace

QUENTA_CLI_COMMAND("info",
                   "info PORT [--baud B] [--json]\n"
                   "firmware version, serial number and the largest request the sensor accepts",
                   RunInfo);
