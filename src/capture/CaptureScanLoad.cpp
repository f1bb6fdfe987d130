#include <algorithm>
#include <cstdio>
#include <latch>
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

// Each thread reads through a buffer of its own; a small one keeps a dozen of them from adding to
// the memory a load needs.
constexpr size_t kReadBytes = 4 * kCaptureReadChunk;
// A chunk's first frame must begin within this many bytes of its nominal start.
constexpr uint64_t kStartSearchBytes = 64 * kCaptureReadChunk;
// A chunk smaller than this costs more in its start search and hand-over than it gains.
constexpr uint64_t kMinChunkBytes = 1u << 20;
static_assert(kStartSearchBytes < kMinChunkBytes);
// More threads gain little once the memory, not the decoding, sets the pace.
constexpr unsigned kMaxThreads = 12;
// Several chunks per thread, taken in turn: a thread held up (by the system, by page faults) then
// delays the load by a small chunk, not by a whole share of the file.
constexpr unsigned kChunksPerThread = 4;
constexpr int64_t kStartPending = -2, kNoStart = -1;

FrameScanStats operator+(const FrameScanStats& a, const FrameScanStats& b) {
    return {a.reports + b.reports, a.otherFrames + b.otherFrames, a.badTailers + b.badTailers,
            a.skippedBytes + b.skippedBytes};
}

// One thread's handle on the file, moved from chunk to chunk.
class CFileReader {
public:
    explicit CFileReader(std::FILE* file) : m_file(file), m_buffer(new uint8_t[kReadBytes]) {
        // Every read goes to a buffer of its own: one in the stream too would only add memory.
        std::setvbuf(file, nullptr, _IONBF, 0);
        quenta_platform::AdviseSequentialReading(file);
    }
    ~CFileReader() { std::fclose(m_file); }
    CFileReader(const CFileReader&) = delete;
    CFileReader& operator=(const CFileReader&) = delete;

    // Up to limit bytes (at most a buffer) from offset on; 0 at the end of the file or when it
    // cannot be read (then Failed()).
    size_t ReadAt(uint64_t offset, uint64_t limit) {
        if (offset != m_position && !quenta_platform::SeekFile(m_file, offset)) {
            m_failed = true;
            return 0;
        }
        const size_t got = std::fread(m_buffer.get(), 1, size_t(std::min<uint64_t>(kReadBytes, limit)), m_file);
        m_failed = got == 0 && std::ferror(m_file) != 0;
        m_position = offset + got;
        return got;
    }
    const uint8_t* Data() const { return m_buffer.get(); }
    bool Failed() const { return m_failed; }

private:
    std::FILE* m_file;
    std::unique_ptr<uint8_t[]> m_buffer;
    uint64_t m_position = 0;
    bool m_failed = false;
};

// A scan over the file from a frame on: its scanner, with what is pending, and how far it read.
class CScanFrom {
public:
    enum class Fed { Reached, Ended, EndOfFile };

    CScanFrom(uint64_t start, const std::atomic<bool>* stop) : m_start(start), m_position(start), m_stop(stop),
                                                               m_scanner(stop) {}

    // Reads on to offset end (or to the end of the file); Ended when the listener or the stop flag
    // ended the scan.
    Fed FeedUntil(uint64_t end, CFileReader& reader, IRadarReportListener& listener) {
        m_fed = Feed(end, reader, listener);
        return m_fed;
    }
    Fed LastFed() const { return m_fed; }
    // Ended right before offset with nothing pending: the frames cut out are those a scan from
    // the start cuts out from this scan's start up to offset.
    bool EndedExactlyAt(uint64_t offset) const {
        return m_fed == Fed::Reached && m_position == offset && m_scanner.PendingSize() == 0;
    }
    bool ReadError() const { return m_readError; }
    const FrameScanStats& Stats() const { return m_scanner.Stats(); }
    uint64_t BytesRead() const { return m_position - m_start; }

private:
    Fed Feed(uint64_t end, CFileReader& reader, IRadarReportListener& listener) {
        // What an ended scan left unscanned first.
        if (m_scanner.PendingSize() > 0 && !m_scanner.Feed(nullptr, 0, listener))
            return Fed::Ended;
        while (m_position < end) {
            if (m_stop != nullptr && m_stop->load(std::memory_order_relaxed))
                return Fed::Ended;
            const size_t got = reader.ReadAt(m_position, end - m_position);
            if (got == 0) {
                m_readError = reader.Failed();
                return Fed::EndOfFile;
            }
            m_position += got;
            if (!m_scanner.Feed(reader.Data(), got, listener))
                return Fed::Ended;
        }
        return Fed::Reached;
    }

    const uint64_t m_start;
    uint64_t m_position;
    const std::atomic<bool>* m_stop;
    CFrameScanner m_scanner;
    Fed m_fed = Fed::Reached;
    bool m_readError = false;
};

// The file cut into chunks at nominal offsets, scanned side by side by a few threads. A chunk
// starts at its first report frame (the first chunk at the file's start) and ends where the next
// chunk that has a start begins; its frames go to the index its first frame would have if every
// byte before were a report frame, which no scan from the start can pass. A chunk's frames follow
// on from the chunk before when that one ended exactly where it starts, with nothing pending;
// otherwise the scan goes on alone from where that one ended.
class CChunkedLoad {
public:
    CChunkedLoad(const std::string& path, uint64_t size, CNoiseScan& scan, const std::atomic<bool>* stop,
                 unsigned chunks)
        : m_path(path), m_size(size), m_scan(scan), m_base(scan.FrameCount()), m_stop(stop), m_chunks(chunks) {}

    CaptureLoadResult Run(std::FILE* file, unsigned threads, FrameScanStats* stats);

private:
    struct Chunk {
        std::atomic<int64_t> start{kStartPending};  // its first frame's offset, or kNoStart
        std::optional<CScanFrom> scan;
        CNoiseScan::StoredPart frames;
        size_t next = 0;  // the chunk it ends at (the chunk count: the end of the file)
    };

    uint64_t NominalStart(size_t chunk) const { return m_size / m_chunks.size() * chunk; }
    // The index of a chunk's first frame: the frames already in the scan come first.
    uint64_t FirstIndex(uint64_t start) const { return m_base + start / kReportFrameSize; }
    int64_t StartOf(size_t chunk, CFileReader& reader);
    int64_t FindStart(uint64_t from, CFileReader& reader) const;
    void Work(CFileReader& reader);
    void ScanChunk(size_t chunk, CFileReader& reader);

    const std::string& m_path;
    const uint64_t m_size;
    CNoiseScan& m_scan;
    const uint64_t m_base;
    const std::atomic<bool>* m_stop;
    std::vector<Chunk> m_chunks;
    std::atomic<size_t> m_nextChunk{0};
};

// Whichever thread needs it first finds it; all go by the first found (a stop while searching
// could make another thread find none).
int64_t CChunkedLoad::StartOf(size_t chunk, CFileReader& reader) {
    std::atomic<int64_t>& start = m_chunks[chunk].start;
    int64_t found = start.load(std::memory_order_relaxed);
    if (found == kStartPending) {
        const int64_t mine = chunk == 0 ? 0 : FindStart(NominalStart(chunk), reader);
        if (start.compare_exchange_strong(found, mine, std::memory_order_relaxed))
            found = mine;
    }
    return found;
}

int64_t CChunkedLoad::FindStart(uint64_t from, CFileReader& reader) const {
    CFrameScanner scanner(m_stop);
    int64_t start = kNoStart;
    CRadarReportFunction first([&](const RadarReport&) {
        const FrameScanStats& counts = scanner.Stats();
        // Frames passed over or damaged before it would be counted twice.
        if (counts.otherFrames == 0 && counts.badTailers == 0 &&
            FirstIndex(from + counts.skippedBytes) < uint64_t(m_scan.SliceLength()))
            start = int64_t(from + counts.skippedBytes);
        return false;
    });
    // Fed in small steps: the scan ends at the first frame, and the scanner keeps what it has
    // not scanned of a step.
    constexpr size_t kStep = 1024;
    for (uint64_t position = from; position < from + kStartSearchBytes;) {
        const size_t got = reader.ReadAt(position, from + kStartSearchBytes - position);
        if (got == 0)
            break;
        for (size_t fed = 0; fed < got; fed += kStep)
            if (!scanner.Feed(reader.Data() + fed, std::min(kStep, got - fed), first))
                return start;
        position += got;
    }
    return start;
}

void CChunkedLoad::Work(CFileReader& reader) {
    for (size_t chunk; (chunk = m_nextChunk.fetch_add(1, std::memory_order_relaxed)) < m_chunks.size();)
        ScanChunk(chunk, reader);
}

void CChunkedLoad::ScanChunk(size_t index, CFileReader& reader) {
    const int64_t start = StartOf(index, reader);
    if (start == kNoStart)
        return;
    Chunk& chunk = m_chunks[index];
    chunk.next = index + 1;
    while (chunk.next < m_chunks.size() && StartOf(chunk.next, reader) == kNoStart)
        ++chunk.next;
    const uint64_t end = chunk.next < m_chunks.size() ? uint64_t(StartOf(chunk.next, reader)) : UINT64_MAX;
    chunk.scan.emplace(uint64_t(start), m_stop);
    CNoiseScan::CPartWriter writer(m_scan, int(FirstIndex(uint64_t(start))));
    chunk.scan->FeedUntil(end, reader, writer);
    chunk.frames = writer.Finish();
}

CaptureLoadResult CChunkedLoad::Run(std::FILE* file, unsigned threads, FrameScanStats* stats) {
    // Every thread maps what it needs (its stack, its buffers) before any writes the arrays: while
    // stores fault fresh pages in, each such mapping would wait.
    std::latch setUp(threads);
    std::vector<std::thread> helpers;
    for (unsigned i = 1; i < threads; ++i) {
        try {
            helpers.emplace_back([this, &setUp] {
                std::FILE* own = OpenRegularFileForReading(m_path);
                std::optional<CFileReader> reader;
                if (own != nullptr)
                    reader.emplace(own);
                setUp.arrive_and_wait();
                if (reader)
                    Work(*reader);
            });
        } catch (const std::system_error&) {
            setUp.count_down();
        }
    }
    CFileReader reader(file);
    setUp.arrive_and_wait();
    Work(reader);
    for (std::thread& helper : helpers)
        helper.join();

    // The chunks that follow on from one another, from the first on.
    FrameScanStats counts;
    uint64_t bytesRead = 0;
    size_t index = 0;
    bool roomGained = false;
    for (;;) {
        Chunk& chunk = m_chunks[index];
        m_scan.TakePart(chunk.frames);
        // A chunk that filled the slice with frames stored higher than they belong may leave room.
        roomGained = chunk.frames.filled && !m_scan.Full();
        if (chunk.next == m_chunks.size() ||
            !chunk.scan->EndedExactlyAt(uint64_t(m_chunks[chunk.next].start.load(std::memory_order_relaxed))))
            break;
        counts = counts + chunk.scan->Stats();
        bytesRead += chunk.scan->BytesRead();
        index = chunk.next;
    }
    CScanFrom& last = *m_chunks[index].scan;
    if (last.LastFed() == CScanFrom::Fed::Reached || roomGained)
        last.FeedUntil(UINT64_MAX, reader, m_scan);
    m_scan.Flush();

    counts = counts + last.Stats();
    CaptureLoadResult result;
    result.opened = true;
    result.bytesRead = bytesRead + last.BytesRead();
    result.readError = last.ReadError();
    result.reports = counts.reports;
    if (stats != nullptr)
        *stats = counts;
    return result;
}

struct Split {
    unsigned chunks, threads;
};

Split SplitFor(uint64_t size, unsigned wanted) {
    const unsigned cores = std::clamp(std::thread::hardware_concurrency(), 1u, kMaxThreads);
    uint64_t chunks = 1;  // what one thread reads alone
    if (wanted != 0)  // a chunk shorter than its start search could read into the next one's frames
        chunks = std::clamp<uint64_t>(size / kStartSearchBytes, 1, wanted);
    else if (cores > 1)
        chunks = std::clamp<uint64_t>(size / kMinChunkBytes, 1, cores * kChunksPerThread);
    return {unsigned(chunks), unsigned(std::min<uint64_t>(chunks, cores))};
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
    scan.EndPrefault();
    scan.Flush();
    const Split split = scan.Full() ? Split{1, 1} : SplitFor(size, parts);
    return CChunkedLoad(path, size, scan, stop, split.chunks).Run(file, split.threads, stats);
}
