// bench_export: a capture of 604,800 frames (a day at 7 frames per second) written as CSV the way
// `quenta-cli decode --csv` and `quenta-cli analyze --csv` write it, against the floor of the same
// work: the bare scan of the file plus one write of as many bytes of CSV from memory. The scan and
// the exports are the first run of their kind. Prints `name: value` lines.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "CaptureReader.h"
#include "CsvOutput.h"
#include "NoiseScanCsv.h"
#include "ReportCsv.h"
#include "WalkingRoomFrames.h"

namespace {

constexpr int kFrames = 604800;

double Seconds(const std::function<void()>& run) {
    const auto start = std::chrono::steady_clock::now();
    run();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WriteCapture(const std::string& path) {
    std::ofstream out(path, std::ios::binary);
    GenerateWalkingRoomFrames(kFrames, [&](const uint8_t* bytes, size_t length) {
        out.write(reinterpret_cast<const char*>(bytes), std::streamsize(length));
    });
}

double BareScanSeconds(const std::string& path) {
    uint64_t reports = 0;
    CRadarReportFunction count([&](const RadarReport&) {
        ++reports;
        return true;
    });
    const double seconds = Seconds([&] { CCaptureFileReader().Load(path, count); });
    if (reports != uint64_t(kFrames)) std::fprintf(stderr, "the scan found %llu frames\n", (unsigned long long)reports);
    return seconds;
}

// One write of bytes bytes from memory into a new file, closed (as the export closes its own).
double WriteFloorSeconds(const std::string& path, const std::vector<char>& text) {
    std::filesystem::remove(path);
    const double seconds = Seconds([&] {
        std::FILE* out = std::fopen(path.c_str(), "wb");
        if (out == nullptr || std::fwrite(text.data(), 1, text.size(), out) != text.size()) std::perror("floor");
        if (out != nullptr) std::fclose(out);
    });
    std::filesystem::remove(path);
    return seconds;
}

// The export, timed, against the floor of as many bytes written just before and just after it (the
// better of the two): the first write of a size into the file cache costs up to five times a later
// one, so an untimed write of that size goes first and both sides see the cache alike.
struct ExportFigures {
    double seconds, floorWrite;
    uint64_t bytes;
};
ExportFigures TimeExport(const std::string& csv, const std::string& floorFile, uint64_t expectedBytes,
                         const std::function<void()>& run) {
    std::vector<char> text(expectedBytes, '7');
    for (uint64_t i = 0; i < expectedBytes; i += 7) text[i] = ',';
    WriteFloorSeconds(floorFile, text);
    const double before = WriteFloorSeconds(floorFile, text);
    std::filesystem::remove(csv);
    const double seconds = Seconds(run);
    const uint64_t bytes = std::filesystem::file_size(csv);
    std::filesystem::remove(csv);
    text.resize(bytes, '7');
    const double after = WriteFloorSeconds(floorFile, text);
    return {seconds, std::min(before, after), bytes};
}

}  // namespace

int main() {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("bench_export." + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const std::string capture = (dir / "day.dat").string(), csv = (dir / "out.csv").string(),
                      floorFile = (dir / "floor.csv").string();
    WriteCapture(capture);

    const double bare = BareScanSeconds(capture);

    // The sizes this capture's CSV texts have, so the floor's first write can be of that size.
    constexpr uint64_t kDecodeBytes = 121'700'000, kAnalyzeBytes = 144'100'000;
    const ExportFigures decode = TimeExport(csv, floorFile, kDecodeBytes, [&] {
        std::FILE* out = std::fopen(csv.c_str(), "wb");
        CCsvOutput text(out);
        CReportCsvWriter writer(text);
        writer.WriteHeader();
        CCaptureFileReader().Load(capture, writer);
        writer.Finish();
        if (!text.Flush()) std::perror("decode csv");
        std::fclose(out);
    });
    const ExportFigures analyze = TimeExport(csv, floorFile, kAnalyzeBytes, [&] {
        std::FILE* out = std::fopen(csv.c_str(), "wb");
        CCsvOutput text(out);
        CNoiseScanCsvWriter writer(text, NoiseScanThresholds{}, 7.0, -1, kFrames);
        writer.WriteHeader();
        CCaptureFileReader().Load(capture, writer, kFrames);
        writer.Finish();
        if (!text.Flush()) std::perror("analyze csv");
        std::fclose(out);
    });

    std::printf("bare_scan_s: %.4f\n", bare);
    const auto print = [bare](const char* name, const ExportFigures& figures) {
        std::printf("%s_s: %.4f\n", name, figures.seconds);
        std::printf("%s_mb: %.1f\n", name, figures.bytes / 1e6);
        std::printf("%s_floor_write_s: %.4f\n", name, figures.floorWrite);
        std::printf("%s_vs_floor_ratio: %.3f\n", name, figures.seconds / (bare + figures.floorWrite));
    };
    print("csv_export", decode);
    print("analyze_csv", analyze);
    std::filesystem::remove_all(dir);
    return 0;
}
