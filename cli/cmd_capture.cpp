/*
 * Records the engineering report stream of a sensor into capture files until a deadline, an
 * interrupt or a failure. RunCapture opens the sensor, then loops: each pass records one segment
 * into its own file and adds its frames and bytes to running totals. With --reconnect, a lost link
 * leads to AwaitSensor and another pass, provided the same serial number answers. After the loop
 * the sensor is released first, then the totals are printed, and only then is the exit code chosen
 * from the last segment's result.
 */
#include <QJsonArray>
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

// Both the recording and the later recount need a listener, but this command uses only their
// totals, so every report is accepted and dropped.
class CNoConsumer final : public IRadarReportListener {
public:
    bool OnRadarReport(const RadarReport&) override { return true; }
};

// Waits for the port to come back and the same sensor to answer on it, until the deadline or an
// interrupt; the port is tried a few times a second, which costs next to nothing while it is gone.
bool AwaitSensor(CliSensor& sensor, uint64_t deadlineMs) {
    // The deadline is tested before each attempt, so once it has passed the function returns false
    // without trying the port again.
    while (!CliInterrupted() && MS_GetTime() < deadlineMs) {
        if (sensor.Reopen())
            return true;
        // A quarter of a second gives about four attempts per second, and the wait can overrun the
        // deadline by roughly that much.
        HQ_Sleep(250);
    }
    return false;
}

int RunCapture(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--seconds", "--dir", "--baud"});
    const std::optional<std::string> secondsText = CliOption(args, "--seconds");
    constexpr const char* kUsage =
        "usage: quenta-cli capture PORT --seconds N [--dir DIR] [--baud B] [--reconnect] [--json]";
    const bool reconnect = CliFlag(args, "--reconnect");
    if (pos.size() != 1 || !secondsText) return CliFail(kExitUsage, "%s", kUsage);
    char* end = nullptr;
    const long seconds = std::strtol(secondsText->c_str(), &end, 10);
    // end must have moved and must stand on the terminator: "60s" stops at the s and is refused,
    // as is empty text. A number too large for long is clamped by strtol to its maximum, which the
    // upper limit then catches.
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
    // Kept from the first open, because after a reconnect the sensor object reports the serial
    // number of whatever answered then.
    const std::string serialNumber = sensor.SerialNumber();
    // Set once, after the open, so the time spent opening is not taken from the recording. Waiting
    // for a lost sensor does count: with --seconds 60 and a 20 second gap, about 40 seconds are
    // recorded.
    const uint64_t deadlineMs = MS_GetTime() + static_cast<uint64_t>(seconds) * 1000;
    // Ctrl+C or SIGTERM ends the recording like its deadline: the file is closed, the sensor returned.
    // With --reconnect a lost sensor is awaited until the deadline and the recording goes on in a
    // new file; every file and the frames of all of them are reported.
    StreamCaptureResult result;
    std::vector<std::string> files;
    uint64_t frames = 0, bytes = 0;
    int reconnects = 0;
    std::string otherSensor;
    for (;;) {
        // result is overwritten on each pass and describes only the latest segment afterwards;
        // what must survive across segments goes into frames, bytes and files.
        result = CaptureEngineeringStream(sensor.Handle(), folder, 0, CliInterruptFlag(), deadlineMs, noConsumer);
        // What the file holds: after a failed write that is less than what arrived, and after an
        // interrupt the scanner stops decoding blocks that were still written.
        uint64_t segmentFrames = result.stats.reports, segmentBytes = result.bytes;
        if ((result.writeFailed || CliInterrupted()) && !result.files.empty()) {
            CCaptureFileReader reader;
            // Reading the file back counts the frames that are really in it, so the summary agrees
            // with what a later decode finds.
            segmentFrames = reader.Load(result.files.front(), noConsumer).reports;
            segmentBytes = result.bytesWritten;
        }
        frames += segmentFrames;
        bytes += segmentBytes;
        // The totals are updated before any break is considered, so the last, possibly partial,
        // segment is included.
        files.insert(files.end(), result.files.begin(), result.files.end());
        // Only a lost link with --reconnect leads to another pass. A failed write ends the capture
        // even if the link was lost too, since a new file would not cure it.
        if (!reconnect || !result.linkLost || result.writeFailed)
            break;
        std::fprintf(stderr, "quenta-cli: the sensor went away; waiting for it to return\n");
        // Leaving here keeps result.linkLost set, and that selects the message and exit code after
        // the loop.
        if (!AwaitSensor(sensor, deadlineMs))
            break;
        // Another device may have been plugged into the same port. Recording it would mix two
        // sensors in one capture, so the loop stops and remembers its serial number for the
        // message.
        if (sensor.SerialNumber() != serialNumber) {
            otherSensor = sensor.SerialNumber();
            break;
        }
        ++reconnects;
        std::fprintf(stderr, "quenta-cli: the sensor is back; recording into a new file\n");
    }
    // The sensor is released before anything is reported, so every exit below leaves it finished.
    // The outcome is held back until the more specific causes have been checked.
    const int finished = sensor.Finish();

    if (CliJson(args)) {
        // file names the first segment and is JSON null when no file came into being; the complete
        // list is added only with --reconnect.
        QJsonObject out{{"file", files.empty() ? QJsonValue() : QString::fromStdString(files.front())},
                        {"frames", qint64(frames)},
                        {"bytes", qint64(bytes)},
                        {"interrupted", CliInterrupted()}};
        if (reconnect) {
            QJsonArray fileList;
            for (const std::string& file : files) fileList.append(QString::fromStdString(file));
            out.insert("files", fileList);
            out.insert("reconnects", reconnects);
        }
        PrintJson(out);
    } else {
        for (const std::string& file : files) std::printf("File: %s\n", file.c_str());
        std::printf("Frames: %" PRIu64 "\nBytes: %" PRIu64 "\n", frames, bytes);
        if (reconnect) std::printf("Reconnects: %d\n", reconnects);
    }
    // Tested before linkLost, which is also set in this case and would otherwise claim that no
    // sensor came back.
    if (!otherSensor.empty())
        return CliFail(kExitNoSensor, "a different sensor (SN %s) came back in place of SN %s; the capture was stopped",
                       otherSensor.c_str(), serialNumber.c_str());
    if (!result.fileOpened) return CliFail(kExitFile, "cannot create a capture file in %s", folder.c_str());
    if (result.writeFailed)
        return CliFail(kExitFile, "writing %s failed (%s); the capture was stopped", result.files.front().c_str(),
                       result.writeError.c_str());
    if (result.linkLost)
        return CliFail(kExitNoSensor, reconnect ? "the sensor went away and did not return before the end"
                                                : "the sensor went away during the capture");
    if (const int rc = CliStepFailure(result.started.First(), "switching the sensor to engineering mode"); rc != kExitOk)
        return rc;
    if (const int rc = CliStepFailure(result.stopped.First(), "switching the sensor back to data-transfer mode");
        rc != kExitOk)
        return rc;
    if (finished != kExitOk) return finished;
    // An interrupted capture still prints its summary above, but ends with its own exit code so
    // that a script can tell it from a full-length one.
    if (CliInterrupted()) return CliFail(kExitInterrupted, "interrupted; the file holds what was recorded until then");
    return kExitOk;
}

}  // namespace

QUENTA_CLI_COMMAND("capture",
                   "capture PORT --seconds N [--dir DIR] [--baud B] [--reconnect] [--json]\n"
                   "record the report stream into a new RadarData_ file; Ctrl+C (SIGINT) or SIGTERM ends\n"
                   "the recording early with the file closed and the sensor in function mode\n"
                   "--seconds N\tlength of the recording, whole seconds from 1 to 604800\n"
                   "--dir DIR\tfolder of the file (default: SaveData in the program folder)\n"
                   "--reconnect\twait for a sensor that goes away and record on into a new file",
                   RunCapture);
