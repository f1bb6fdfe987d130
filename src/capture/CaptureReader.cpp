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
    const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCaptureReadBlock]);
    while (!stopRequested()) {
        const size_t got = std::fread(buffer.get(), 1, kCaptureReadBlock, file);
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
