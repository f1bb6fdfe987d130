// Download of a 256 KiB image into the simulated bootloader over a line modelled at 256000 baud
// with a 1 ms turnaround per packet, against the stop-and-wait floor of that line: the wire time
// of every packet and acknowledgement plus the turnarounds. The measured span holds the data
// packets only (from the log line before the first to the one after the last acknowledgement),
// as the floor does.
//
// Beside it the same image goes to the same bootloader from the plainest host: one thread that
// writes each packet to the terminal and waits in poll for its acknowledgement. What that host
// needs beyond the floor is the pseudo-terminal's and the machine's share, so the ratio of the two
// downloads is the program's own. Per packet, the bootloader's record splits the time beyond the
// floor into how late its acknowledgement left against the modelled line (the simulation's own
// error) and the round trip from that acknowledgement leaving to the next packet arriving (both
// hand-overs of the terminal plus the host's handling), with the median packet's whole cycle
// against its line time.
#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <fstream>
#include <mutex>
#include <random>
#include <thread>

#include "FirmwareImage.h"
#include "FirmwareSession.h"
#include "FirmwareTexts.h"
#include "FrameTags.h"
#include "Korvel_Common.h"
#include "LittleEndian.h"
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

double Us(Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); }

double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.empty() ? -1 : sum / double(values.size());
}

// The bootloader's view of the last image: lateness of its acknowledgements against the line
// model and the round trips through the host, in microseconds.
void PrintPacketTimes(const char* prefix, const quenta_sim::BootloaderRecord& record) {
    std::vector<double> late, roundTrips, cycles;
    const size_t packets = std::min(record.packetArrivals.size(), record.acknowledgementsSent.size());
    for (size_t i = 0; i < packets; ++i) {
        const double requestBytes = record.packetDataSizes[i] + kPacketHeaderBytes + 12;
        const double modelledUs = ((requestBytes + kAckFrameBytes) * 10.0 / kBaud + kTurnaroundMs / 1000.0) * 1e6;
        late.push_back(Us(record.acknowledgementsSent[i] - record.packetArrivals[i]) - modelledUs);
        if (i + 1 < packets) {
            roundTrips.push_back(Us(record.packetArrivals[i + 1] - record.acknowledgementsSent[i]));
            cycles.push_back(Us(record.packetArrivals[i + 1] - record.packetArrivals[i]) / modelledUs);
        }
    }
    std::printf("%s_ack_late_mean_us: %.1f\n", prefix, Mean(late));
    std::printf("%s_ack_late_p50_us: %.1f\n", prefix, Percentile(late, 0.5));
    std::printf("%s_round_trip_mean_us: %.1f\n", prefix, Mean(roundTrips));
    std::printf("%s_round_trip_p50_us: %.1f\n", prefix, Percentile(roundTrips, 0.5));
    std::printf("%s_round_trip_p99_us: %.1f\n", prefix, Percentile(roundTrips, 0.99));
    // The median packet's whole cycle (packet in to next packet in) against its line time: the
    // typical cost, where the ratio of whole downloads also carries the machine's worst moments.
    std::printf("%s_packet_cycle_vs_line_p50_ratio: %.4f\n", prefix, Percentile(cycles, 0.5));
}

void WaitForBootloader(quenta_sim::SimulatedSensor& sensor) {
    // The bootloader starts the new application shortly after the last acknowledgement.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    sensor.post([](quenta_sim::SimContext& ctx) { ctx.setPersonality(quenta_sim::Personality::Bootloader, kBaud); });
    while (sensor.personality() != quenta_sim::Personality::Bootloader)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The plainest host on the terminal, blocking in poll between its writes and reads.
class PlainHost {
public:
    explicit PlainHost(const std::string& device) : m_fd(::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK)) {
        termios tio{};
        if (m_fd >= 0 && tcgetattr(m_fd, &tio) == 0) {
            cfmakeraw(&tio);
            tcsetattr(m_fd, TCSANOW, &tio);
        }
    }
    ~PlainHost() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Sends one command and returns the value of its acknowledgement (status, u32), or -1.
    int64_t Command(uint16_t word, const uint8_t* payload, uint32_t length) {
        m_frame.clear();
        LeWriter frame(m_frame);
        frame.Bytes(kCommandHeader);
        frame.U16(uint16_t(length + 2));
        frame.U16(word);
        frame.Bytes(payload, length);
        frame.Bytes(kCommandTailer);
        if (::write(m_fd, m_frame.data(), m_frame.size()) != ssize_t(m_frame.size()))
            return -1;
        uint8_t ack[size_t(kAckFrameBytes)];
        for (size_t have = 0; have < sizeof ack;) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 2000) != 1)
                return -1;
            const ssize_t n = ::read(m_fd, ack + have, sizeof ack - have);
            if (n > 0)
                have += size_t(n);
        }
        LeReader fields(ack, sizeof ack);
        return fields.U16At(8) == 0 ? int64_t(fields.U32At(10)) : -1;
    }

private:
    int m_fd;
    std::vector<uint8_t> m_frame;
};

// Seconds from the first packet's write to the last acknowledgement, or -1.
double PlainDownload(const std::string& device, const std::vector<char>& image, uint32_t limit) {
    PlainHost host(device);
    const auto* data = reinterpret_cast<const uint8_t*>(image.data());
    const uint32_t size = uint32_t(image.size());
    CBaseBuffer payload;
    BuildImageInfo(payload, 0, size, ImageChecksum(data, size));
    if (host.Command(quenta_sim::kBootSendImageInfo, payload.GetBuffer(), payload.GetAvailSize()) != limit)
        return -1;
    const uint32_t chunk = limit - kPacketOverheadBytes;
    const Clock::time_point start = Clock::now();
    for (uint32_t serial = 0, sent = 0; sent < size; ++serial, sent += chunk) {
        const uint32_t length = std::min(chunk, size - sent);
        const uint32_t fill = sent + length == size ? ImageFillCount(size) : 0;
        BuildImageDataPacket(payload, serial, data + sent, length, fill);
        if (host.Command(quenta_sim::kBootSendImageData, payload.GetBuffer(), payload.GetAvailSize()) != serial)
            return -1;
    }
    return std::chrono::duration<double>(Clock::now() - start).count();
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
    const quenta_sim::BootloaderRecord record = quenta_sim::bootloaderRecord(sensor);
    WaitForBootloader(sensor);
    const double plainSeconds = PlainDownload(sensor.devicePath(), image, kPacketLimit);
    if (plainSeconds < 0) {
        std::fprintf(stderr, "plain download failed\n");
        return 1;
    }
    const quenta_sim::BootloaderRecord plainRecord = quenta_sim::bootloaderRecord(sensor);

    const double floor = FloorSeconds(kImageBytes, kPacketLimit);
    // Time between acknowledgements of full packets as the session saw them, against the line's
    // time for one.
    std::vector<double> gaps;
    for (size_t i = 1; i + 1 < acks.size(); ++i)
        gaps.push_back(std::chrono::duration<double, std::milli>(acks[i] - acks[i - 1]).count());
    std::sort(gaps.begin(), gaps.end());
    const double lineMs = (kPacketLimit + kAckFrameBytes) * 10.0 * 1000.0 / kBaud + kTurnaroundMs;
    const double packets = double(record.packetSerials.size());
    std::printf("image_bytes: %u\n", kImageBytes);
    std::printf("packets: %zu\n", record.packetSerials.size());
    std::printf("floor_seconds: %.3f\n", floor);
    std::printf("download_seconds: %.3f\n", seconds);
    std::printf("plain_host_download_seconds: %.3f\n", plainSeconds);
    if (packets > 0) {
        std::printf("excess_per_packet_us: %.1f\n", (seconds - floor) * 1e6 / packets);
        std::printf("plain_host_excess_per_packet_us: %.1f\n", (plainSeconds - floor) * 1e6 / packets);
    }
    if (!gaps.empty()) {
        std::printf("packet_line_ms: %.3f\n", lineMs);
        std::printf("packet_gap_min_ms: %.3f\n", gaps.front());
        std::printf("packet_gap_p50_ms: %.3f\n", gaps[gaps.size() / 2]);
        std::printf("packet_gap_p90_ms: %.3f\n", gaps[gaps.size() * 9 / 10]);
    }
    PrintPacketTimes("session", record);
    PrintPacketTimes("plain_host", plainRecord);
    std::printf("plain_host_vs_floor_ratio: %.4f\n", plainSeconds / floor);
    std::printf("download_vs_plain_host_ratio: %.4f\n", seconds / plainSeconds);
    std::printf("download_vs_floor_ratio: %.4f\n", seconds / floor);
    UnregisterSerialPortPath(sensor.devicePath());
    return 0;
}
