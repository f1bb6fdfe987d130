// quenta-cli firmware info|flash: the firmware window's bootloader conversation, printing its log.
// A flash checks everything it can before the sensor is reset, and every failure after the reset
// says how to get the sensor out of its bootloader again.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <string>

#include "FirmwareImage.h"
#include "FirmwareSession.h"
#include "FirmwareTexts.h"
#include "FirmwareView.h"
#include "Korvel_Common.h"
#include "cli_output.h"
#include "cli_status.h"
#include "cli_support.h"

namespace {

// Removes every trailing line feed and carriage return, so "done\r\n" becomes "done"; line breaks
// inside the text stay. The callers add their own single newline.
std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Log lines and labels on standard output (none with --json), message boxes on standard error.
class ConsoleFirmwareView : public IFirmwareView {
public:
    // quiet silences only Print. The fields below are still filled and messages still reach
    // standard error, which is what lets the JSON output be built from them.
    explicit ConsoleFirmwareView(bool quiet) : m_quiet(quiet) {}

    void AppendLog(const std::string& text) override { Print(text); }
    void ShowMessage(const std::string& text, FirmwareMessage) override {
        // The message is stored even while it is held back, because callers use a non-empty
        // message to tell one kind of failure from another.
        message = WithoutLineEnd(text);
        if (!holdMessages)
            std::fprintf(stderr, "quenta-cli: %s\n", message.c_str());
    }
    void SetLabel(FirmwareLabel label, const std::string& text) override {
        // Labels that return are only remembered, while those that break are printed as well. The
        // progress text is one of the first kind, as SetDownloadProgress prints it at its own
        // pace.
        switch (label) {
        case FirmwareLabel::DownloadProgressText: progressText = WithoutLineEnd(text); return;
        case FirmwareLabel::DeviceId: deviceIdText = WithoutLineEnd(text); return;  // logged already
        case FirmwareLabel::RunningMode: runningModeText = WithoutLineEnd(text); break;
        case FirmwareLabel::FileSize: imageAnnounced = true; break;  // shown only once the sensor is in its bootloader
        default: break;
        }
        Print(text);
    }
    void SetPartitions(const std::vector<int>& offered) override {
        partitions = offered;
        std::string line = "Partitions:";
        for (int p : offered)
            line += " App" + std::to_string(p);
        // The list is stored before it is printed, since the flash checks its partition against it
        // and the recovery hint takes its first entry.
        Print(offered.empty() ? "Partitions: none" : line);
    }
    void SetDownloadProgressRange(uint32_t range) override { m_range = range; }
    // One line per tenth of the image.
    void SetDownloadProgress(uint32_t value) override {
        // The product is formed in 64 bits because value times 10 overflows 32 bits from 429496730
        // on. For a range of 50000, a value of 12000 gives 120000 / 50000 = tenth 2. A range of 0,
        // as before it is set, counts as tenth 0 instead of dividing by zero.
        const int tenth = m_range ? int(uint64_t(value) * 10 / m_range) : 0;
        // Prints only when the tenth changes, so many small steps within one tenth give a single
        // line. A value of 0 prints nothing.
        if (value > 0 && tenth != m_lastTenth) {
            m_lastTenth = tenth;
            Print(progressText);
            // Standard output is usually block-buffered when it goes to a pipe or file; without
            // the flush the progress would show up only in bulk.
            std::fflush(stdout);
        }
    }
    // These calls only move or show window elements, which have no counterpart on a console.
    void SetDownloadingVisible(bool) override {}
    void ScrollLogToEnd() override {}
    void SetVersionProgress(int) override {}

    bool holdMessages = false;  // keep the message for the caller to judge
    std::string message;
    std::string progressText;
    std::string runningModeText;
    std::string deviceIdText;
    std::vector<int> partitions;
    // Set once the file size label arrives. RunFirmwareFlash uses it after a failure to tell
    // whether the sensor got as far as its bootloader.
    bool imageAnnounced = false;

private:
    void Print(const std::string& text) {
        if (!m_quiet)
            std::printf("%s\n", WithoutLineEnd(text).c_str());
    }

    bool m_quiet;
    uint32_t m_range = 0;
    // Starts at a value no tenth can have, so the first progress above 0 prints even though it is
    // still in tenth 0.
    int m_lastTenth = -1;
};

// Joins the numbers for a message: partitions 0 and 1 give "0, 1", an empty list gives "none".
std::string PartitionList(const std::vector<int>& partitions) {
    std::string list;
    for (int p : partitions)
        list += (list.empty() ? "" : ", ") + std::to_string(p);
    return list.empty() ? "none" : list;
}

// Builds a command line to show to the user. IMAGE stays a placeholder, and so does N when no
// partition is known; otherwise the first entry is filled in, as in "--partition 1".
std::string RecoveryCommand(const std::string& port, const std::vector<int>& partitions) {
    return "quenta-cli firmware flash " + port + " IMAGE --partition " +
           (partitions.empty() ? std::string("N") : std::to_string(partitions.front()));
}

// Resolves PORT into the session and reads what the sensor runs (which also tells whether it is
// in its bootloader and which partitions it offers); kExitOk or the exit code after a message.
int OpenAndReadInfo(CFirmwareSession& session, ConsoleFirmwareView& view, const std::string& portText,
                    const CliArgs& args) {
    std::string error;
    int exitCode = kExitOk;
    // A result of 0 or less means that PORT was not resolved; the message and exit code then come
    // from error and exitCode.
    const int port = ResolvePortNumber(portText, error, exitCode);
    if (port <= 0)
        return CliFail(exitCode, "%s", error.c_str());
    FirmwareSerialSettings settings;
    settings.port = port;
    settings.baud = uint32_t(CliBaud(args));
    session.SetSerialSettings(settings);
    // Messages are held only during this read, so that a failure is reported once, by the code
    // below and with a fitting exit code. Afterwards they print again, which the flash relies on.
    view.holdMessages = true;
    const bool read = session.GetFirmwareInfo(view);
    view.holdMessages = false;
    if (read)
        return kExitOk;
    if (!view.message.empty()) {  // the port did not open
        // The device's own open error gives a more exact report than the session's message, so it
        // is preferred whenever there is one.
        if (Korvel_Interface_RadarDevice_Serial_GetOpenError(session.Device()) != RADAR_OPEN_OK)
            return CliOpenFailure(session.Device(), portText, int(settings.baud));
        return CliFail(kExitNoPort, "%s", view.message.c_str());
    }
    // No message means that the port opened but a command failed. A timeout or a closed port
    // counts as a missing sensor; any other status means that the sensor answered and refused.
    const uint16_t status = session.LastFailedStatus();
    return CliFail(status == RADAR_STATUS_ACK_TIMEOUT || status == RADAR_STATUS_NOT_OPEN ? kExitNoSensor : kExitRefused,
                   "reading the firmware information failed: %s",
                   DescribeCommandFailure(session.LastFailedWord(), status).c_str());
}

// Takes the mode from the end of the stored label, so a text ending in "App0" yields App0 whatever
// precedes it. The length is tested first because the subtraction is unsigned: on a shorter label
// it would wrap, and compare would throw for a position past the end.
std::string RunningModeOf(const ConsoleFirmwareView& view) {
    for (const char* name : {"BootLoader", "App0", "App1"})
        if (view.runningModeText.size() >= std::strlen(name) &&
            view.runningModeText.compare(view.runningModeText.size() - std::strlen(name), std::string::npos, name) == 0)
            return name;
    return "Unknown";
}

int RunFirmwareInfo(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() != 1)
        return CliFail(kExitUsage, "usage: quenta-cli firmware info PORT [--baud B] [--json]");
    const bool json = CliJson(args);
    CFirmwareSession session;
    ConsoleFirmwareView view(json);
    if (const int rc = OpenAndReadInfo(session, view, pos[0], args); rc != kExitOk)
        return rc;
    // Empty unless the sensor is in its bootloader, so the tests below use it as that flag as
    // well.
    const std::string recovery =
        session.InBootloader()
            ? "the sensor is waiting in its bootloader; recover it with '" + RecoveryCommand(pos[0], view.partitions) + "'"
            : std::string();
    if (json) {
        QJsonArray partitions;
        for (int p : view.partitions)
            partitions.append(p);
        // The device id is known only as label text, so the number is cut out from its "0x" on:
        // "0x1A2B" becomes 6699. A label without "0x" leaves deviceId out of the document.
        const size_t hex = view.deviceIdText.find("0x");
        QJsonObject document{{"runningMode", QString::fromStdString(RunningModeOf(view))},
                             {"inBootloader", session.InBootloader()},
                             {"partitions", partitions}};
        if (hex != std::string::npos)
            document["deviceId"] = qint64(std::stoull(view.deviceIdText.substr(hex), nullptr, 16));
        if (!recovery.empty())
            document["recovery"] = QString::fromStdString(RecoveryCommand(pos[0], view.partitions));
        PrintJson(document);
    } else if (!recovery.empty()) {
        // Only the note is left to print in text mode; the view already printed the mode and
        // partitions as they were read.
        std::printf("Note: %s\n", recovery.c_str());
    }
    return kExitOk;
}

// The image must be a readable, non-empty regular file before the sensor is touched.
int CheckImage(const std::string& path) {
    // The tests run from the most basic cause to the most specific, so a missing file is not
    // reported as unreadable or empty.
    const QFileInfo info(QString::fromStdString(path));
    if (!info.exists())
        return CliFail(kExitFile, "cannot read %s: no such file", path.c_str());
    if (!info.isFile())
        return CliFail(kExitFile, "cannot read %s: not a regular file", path.c_str());
    if (!info.isReadable())
        return CliFail(kExitFile, "cannot read %s: permission denied", path.c_str());
    if (info.size() == 0)
        return CliFail(kExitFile, "%s is empty", path.c_str());
    // An oversized image is refused here, while the sensor still runs its normal firmware.
    if (info.size() > kMaxFirmwareImageBytes)
        return CliFail(kExitFile, "%s is %lld bytes, more than a firmware image may hold (%lld)", path.c_str(),
                       static_cast<long long>(info.size()), static_cast<long long>(kMaxFirmwareImageBytes));
    return kExitOk;
}

int RunFirmwareFlash(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--partition"});
    if (pos.size() != 2)
        return CliFail(kExitUsage, "usage: quenta-cli firmware flash PORT IMAGE [--partition N] [--baud B]");
    // -1 means that no partition was asked for; the session's own choice replaces it once the
    // sensor has been read.
    int partition = -1;
    if (const auto text = CliOption(args, "--partition")) {
        // Digits only, at most two, which refuses signs and keeps atoi within range. "40" passes
        // this test and is then caught by the limit of 31; "-1" and "007" already fail here.
        const bool digits =
            !text->empty() && text->size() <= 2 && text->find_first_not_of("0123456789") == std::string::npos;
        partition = digits ? std::atoi(text->c_str()) : -1;
        if (partition < 0 || partition > 31)
            return CliFail(kExitUsage, "--partition takes a partition number 0..31");
    }
    if (const int rc = CheckImage(pos[1]); rc != kExitOk)
        return rc;
    CFirmwareSession session;
    ConsoleFirmwareView view(false);
    if (const int rc = OpenAndReadInfo(session, view, pos[0], args); rc != kExitOk)
        return rc;
    // Remembered before the flash starts, because a failure message has to know where the sensor
    // was beforehand, and the session's state may have changed by then.
    const bool wasInBootloader = session.InBootloader();
    if (partition < 0)
        partition = session.Partition();
    // Covers a partition from the command line as well as the session's default. Up to here the
    // sensor has only been read, so the message can say that nothing was changed.
    if (std::find(view.partitions.begin(), view.partitions.end(), partition) == view.partitions.end())
        return CliFail(kExitBadValue, "partition %s is not one the sensor offers (it offers: %s); nothing was changed",
                       partition < 0 ? "(none given)" : std::to_string(partition).c_str(),
                       PartitionList(view.partitions).c_str());
    if (wasInBootloader)
        std::puts("The sensor is waiting in its bootloader: flashing it directly.");
    if (session.DownloadFirmware(view, partition, pos[1]))
        return kExitOk;
    if (!view.message.empty()) {  // refused before anything was sent (port, image)
        if (Korvel_Interface_RadarDevice_Serial_GetOpenError(session.Device()) != RADAR_OPEN_OK)
            return CliOpenFailure(session.Device(), pos[0], CliBaud(args));
        return CliFail(kExitFile, "the flash did not start; the sensor was not changed");
    }
    // Without a message the failure came from a command to the sensor, so the last failed word and
    // status describe it.
    const std::string failure = DescribeCommandFailure(session.LastFailedWord(), session.LastFailedStatus());
    // No image size was announced and the sensor was not in its bootloader at the start, so the
    // reset itself failed and its state is uncertain. The user is sent to the info command rather
    // than given a recovery command that might not apply.
    if (!view.imageAnnounced && !wasInBootloader)
        return CliFail(kExitRefused,
                       "the reset into the bootloader failed (%s); see where the sensor is with 'quenta-cli firmware "
                       "info %s'",
                       failure.c_str(), pos[0].c_str());
    // The partition chosen for this run is passed as the only entry, so the suggested command
    // repeats the same target.
    return CliFail(kExitRefused, "flashing failed: %s; the sensor is waiting in its bootloader, recover it with '%s'",
                   failure.c_str(), RecoveryCommand(pos[0], {partition}).c_str());
}

}  // namespace

QUENTA_CLI_COMMAND("firmware info",
                   "firmware info PORT [--baud B] [--json]\n"
                   "running firmware, device id and the partitions the sensor offers; says so when the\n"
                   "sensor is waiting in its bootloader, with the command that recovers it",
                   RunFirmwareInfo);
QUENTA_CLI_COMMAND("firmware flash",
                   "firmware flash PORT IMAGE [--partition N] [--baud B]\n"
                   "send an image into a partition; the image and the partition are checked before the sensor\n"
                   "is reset into its bootloader, and a sensor already waiting there is flashed directly;\n"
                   "a flash runs to its end once started (Ctrl+C is taken only when it has finished)\n"
                   "--partition N\tthe partition to program (default: the first the sensor offers)",
                   RunFirmwareFlash);
