#include <QJsonObject>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>

#include "CaptureReader.h"
#include "Korvel_Common.h"
#include "StreamCapture.h"
#include "cli_interrupt.h"
#include "cli_output.h"
#include "cli_support.h"

namespace {

class CNoConsumer final : public IRadarReportListener {
public:
    bool OnRadarReport(const RadarReport&) override { return true; }
};

int RunCapture(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--seconds", "--dir", "--baud"});
    const std::optional<std::string> secondsText = CliOption(args, "--seconds");
    constexpr const char* kUsage = "usage: quenta-cli capture PORT --seconds N [--dir DIR] [--baud B] [--json]";
    if (pos.size() != 1 || !secondsText) return CliFail(kExitUsage, "%s", kUsage);
    char* end = nullptr;
    const long seconds = std::strtol(secondsText->c_str(), &end, 10);
    if (end == secondsText->c_str() || *end != '\0' || seconds < 1 || seconds > 7 * 24 * 3600)
        return CliFail(kExitUsage, "--seconds takes a whole number of seconds from 1 to 604800");

    std::string folder;
    if (const std::optional<std::string> dir = CliOption(args, "--dir")) {
        folder = *dir;
    } else {
        CBaseStringW home;
        GetProgramPathW(0, home);
        CombinePathNameW(folder, home, "SaveData");
    }
    if (!RecursiveCreateDirectoryW(folder)) return CliFail(kExitFile, "cannot create the folder %s", folder.c_str());

    CliSensor sensor;
    if (const int rc = sensor.Open(pos[0], CliBaud(args), false); rc != kExitOk) return rc;
    CNoConsumer noConsumer;
    // Ctrl+C or SIGTERM ends the recording like its deadline: the file is closed, the sensor returned.
    const StreamCaptureResult result =
        CaptureEngineeringStream(sensor.Handle(), folder, 0, CliInterruptFlag(),
                                 MS_GetTime() + static_cast<uint64_t>(seconds) * 1000, noConsumer);
    const int finished = sensor.Finish();

    // What the file holds: after a failed write that is less than what arrived.
    uint64_t frames = result.stats.reports, bytes = result.bytes;
    if (result.writeFailed && !result.files.empty()) {
        CCaptureFileReader reader;
        frames = reader.Load(result.files.front(), noConsumer).reports;
        bytes = result.bytesWritten;
    }
    if (CliJson(args)) {
        PrintJson(QJsonObject{{"file", result.files.empty() ? QJsonValue() : QString::fromStdString(result.files.front())},
                              {"frames", qint64(frames)},
                              {"bytes", qint64(bytes)},
                              {"interrupted", CliInterrupted()}});
    } else {
        if (!result.files.empty()) std::printf("File: %s\n", result.files.front().c_str());
        std::printf("Frames: %" PRIu64 "\nBytes: %" PRIu64 "\n", frames, bytes);
    }
    if (!result.fileOpened) return CliFail(kExitFile, "cannot create a capture file in %s", folder.c_str());
    if (result.writeFailed)
        return CliFail(kExitFile, "writing %s failed (%s); the capture was stopped", result.files.front().c_str(),
                       result.writeError.c_str());
    if (result.linkLost) return CliFail(kExitNoSensor, "the sensor went away during the capture");
    if (const int rc = CliStepFailure(result.started.First(), "switching the sensor to engineering mode"); rc != kExitOk)
        return rc;
    if (const int rc = CliStepFailure(result.stopped.First(), "switching the sensor back to data-transfer mode");
        rc != kExitOk)
        return rc;
    if (finished != kExitOk) return finished;
    if (CliInterrupted()) return CliFail(kExitInterrupted, "interrupted; the file holds what was recorded until then");
    return kExitOk;
}

}  // namespace

QUENTA_CLI_COMMAND("capture",
                   "capture PORT --seconds N [--dir DIR] [--baud B] [--json]\n"
                   "record the report stream into a new RadarData_ file; Ctrl+C (SIGINT) or SIGTERM ends\n"
                   "the recording early with the file closed and the sensor in function mode\n"
                   "--seconds N\tlength of the recording, whole seconds from 1 to 604800\n"
                   "--dir DIR\tfolder of the file (default: SaveData in the program folder)",
                   RunCapture);
