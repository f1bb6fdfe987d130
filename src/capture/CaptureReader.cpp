#include "CaptureReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "Korvel_Common.h"

#include "Platform.h"

namespace {
// Ends the scan at the report limit.
class CReportLimit final : public IRadarReportListener {
public:
    CReportLimit(IRadarReportListener& next, uint64_t limit) : m_next(next), m_limit(limit) {}
    bool OnRadarReport(const RadarReport& report) override {
        ++m_count;
        const bool goOn = m_next.OnRadarReport(report);
        return goOn && m_count < m_limit;
    }

private:
    IRadarReportListener& m_next;
    uint64_t m_limit;
    uint64_t m_count = 0;
};

// The file is read this much at a time, so that a system call is not paid per 4096 bytes, and each
// read goes to the scanner whole: the scanner works on a stream and cuts out the same frames from
// reads of any size (a frame split between two reads is decoded once both halves are in), and it
// tests the stop flag before every step, so nothing is gained by handing it 4096 bytes at a time.
constexpr size_t kReadAhead = 64 * kCaptureReadChunk;
}  // namespace

CaptureLoadResult CCaptureFileReader::Load(const std::string& path, IRadarReportListener& listener,
                                           uint64_t maxReports) {
    CaptureLoadResult result;
    m_scanner.Reset();
    std::FILE* file = OpenRegularFileForReading(path, &result.openError);
    if (file == nullptr) {
        DbgOutputA(2, "Capture file %s cannot be opened: %s\r\n", path.c_str(), result.openError.c_str());
        return result;
    }
    result.opened = true;
    quenta_platform::AdviseSequentialReading(file);
    CReportLimit limited(listener, maxReports);
    // Without a limit the reports go straight to the listener, one call less per report.
    IRadarReportListener& target = maxReports == 0 ? listener : limited;
    const uint64_t reportsBefore = m_scanner.Stats().reports;
    const auto stopRequested = [this] { return m_stop != nullptr && m_stop->load(std::memory_order_relaxed); };
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kReadAhead]);
    while (!stopRequested()) {
        const size_t got = std::fread(buffer.get(), 1, kReadAhead, file);
        if (got == 0) {
            result.readError = std::ferror(file) != 0;
            break;
        }
        result.bytesRead += got;
        if (!m_scanner.Feed(buffer.get(), got, target)) break;
    }
    std::fclose(file);
    m_scanner.Reset();
    result.reports = m_scanner.Stats().reports - reportsBefore;
    return result;
}
