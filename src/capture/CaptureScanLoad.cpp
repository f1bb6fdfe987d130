#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "CaptureReader.h"
#include "Korvel_Common.h"
#include "NoiseScan.h"
#include "Platform.h"

namespace {

// Each part reads through a buffer of its own; a small one keeps a dozen of them from adding to
// the memory a load needs.
constexpr size_t kReadBytes = 8 * kCaptureReadChunk;
// A part smaller than this would not pay for its thread's start.
constexpr uint64_t kMinPartBytes = 4u << 20;
// More parts gain little once the memory, not the decoding, sets the pace.
constexpr unsigned kMaxParts = 12;
// A later part's first frame must begin within this many bytes of the part's start.
constexpr uint64_t kStartSearchBytes = 64 * kCaptureReadChunk;
static_assert(kStartSearchBytes < kMinPartBytes);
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
        : m_file(file), m_begin(position), m_position(position), m_stop(stop), m_buffer(new uint8_t[kReadBytes]),
          m_scanner(scannerStop) {}
    ~CFilePart() { std::fclose(m_file); }
    CFilePart(const CFilePart&) = delete;
    CFilePart& operator=(const CFilePart&) = delete;

    // Reads on to offset end (or to the end of the file); Ended when the listener or a stop
    // flag ended the scan.
    Fed FeedUntil(uint64_t end, IRadarReportListener& listener) {
        m_fed = Feed(end, listener);
        return m_fed;
    }

    // The bytes before offset position are another part's: their count leaves this one's.
    void SetOwnStart(uint64_t position) { m_leadingBytes = position - m_begin; }
    uint64_t Position() const { return m_position; }
    Fed LastFed() const { return m_fed; }
    // Ended right before offset: the frames cut out so far are those a scan from the start cuts
    // out up to there, provided that scan had nothing pending at this part's start either.
    bool EndedExactlyAt(uint64_t offset) const {
        return m_fed == Fed::Reached && m_position == offset && m_scanner.PendingSize() == 0;
    }
    bool ReadError() const { return m_readError; }
    // Counts and bytes from its own start on.
    FrameScanStats Stats() const {
        FrameScanStats stats = m_scanner.Stats();
        stats.skippedBytes -= m_leadingBytes;
        return stats;
    }
    uint64_t BytesRead() const { return m_position - m_begin - m_leadingBytes; }
    const CFrameScanner& Scanner() const { return m_scanner; }

private:
    Fed Feed(uint64_t end, IRadarReportListener& listener) {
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

    std::FILE* m_file;
    const uint64_t m_begin;
    uint64_t m_position;
    const std::atomic<bool>* m_stop;
    std::unique_ptr<uint8_t[]> m_buffer;
    CFrameScanner m_scanner;
    uint64_t m_leadingBytes = 0;
    Fed m_fed = Fed::Reached;
    bool m_readError = false;
};

class CLaterPart;

struct NextStart {
    size_t part;
    int64_t offset;  // or kNoStart
};
// Waits for the starts of the parts from `from` on: the first that found one, or none.
NextStart AwaitNextStart(const std::vector<std::unique_ptr<CLaterPart>>& parts, size_t from);

// Every part but the first, each on a thread of its own: from a nominal offset on, the part's first
// report frame is where it starts; its frames go to the index that frame would have if every byte
// before were a report frame, which no scan from the start can pass. It reads on until it ends
// exactly where the next part that started begins, so that the frames of both join up.
class CLaterPart final : private IRadarReportListener {
public:
    CLaterPart(const std::string& path, uint64_t begin, uint64_t end, CNoiseScan& scan,
               const std::vector<std::unique_ptr<CLaterPart>>& parts, size_t index, const std::atomic<bool>* stop)
        : m_path(path), m_begin(begin), m_end(end), m_scan(scan), m_parts(parts), m_index(index), m_stop(stop) {}

    void Start() {
        try {
            m_thread = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            PublishStart(kNoStart);
        }
    }
    // The part's start: its first frame's offset, or kNoStart.
    int64_t AwaitStart() const {
        m_start.wait(kStartPending, std::memory_order_acquire);
        return m_start.load(std::memory_order_acquire);
    }
    void Abort() { m_abort.store(true, std::memory_order_relaxed); }
    void Join() {
        if (m_thread.joinable())
            m_thread.join();
    }

    // Once joined. Its frames, when it started.
    const CNoiseScan::CPartWriter* Writer() const { return m_writer ? &*m_writer : nullptr; }
    // The part whose frames follow on from this one's, or none.
    std::optional<size_t> JoinsUpWith() const { return m_joinsUpWith; }
    CFilePart& File() { return *m_file; }

private:
    void Run() {
        std::FILE* file = OpenRegularFileForReading(m_path);
        if (file != nullptr && !quenta_platform::SeekFile(file, m_begin)) {
            std::fclose(file);
            file = nullptr;
        }
        if (file != nullptr) {
            quenta_platform::AdviseSequentialReading(file);
            m_file.emplace(file, m_begin, &m_abort, m_stop);
            ReadPart();
            if (m_writer)
                m_writer->Finish();
        }
        PublishStart(kNoStart);  // when no frame was found
    }

    void ReadPart() {
        CFilePart& part = *m_file;
        if (part.FeedUntil(m_begin + kStartSearchBytes, *this) != CFilePart::Fed::Reached || !m_writer)
            return;
        if (part.FeedUntil(m_end, *this) != CFilePart::Fed::Reached)
            return;
        const NextStart next = AwaitNextStart(m_parts, m_index + 1);
        if (next.offset == kNoStart) {
            part.FeedUntil(UINT64_MAX, *this);
            return;
        }
        part.FeedUntil(uint64_t(next.offset), *this);
        if (part.EndedExactlyAt(uint64_t(next.offset)))
            m_joinsUpWith = next.part;
    }

    bool OnRadarReport(const RadarReport& report) override {
        if (!m_writer) {
            const FrameScanStats& stats = m_file->Scanner().Stats();
            // Frames passed over or damaged before it would be counted twice.
            if (stats.otherFrames != 0 || stats.badTailers != 0)
                return false;
            const uint64_t start = m_begin + stats.skippedBytes;
            const uint64_t first = start / kReportFrameSize;
            if (first >= uint64_t(m_scan.SliceLength()))
                return false;
            m_file->SetOwnStart(start);
            m_writer.emplace(m_scan, int(first));
            PublishStart(int64_t(start));
        }
        return m_writer->OnRadarReport(report);
    }

    void PublishStart(int64_t start) {
        int64_t pending = kStartPending;
        if (m_start.compare_exchange_strong(pending, start, std::memory_order_release))
            m_start.notify_all();
    }

    const std::string& m_path;
    const uint64_t m_begin, m_end;
    CNoiseScan& m_scan;
    const std::vector<std::unique_ptr<CLaterPart>>& m_parts;
    const size_t m_index;
    const std::atomic<bool>* m_stop;
    std::atomic<bool> m_abort{false};
    std::optional<CFilePart> m_file;
    std::optional<CNoiseScan::CPartWriter> m_writer;
    std::optional<size_t> m_joinsUpWith;
    std::atomic<int64_t> m_start{kStartPending};
    std::thread m_thread;
};

NextStart AwaitNextStart(const std::vector<std::unique_ptr<CLaterPart>>& parts, size_t from) {
    for (size_t i = from; i < parts.size(); ++i)
        if (const int64_t start = parts[i]->AwaitStart(); start != kNoStart)
            return {i, start};
    return {parts.size(), kNoStart};
}

unsigned PartCount(uint64_t size, unsigned wanted) {
    // A part shorter than its start search could read into the next part's frames.
    if (wanted != 0)
        return unsigned(std::clamp<uint64_t>(size / kStartSearchBytes, 1, wanted));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    return unsigned(std::min<uint64_t>({cores, kMaxParts, std::max<uint64_t>(1, size / kMinPartBytes)}));
}

}  // namespace

CaptureLoadResult LoadCaptureIntoScan(const std::string& path, CNoiseScan& scan, const std::atomic<bool>* stop,
                                      FrameScanStats* stats, unsigned parts) {
    CaptureLoadResult result;
    uint64_t size = 0;
    std::FILE* file = OpenRegularFileForReading(path, &result.openError, &size);
    if (file == nullptr) {
        DbgOutputA(2, "Capture file %s cannot be opened: %s\r\n", path.c_str(), result.openError.c_str());
        return result;
    }
    result.opened = true;
    scan.EndPrefault();
    quenta_platform::AdviseSequentialReading(file);
    CFilePart first(file, 0, stop, stop);

    // later[0] stands for the first part, read here.
    std::vector<std::unique_ptr<CLaterPart>> later(1);
    const unsigned count = scan.SliceLength() > 0 ? PartCount(size, parts) : 1;
    for (unsigned i = 1; i < count; ++i) {
        const uint64_t end = i + 1 == count ? UINT64_MAX : size / count * (i + 1);
        later.push_back(std::make_unique<CLaterPart>(path, size / count * i, end, scan, later, i, stop));
    }
    for (size_t i = 1; i < later.size(); ++i)
        later[i]->Start();

    // The frames of the parts that join up, one after the other, until one does not: the scan goes on
    // alone from where that one ended.
    CFilePart* current = &first;
    size_t currentPart = 0;
    FrameScanStats counts;
    uint64_t bytesRead = 0;
    bool roomGained = false;
    if (count > 1 && first.FeedUntil(size / count, scan) == CFilePart::Fed::Reached) {
        const NextStart next = AwaitNextStart(later, 1);
        std::optional<size_t> joinsUpWith;
        if (next.offset != kNoStart) {
            first.FeedUntil(uint64_t(next.offset), scan);
            if (first.EndedExactlyAt(uint64_t(next.offset)))
                joinsUpWith = next.part;
        }
        while (joinsUpWith) {
            CLaterPart& part = *later[*joinsUpWith];
            part.Join();
            counts = counts + current->Stats();
            bytesRead += current->BytesRead();
            scan.TakePart(*part.Writer());
            current = &part.File();
            currentPart = *joinsUpWith;
            // A part that filled the slice with frames stored higher than they belong may leave room.
            roomGained = part.Writer()->Full() && !scan.Full();
            joinsUpWith = part.JoinsUpWith();
        }
    }
    // The part going on is the last taken, and its reading is the scan's now.
    for (size_t i = 1; i < later.size(); ++i)
        if (i != currentPart)
            later[i]->Abort();
    for (size_t i = 1; i < later.size(); ++i)
        later[i]->Join();
    if (current->LastFed() == CFilePart::Fed::Reached || roomGained)
        current->FeedUntil(UINT64_MAX, scan);
    scan.Flush();

    counts = counts + current->Stats();
    result.bytesRead = bytesRead + current->BytesRead();
    result.readError = current->ReadError();
    result.reports = counts.reports;
    if (stats != nullptr)
        *stats = counts;
    return result;
}
