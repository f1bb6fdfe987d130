// quenta-cli firmware info|flash: the firmware window's bootloader conversation, printing its log.
#include <cstdio>
#include <string>

#include "FirmwareSession.h"
#include "FirmwareView.h"
#include "Korvel_Common.h"
#include "cli_support.h"

namespace {

std::string WithoutLineEnd(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Log lines and labels on standard output, message boxes on standard error.
class ConsoleFirmwareView : public IFirmwareView {
public:
    void AppendLog(const std::string& text) override { std::printf("%s\n", WithoutLineEnd(text).c_str()); }
    void ShowMessage(const std::string& text, FirmwareMessage) override {
        std::fprintf(stderr, "quenta-cli: %s\n", WithoutLineEnd(text).c_str());
        failed = true;
    }
    void SetLabel(FirmwareLabel label, const std::string& text) override {
        if (label == FirmwareLabel::DownloadProgressText) {
            progressText = WithoutLineEnd(text);
            return;
        }
        if (label != FirmwareLabel::DeviceId)  // the device id is logged already
            std::printf("%s\n", WithoutLineEnd(text).c_str());
    }
    void SetPartitions(const std::vector<int>& partitions) override {
        std::string line = "Partitions:";
        for (int p : partitions)
            line += " App" + std::to_string(p);
        std::printf("%s\n", partitions.empty() ? "Partitions: none" : line.c_str());
    }
    void SetDownloadProgressRange(uint32_t range) override { m_range = range; }
    // One line per tenth of the image.
    void SetDownloadProgress(uint32_t value) override {
        const int tenth = m_range ? int(uint64_t(value) * 10 / m_range) : 0;
        if (value > 0 && tenth != m_lastTenth) {
            m_lastTenth = tenth;
            std::printf("%s\n", progressText.c_str());
            std::fflush(stdout);
        }
    }
    void SetDownloadingVisible(bool) override {}
    void ScrollLogToEnd() override {}
    void SetVersionProgress(int) override {}

    bool failed = false;
    std::string progressText;

private:
    uint32_t m_range = 0;
    int m_lastTenth = -1;
};

// Resolves PORT into the session and reads what the sensor runs (which also tells whether it is
// in its bootloader and which partitions it offers); 0 or the exit code after a message.
int OpenAndReadInfo(CFirmwareSession& session, ConsoleFirmwareView& view, const std::string& portText,
                    const CliArgs& args) {
    std::string error;
    int exitCode = kExitOk;
    const int port = ResolvePortNumber(portText, error, exitCode);
    if (port <= 0)
        return CliFail(exitCode, "%s", error.c_str());
    FirmwareSerialSettings settings;
    settings.port = port;
    settings.baud = uint32_t(CliBaud(args));
    session.SetSerialSettings(settings);
    if (!session.GetFirmwareInfo(view))
        return view.failed ? kExitNoSensor : kExitRefused;
    return kExitOk;
}

int RunFirmwareInfo(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud"});
    if (pos.size() != 1)
        return CliFail(kExitUsage, "usage: quenta-cli firmware info PORT [--baud B]");
    CFirmwareSession session;
    ConsoleFirmwareView view;
    return OpenAndReadInfo(session, view, pos[0], args);
}

int RunFirmwareFlash(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--baud", "--partition"});
    if (pos.size() != 2)
        return CliFail(kExitUsage, "usage: quenta-cli firmware flash PORT IMAGE [--partition N] [--baud B]");
    int partition = -1;
    if (const auto text = CliOption(args, "--partition")) {
        const bool digits =
            !text->empty() && text->size() <= 2 && text->find_first_not_of("0123456789") == std::string::npos;
        partition = digits ? std::atoi(text->c_str()) : -1;
        if (partition < 0 || partition > 31)
            return CliFail(kExitUsage, "--partition takes a partition number 0..31");
    }
    if (!IsFileExistW(pos[1]))
        return CliFail(kExitFile, "cannot read %s", pos[1].c_str());
    CFirmwareSession session;
    ConsoleFirmwareView view;
    if (const int rc = OpenAndReadInfo(session, view, pos[0], args); rc != kExitOk)
        return rc;
    if (partition < 0)
        partition = session.Partition();
    return session.DownloadFirmware(view, partition, pos[1]) ? kExitOk : kExitRefused;
}

}  // namespace

QUENTA_CLI_COMMAND("firmware info", "firmware info PORT [--baud B]   running firmware, device id, partitions",
                   RunFirmwareInfo);
QUENTA_CLI_COMMAND("firmware flash",
                   "firmware flash PORT IMAGE [--partition N] [--baud B]   send an image into a partition",
                   RunFirmwareFlash);
