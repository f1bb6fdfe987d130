#pragma once
// Loads a capture file: runs it through the frame scanner.
#include <atomic>
#include <cstdint>
#include <string>

#include "FrameScanner.h"

inline constexpr size_t kCaptureReadChunk = 4096;
// What CCaptureFileReader reads per call from a file too small to be read ahead: a system call is
// not paid per 4096 bytes, and each read goes to the scanner whole (it cuts the same frames out of
// reads of any size and tests the stop flag before every step). 1 MiB costs less per byte than
// 256 KiB (a quarter of the calls) and still fits a core's second-level cache, where the scan
// finds what the read has just written.
inline constexpr size_t kCaptureReadBlock = 256 * kCaptureReadChunk;

struct CaptureLoadResult {
    bool opened = false;
    std::string openError;   // why it was not opened ("not a regular file (a FIFO)", ...)
    bool readError = false;  // the file ended early because the medium failed
    uint64_t bytesRead = 0;
    uint64_t reports = 0;    // handed to the listener
};

class CNoiseScan;

// What CCaptureFileReader::Load(path, scan, scan.SliceLength()) and scan.Flush() do: the same
// frames in the arrays, published, and the same counts in *stats, with one difference: a large
// file is cut into parts that a few threads scan side by side, every part but the first from its
// first report frame on, into the frames where the part before it will end. The frames of two
// parts join when the earlier part's scan ends exactly where the later one's began (then each
// frame was cut out just as one scan from the start would have); otherwise the scan goes on alone
// from there. parts is how many (0: as many as the processor's cores and the file's size make
// worth it). The writer side of scan (see CNoiseScan) is the calling thread.
CaptureLoadResult LoadCaptureIntoScan(const std::string& path, CNoiseScan& scan, const std::atomic<bool>* stop,
                                      FrameScanStats* stats, unsigned parts = 0);

class CCaptureFileReader {
public:
    explicit CCaptureFileReader(const std::atomic<bool>* stop = nullptr) : m_stop(stop), m_scanner(stop) {}

    // Reads path until its end, until maxReports reports have been handed on (0: no limit) or
    // until the stop flag is set. A file that cannot be opened loads nothing; only regular files
    // are opened, so a FIFO or a device under the name is refused at once. A large file is read
    // ahead on a second thread while this one scans; the reports reach the listener on the calling
    // thread, in file order, either way.
    CaptureLoadResult Load(const std::string& path, IRadarReportListener& listener, uint64_t maxReports = 0);

    const FrameScanStats& Stats() const { return m_scanner.Stats(); }

private:
    const std::atomic<bool>* m_stop;
    CFrameScanner m_scanner;
};
