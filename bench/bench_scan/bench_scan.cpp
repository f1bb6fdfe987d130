// Prints `name: value` lines: the frame scanner and the capture reader against memchr, a plain
// byte-by-byte scan and the best plain read of the same file (256 KiB or 1 MiB per read, or the whole
// file in one). Each in-memory figure is the best of a few runs, so one slow run (another process,
// a page fault) does not decide it; the file reads take turns, run for run, on the cached file and
// each gives its median.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <vector>

#include "BytewiseFrameScan.h"
#include "CaptureReader.h"
#include "FrameScanner.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr size_t kFrames = 600000;            // a day at 7 frames per second
constexpr size_t kNoiseBytes = 100 * 1000 * 1000;
constexpr uint8_t kAbsentByte = 0xA5;         // kept out of the frames so memchr makes one full pass
constexpr int kRuns = 5;
constexpr int kFileRuns = 9;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double BestSeconds(const std::function<void()>& run) {
    double best = 1e30;
    for (int i = 0; i < kRuns; ++i) best = std::min(best, Seconds(run));
    return best;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int32_t WithoutAbsentByte(int32_t v) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (((static_cast<uint32_t>(v) >> shift) & 0xFF) == kAbsentByte) v ^= 1 << shift;
    }
    return v;
}

// Reports as a sensor sends them: energies spread over 0 to 80 dB, a few at or below 1.
Bytes BuildFrames(size_t count) {
    std::mt19937 rng(42);
    std::uniform_real_distribution<double> db(-5.0, 80.0);
    Bytes buffer(count * kReportFrameSize);
    RadarReport report;
    for (size_t i = 0; i < count; ++i) {
        report.state = static_cast<uint8_t>(rng() % 3);
        report.rangeCm = static_cast<uint16_t>(WithoutAbsentByte(static_cast<int32_t>(rng() % 1100)));
        for (int g = 0; g < kRadarGateCount; ++g) {
            report.motionEnergy[g] = WithoutAbsentByte(static_cast<int32_t>(std::pow(10.0, db(rng) / 10.0)));
            report.motionlessEnergy[g] = WithoutAbsentByte(static_cast<int32_t>(std::pow(10.0, db(rng) / 10.0)));
        }
        EncodeReportFrame(report, buffer.data() + i * kReportFrameSize);
    }
    return buffer;
}

// Touches every report so that nothing of the decoding can be left out.
class CChecksum final : public IRadarReportListener {
public:
    bool OnRadarReport(const RadarReport& r) override {
        sum += r.rangeCm + r.motionDb[0] + r.motionlessDb[15];
        ++count;
        return true;
    }
    double sum = 0;
    uint64_t count = 0;
};

uint64_t ScanAll(const Bytes& bytes) {
    CFrameScanner scanner;
    CChecksum checksum;
    scanner.Feed(bytes.data(), bytes.size(), checksum);
    return checksum.count + scanner.Stats().skippedBytes;
}

}  // namespace

int main() {
    const Bytes frames = BuildFrames(kFrames);

    volatile uintptr_t sink = 0;
    const double memchrSeconds = BestSeconds([&] {
        sink = reinterpret_cast<uintptr_t>(std::memchr(frames.data(), kAbsentByte, frames.size()));
    });
    uint64_t decoded = 0;
    const double scanSeconds = BestSeconds([&] { decoded = ScanAll(frames); });
    std::printf("frames_decoded: %llu\n", static_cast<unsigned long long>(decoded));
    std::printf("scan_ms: %.2f\nmemchr_ms: %.2f\n", scanSeconds * 1e3, memchrSeconds * 1e3);
    std::printf("scan_vs_memchr_ratio: %.2f\n", scanSeconds / memchrSeconds);

    Bytes noise(kNoiseBytes);
    std::mt19937_64 rng(7);
    for (size_t i = 0; i + 8 <= noise.size(); i += 8) {
        const uint64_t r = rng();
        std::memcpy(noise.data() + i, &r, 8);
    }
    const double noiseSeconds = BestSeconds([&] { sink = ScanAll(noise); });
    std::printf("garbage_gbps: %.2f\n", noise.size() / noiseSeconds / 1e9);

    Bytes dense(kNoiseBytes, 0xF4);
    const double denseSeconds = BestSeconds([&] { sink = ScanAll(dense); });
    const double bytewiseSeconds = BestSeconds([&] {
        FrameScanStats stats;
        sink = BytewiseFrameScan(dense.data(), dense.size(), stats, [](const uint8_t*) {});
    });
    std::printf("dense_tag_byte_vs_bytewise_ratio: %.2f\n", denseSeconds / bytewiseSeconds);

    const std::filesystem::path file = std::filesystem::temp_directory_path() / "bench_scan_RadarData.dat";
    {
        std::FILE* out = std::fopen(file.c_str(), "wb");
        if (out == nullptr || std::fwrite(frames.data(), 1, frames.size(), out) != frames.size()) {
            std::fprintf(stderr, "bench_scan: cannot write %s\n", file.c_str());
            return 1;
        }
        std::fclose(out);
    }
    // The plain read the reader is measured against: the best of reading in 256 KiB, in 1 MiB and
    // in one piece (each read's last byte is taken, so that the read cannot be left out).
    std::vector<uint8_t> readBuffer(frames.size());
    const auto plainRead = [&](size_t chunk) {
        std::FILE* in = std::fopen(file.c_str(), "rb");
        uint64_t total = 0;
        for (size_t n; (n = std::fread(readBuffer.data(), 1, std::min(chunk, readBuffer.size()), in)) > 0;)
            total += n + readBuffer[n - 1];
        std::fclose(in);
        sink = total;
    };
    const size_t kReadSizes[] = {256 * 1024, 1024 * 1024, readBuffer.size()};
    const auto load = [&] {
        CCaptureFileReader reader;
        CChecksum checksum;
        reader.Load(file.string(), checksum);
        sink = checksum.count;
    };
    plainRead(kReadSizes[0]);  // into the page cache
    std::vector<double> plainRuns[3], loadRuns;
    for (int i = 0; i < kFileRuns; ++i) {
        for (int size = 0; size < 3; ++size)
            plainRuns[size].push_back(Seconds([&] { plainRead(kReadSizes[size]); }));
        loadRuns.push_back(Seconds(load));
    }
    const double plainReadSeconds =
        std::min({Median(plainRuns[0]), Median(plainRuns[1]), Median(plainRuns[2])});
    const double loadSeconds = Median(loadRuns);
    std::filesystem::remove(file);
    std::printf("file_load_ms: %.2f\nplain_read_ms: %.2f\n", loadSeconds * 1e3, plainReadSeconds * 1e3);
    std::printf("file_load_vs_read_ratio: %.2f\n", loadSeconds / plainReadSeconds);
    (void)sink;
    return 0;
}
