#include <QJsonObject>
#include <cstdio>

#include "cli_output.h"
#include "cli_support.h"

namespace {
int RunInfo(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() != 1)
        return CliFail(kExitUsage, "usage: quenta-cli info PORT [--baud B] [--json]");
    CliSensor sensor;
    if (const int rc = sensor.Open(pos[0], CliBaud(args), false); rc != kExitOk)
        return rc;
    const SensorIdentity identity = ReadSensorIdentity(sensor.Handle());
    uint32_t bufferMax = 0;
    {
        CommandModeBracket commandMode(sensor.Handle());
        bufferMax = Korvel_Interface_RadarDevice_Protocol_GetWriteBufferMaxSize(sensor.Handle());
    }
    if (!sensor.Close())
        return CliFail(kExitRefused, "the sensor refused to return to function mode");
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
