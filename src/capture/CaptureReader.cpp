#include "CaptureReader.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <system_error>

#include "Korvel_Common.h"

#include "FileReadAhead.h"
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

// A file this large is read on a second thread while this one scans (a thread's start and the
// first block's wait are then paid for many times over); blocks of 256 KiB, four in the ring.
constexpr uint64_t kReadAheadFileBytes = 8u << 20;
constexpr size_t kReadAheadBlock = 64 * kCaptureReadChunk;
constexpr size_t kReadAheadBlocks = 4;

// Hands each block of the source to the scanner until the end of the file, a stop or the listener
// ends it. next() returns the next block (size 0 at the end) and readError() tells why it ended.
template <class Next, class ReadError>
void FeedBlocks(Next next, ReadError readError, CFrameScanner& scanner, IRadarReportListener& target,
                const std::atomic<bool>* stop, CaptureLoadResult& result) {
    while (stop == nullptr || !stop->load(std::memory_order_relaxed)) {
        const auto [data, size] = next();
        if (size == 0) {
            result.readError = readError();
            return;
        }
        result.bytesRead += size;
        if (!scanner.Feed(data, size, target)) return;
    }
}

}  // namespace

CaptureLoadResult CCaptureFileReader::Load(const std::string& path, IRadarReportListener& listener,
                                           uint64_t maxReports) {
    CaptureLoadResult result;
    m_scanner.Reset();
    uint64_t size = 0;
    std::FILE* file = OpenRegularFileForReading(path, &result.openError, &size);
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
    std::unique_ptr<CFileReadAhead> ahead;
    if (size >= kReadAheadFileBytes) {
        try {
            ahead = std::make_unique<CFileReadAhead>(file, kReadAheadBlock, kReadAheadBlocks);
        } catch (const std::system_error&) {
            // No second thread: read on this one.
        }
    }
    if (ahead) {
        FeedBlocks([&] { return ahead->Next(); }, [&] { return ahead->ReadError(); }, m_scanner, target,
                   m_stop, result);
        ahead.reset();  // the thread ends before the file is closed
    } else {
        const std::unique_ptr<uint8_t[]> buffer(new uint8_t[kCaptureReadBlock]);
        const auto read = [&] {
            return CFileReadAhead::Block{buffer.get(), std::fread(buffer.get(), 1, kCaptureReadBlock, file)};
        };
        FeedBlocks(read, [&] { return std::ferror(file) != 0; }, m_scanner, target, m_stop, result);
    }
    std::fclose(file);
    m_scanner.Reset();
    result.reports = m_scanner.Stats().reports - reportsBefore;
    return result;
}
