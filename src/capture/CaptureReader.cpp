#include "CaptureReader.h"

#include <cstdio>

namespace {
// Ends the scan at the report limit.
class CReportLimit final : public IRadarReportListener {
public:
    CReportLimit(IRadarReportListener& next, uint64_t limit) : m_next(next), m_limit(limit) {}
    bool OnRadarReport(const RadarReport& report) override {
        ++count;
        const bool goOn = m_next.OnRadarReport(report);
        return goOn && (m_limit == 0 || count < m_limit);
    }
    uint64_t count = 0;

private:
    IRadarReportListener& m_next;
    uint64_t m_limit;
};
}  // namespace

CaptureLoadResult CCaptureFileReader::Load(const std::string& path, IRadarReportListener& listener,
                                           uint64_t maxReports) {
    CaptureLoadResult result;
    m_scanner.Reset();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return result;
    result.opened = true;
    CReportLimit limited(listener, maxReports);
    uint8_t chunk[kCaptureReadChunk];
    for (;;) {
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed)) break;
        const size_t n = std::fread(chunk, 1, sizeof chunk, file);
        if (n == 0) {
            result.readError = std::ferror(file) != 0;
            break;
        }
        result.bytesRead += n;
        if (!m_scanner.Feed(chunk, n, limited)) break;
    }
    std::fclose(file);
    m_scanner.Reset();
    result.reports = limited.count;
    return result;
}
