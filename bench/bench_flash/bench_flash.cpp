// Download of a 256 KiB image into the simulated bootloader over a line modelled at 256000 baud
// with a 1 ms turnaround per packet, against the stop-and-wait floor of that line: the wire time
// of every packet and acknowledgement plus the turnarounds.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "FirmwareImage.h"
#include "FirmwareSession.h"
#include "FirmwareTexts.h"
#include "Korvel_Common.h"
#include "SimulatedSensor.h"
#include "bootloader.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kBaud = 256000;
constexpr double kTurnaroundMs = 1.0;
constexpr uint16_t kPacketLimit = 256;
constexpr uint32_t kImageBytes = 256 * 1024;
constexpr double kAckFrameBytes = 18;  // 6 bytes of acknowledgement in a command frame

// Notes when the packets start and when the last one was acknowledged.
class TimingView : public IFirmwareView {
public:
    void AppendLog(const std::string& text) override {
        if (text == FirmwareText(kTextDownloading))
            start = Clock::now();
        if (text == FirmwareText(kTextDownloadOk))
            end = Clock::now();
        std::fputs(text.c_str(), stderr);
    }
    void ShowMessage(const std::string& text, FirmwareMessage) override { std::fprintf(stderr, "%s\n", text.c_str()); }
    void SetLabel(FirmwareLabel, const std::string&) override {}
    void SetPartitions(const std::vector<int>&) override {}
    void SetDownloadProgressRange(uint32_t) override {}
    void SetDownloadProgress(uint32_t) override {}
    void SetDownloadingVisible(bool) override {}
    void ScrollLogToEnd() override {}
    void SetVersionProgress(int) override {}
    Clock::time_point start, end;
};

double FloorSeconds(uint32_t size, uint32_t limit) {
    const uint32_t chunk = limit - kPacketOverheadBytes;
    double seconds = 0;
    for (uint32_t sent = 0; sent < size; sent += chunk) {
        const uint32_t data = std::min(chunk, size - sent);
        const uint32_t fill = sent + data == size ? ImageFillCount(size) : 0;
        const double requestBytes = kPacketHeaderBytes + data + fill + 12;
        seconds += (requestBytes + kAckFrameBytes) * 10.0 / kBaud + kTurnaroundMs / 1000.0;
    }
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir home;
    SetProgramPathOverride(home.path().toStdString());

    quenta_sim::SimConfig config;
    config.paced = true;
    config.baud = kBaud;
    config.bootloaderPacketLimit = kPacketLimit;
    quenta_sim::SimulatedSensor sensor(config);
    quenta_sim::BootloaderOptions options;
    options.lineBaud = kBaud;
    options.turnaroundMs = kTurnaroundMs;
    quenta_sim::setBootloaderOptions(sensor, options);
    if (!sensor.start()) {
        std::fprintf(stderr, "cannot start the simulated sensor: %s\n", sensor.lastError().c_str());
        return 1;
    }
    sensor.post([](quenta_sim::SimContext& ctx) { ctx.setPersonality(quenta_sim::Personality::Bootloader, kBaud); });
    while (sensor.personality() != quenta_sim::Personality::Bootloader)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::vector<char> image(kImageBytes);
    std::mt19937 random(1);
    for (char& b : image)
        b = char(random());
    const std::string path = home.filePath("image.bin").toStdString();
    std::ofstream(path, std::ios::binary).write(image.data(), std::streamsize(image.size()));

    CFirmwareSession session;
    FirmwareSerialSettings settings;
    settings.port = RegisterSerialPortPath(sensor.devicePath(), "simulated bootloader");
    settings.baud = kBaud;
    session.SetSerialSettings(settings);
    TimingView view;
    static std::vector<Clock::time_point> acks;
    acks.reserve(kImageBytes / (kPacketLimit - kPacketOverheadBytes) + 2);
    session.SetPacketObserver([](void*, uint32_t, uint32_t) { acks.push_back(Clock::now()); }, nullptr);
    if (!session.GetFirmwareInfo(view) || !session.InBootloader() ||
        !session.DownloadFirmware(view, 0, path)) {
        std::fprintf(stderr, "download failed\n");
        return 1;
    }
    const double seconds = std::chrono::duration<double>(view.end - view.start).count();
    const double floor = FloorSeconds(kImageBytes, kPacketLimit);
    // Time between acknowledgements of full packets, against the line's time for one.
    std::vector<double> gaps;
    for (size_t i = 1; i + 1 < acks.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(acks[i] - acks[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    const double lineMs = (kPacketLimit + kAckFrameBytes) * 10.0 * 1000.0 / kBaud + kTurnaroundMs;
    std::printf("image_bytes: %u\n", kImageBytes);
    std::printf("packets: %zu\n", quenta_sim::bootloaderRecord(sensor).packetSerials.size());
    std::printf("download_seconds: %.3f\n", seconds);
    std::printf("floor_seconds: %.3f\n", floor);
    if (!gaps.empty()) {
        std::printf("packet_line_ms: %.3f\n", lineMs);
        std::printf("packet_gap_min_ms: %.3f\n", gaps.front());
        std::printf("packet_gap_p50_ms: %.3f\n", gaps[gaps.size() / 2]);
        std::printf("packet_gap_p90_ms: %.3f\n", gaps[gaps.size() * 9 / 10]);
    }
    std::printf("download_vs_floor_ratio: %.4f\n", seconds / floor);
    UnregisterSerialPortPath(sensor.devicePath());
    return 0;
}
