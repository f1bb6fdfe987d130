#pragma once
// Records a stream into capture files while scanning it: each block is written whole to the
// current file, then scanned; with a slice length F, the file is closed after F reports, the
// pending bytes dropped and the next file opened under a fresh name. A frame cut by the block
// that completes a slice ends up half in each file and is counted in neither.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "CaptureFile.h"
#include "FrameScanner.h"

class CCaptureRecorder {
public:
    // Reports go to listener (on the feeding thread); stop is the scanner's stop flag (may be null).
    CCaptureRecorder(IRadarReportListener& listener, const std::atomic<bool>* stop = nullptr);

    // Creates folder (and its parents) and opens the first file there. sliceFrames 0 never slices.
    // False when the file cannot be opened; blocks are then scanned without being written.
    bool Start(const std::string& folder, uint32_t sliceFrames);
    // One fetched block. False when writing it into the open file failed: the file is closed
    // and the block not scanned, and the capture should stop.
    bool OnBlock(const uint8_t* data, size_t length);
    // Closes the current file.
    void Stop();

    // Every file opened so far, in order; the last is the current one (or, right after a slice
    // was completed, the one just closed).
    const std::vector<std::string>& Files() const { return m_files; }
    const CCaptureFileWriter& Writer() const { return m_writer; }
    uint32_t FramesInSlice() const { return m_sliceCount; }
    const FrameScanStats& Stats() const { return m_scanner.Stats(); }

private:
    class CSliceCounter : public IRadarReportListener {
    public:
        explicit CSliceCounter(CCaptureRecorder& owner) : m_owner(owner) {}
        bool OnRadarReport(const RadarReport& report) override;

    private:
        CCaptureRecorder& m_owner;
    };

    bool OpenNextFile();

    IRadarReportListener& m_listener;
    CSliceCounter m_counter;
    CFrameScanner m_scanner;
    CCaptureFileWriter m_writer;
    std::string m_folder;
    std::vector<std::string> m_files;
    uint32_t m_sliceFrames = 0;
    uint32_t m_sliceCount = 0;
    bool m_sliceDone = false;
    bool m_nextFileDue = false;
};
