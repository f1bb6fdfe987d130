#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>

#include "CaptureReader.h"
#include "Korvel_Common.h"
#include "NoiseScan.h"
#include "Platform.h"

namespace {

constexpr size_t kReadBytes = 64 * kCaptureReadChunk;
// Smaller files are read by one thread: a second one would not pay for its start.
constexpr uint64_t kSplitBytes = 8u << 20;
// The second thread's first frame must begin within this many bytes of the middle.
constexpr uint64_t kStartSearchBytes = kReadBytes;
constexpr int64_t kStartPending = -2, kNoStart = -1;

FrameScanStats operator+(const FrameScanStats& a, const FrameScanStats& b) {
    return {a.reports + b.reports, a.otherFrames + b.otherFrames, a.badTailers + b.badTailers,
            a.skippedBytes + b.skippedBytes};
}

// One thread's reading: the file from a position on, in blocks, through a scanner of its own.
class CFilePart {
public:
    enum class Fed { Reached, Ended, EndOfFile };

    CFilePart(std::FILE* file, uint64_t position, const std::atomic<bool>* scannerStop,
              const std::atomic<bool>* stop)
        : m_file(file), m_position(position), m_stop(stop), m_buffer(new uint8_t[kReadBytes]),
          m_scanner(scannerStop) {}
    ~CFilePart() { std::fclose(m_file); }
    CFilePart(const CFilePart&) = delete;
    CFilePart& operator=(const CFilePart&) = delete;

    // Reads on to offset end (or to the end of the file); Ended when the listener or a stop
    // flag ended the scan.
    Fed FeedUntil(uint64_t end, IRadarReportListener& listener) {
        // What an ended scan left unscanned first.
        if (m_scanner.PendingSize() > 0 && !m_scanner.Feed(nullptr, 0, listener))
            return Fed::Ended;
        while (m_position < end) {
            if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
                return Fed::Ended;
            const size_t got = std::fread(m_buffer.get(), 1, size_t(std::min<uint64_t>(kReadBytes, end - m_position)),
                                          m_file);
            if (got == 0) {
                m_readError = std::ferror(m_file) != 0;
                return Fed::EndOfFile;
            }
            m_position += got;
            if (!m_scanner.Feed(m_buffer.get(), got, listener))
                return Fed::Ended;
        }
        return Fed::Reached;
    }

    uint64_t Position() const { return m_position; }
    bool ReadError() const { return m_readError; }
    const CFrameScanner& Scanner() const { return m_scanner; }

private:
    std::FILE* m_file;
    uint64_t m_position;
    const std::atomic<bool>* m_stop;
    std::unique_ptr<uint8_t[]> m_buffer;
    CFrameScanner m_scanner;
    bool m_readError = false;
};

// The second thread: from the middle of the file on, its first report's frame is where it starts;
// its frames go to the index that frame would have if every byte before were a report frame,
// which no scan from the start can pass.
class CSecondHalf final : private IRadarReportListener {
public:
    CSecondHalf(std::FILE* file, uint64_t middle, CNoiseScan& scan, const std::atomic<bool>* stop)
        : m_middle(middle), m_scan(scan), m_part(file, middle, &m_abort, stop), m_stop(stop) {}

    void Run() {
        CFilePart::Fed fed = m_part.FeedUntil(m_middle + kStartSearchBytes, *this);
        if (fed == CFilePart::Fed::Reached && m_writer)
            fed = m_part.FeedUntil(UINT64_MAX, *this);
        if (m_writer)
            m_writer->Finish();
        // Its whole half scanned, or the slice filled.
        m_complete = (fed == CFilePart::Fed::EndOfFile && !m_part.ReadError()) || (m_writer && m_writer->Full());
        if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
            m_complete = false;
        PublishStart(kNoStart);  // when no frame was found
    }

    // The first thread: the offset of the first frame, or kNoStart.
    int64_t AwaitStart() const {
        m_start.wait(kStartPending, std::memory_order_acquire);
        return m_start.load(std::memory_order_acquire);
    }
    void Abort() { m_abort.store(true, std::memory_order_relaxed); }

    // After Run has returned.
    bool Complete() const { return m_complete && m_writer; }
    // After Run has returned, once the scan has taken the frames over: a slice filled by frames
    // stored higher than they belong has room for more, which the scan takes from where this
    // thread stopped.
    void FillRoomGained(CNoiseScan& scan) {
        if (m_writer->Full() && !scan.Full())
            m_part.FeedUntil(UINT64_MAX, scan);
    }
    bool ReadError() const { return m_part.ReadError(); }
    const CNoiseScan::CPartWriter* Writer() const { return m_writer ? &*m_writer : nullptr; }
    // Counts from the start on.
    FrameScanStats Stats() const {
        FrameScanStats stats = m_part.Scanner().Stats();
        stats.skippedBytes -= m_leadingBytes;
        return stats;
    }
    uint64_t BytesRead() const { return m_part.Position() - m_middle - m_leadingBytes; }

private:
    bool OnRadarReport(const RadarReport& report) override {
        if (!m_writer) {
            const FrameScanStats& stats = m_part.Scanner().Stats();
            // Frames passed over or damaged before it would leave its offset unknown.
            if (stats.otherFrames != 0 || stats.badTailers != 0)
                return false;
            const uint64_t start = m_middle + stats.skippedBytes;
            const uint64_t first = start / kReportFrameSize;
            if (first >= uint64_t(m_scan.SliceLength()))
                return false;
            m_leadingBytes = stats.skippedBytes;
            m_writer.emplace(m_scan, int(first));
            PublishStart(int64_t(start));
        }
        return m_writer->OnRadarReport(report);
    }

    void PublishStart(int64_t start) {
        int64_t pending = kStartPending;
        if (m_start.compare_exchange_strong(pending, start, std::memory_order_release))
            m_start.notify_one();
    }

    const uint64_t m_middle;
    CNoiseScan& m_scan;
    std::atomic<bool> m_abort{false};
    CFilePart m_part;
    const std::atomic<bool>* m_stop;
    std::optional<CNoiseScan::CPartWriter> m_writer;
    uint64_t m_leadingBytes = 0;
    std::atomic<int64_t> m_start{kStartPending};
    bool m_complete = false;
};

}  // namespace

CaptureLoadResult LoadCaptureIntoScan(const std::string& path, CNoiseScan& scan, const std::atomic<bool>* stop,
                                      FrameScanStats* stats) {
    CaptureLoadResult result;
    uint64_t size = 0;
    std::FILE* file = OpenRegularFileForReading(path, &result.openError, &size);
    if (file == nullptr) {
        DbgOutputA(2, "Capture file %s cannot be opened: %s\r\n", path.c_str(), result.openError.c_str());
        return result;
    }
    result.opened = true;
    quenta_platform::AdviseSequentialReading(file);
    CFilePart first(file, 0, stop, stop);

    std::unique_ptr<CSecondHalf> second;
    std::thread helper;
    if (size >= kSplitBytes && scan.SliceLength() > 0) {
        const uint64_t middle = size / 2;
        std::FILE* other = OpenRegularFileForReading(path);
        if (other != nullptr && quenta_platform::SeekFile(other, middle)) {
            quenta_platform::AdviseSequentialReading(other);
            second = std::make_unique<CSecondHalf>(other, middle, scan, stop);
            try {
                helper = std::thread([&second] { second->Run(); });
            } catch (const std::system_error&) {
                second.reset();
            }
        } else if (other != nullptr) {
            std::fclose(other);
        }
    }

    CFilePart::Fed fed = CFilePart::Fed::Reached;
    bool joined = false;
    if (second) {
        fed = first.FeedUntil(size / 2, scan);
        const int64_t start = fed == CFilePart::Fed::Reached ? second->AwaitStart() : kNoStart;
        if (start != kNoStart) {
            fed = first.FeedUntil(uint64_t(start), scan);
            // Ended exactly where the second thread's first frame begins, nothing pending.
            if (fed == CFilePart::Fed::Reached && first.Scanner().PendingSize() == 0) {
                helper.join();
                joined = second->Complete();
                if (joined) {
                    scan.TakePart(*second->Writer());
                    second->FillRoomGained(scan);
                    scan.Flush();
                }
            }
        }
        if (helper.joinable()) {
            second->Abort();
            helper.join();
        }
    }
    FrameScanStats counts = first.Scanner().Stats();
    result.bytesRead = first.Position();
    if (joined) {
        counts = counts + second->Stats();
        result.bytesRead += second->BytesRead();
        result.readError = second->ReadError();
    } else {
        if (fed == CFilePart::Fed::Reached)
            first.FeedUntil(UINT64_MAX, scan);
        scan.Flush();
        counts = first.Scanner().Stats();
        result.bytesRead = first.Position();
        result.readError = first.ReadError();
    }
    result.reports = counts.reports;
    if (stats != nullptr)
        *stats = counts;
    return result;
}
