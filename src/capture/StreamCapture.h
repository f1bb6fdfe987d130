#pragma once
// Recording the sensor's engineering stream into capture files: the engineering stream run with
// a recorder on every block. Used by the command-line capture and by tests; the pages compose
// the same two pieces in their own workers.
#include <atomic>
#include <string>
#include <vector>

#include "CaptureRecorder.h"
#include "EngineeringStream.h"

struct StreamCaptureResult {
    bool fileOpened = false;         // the first file could be opened
    bool writeFailed = false;        // writing a file failed: the capture stopped at once (logged)
    std::string writeError;          // why ("No space left on device")
    uint64_t bytesWritten = 0;       // what the last file holds
    std::vector<std::string> files;  // in order
    uint64_t bytes = 0;              // bytes fetched
    FrameScanStats stats;
    bool linkLost = false;
    ModeSwitchResult started;  // the switch to engineering mode; a failed one ends the capture at once
    ModeSwitchResult stopped;  // the switch back to data-transfer mode
};

// Records into folder (created when missing) until stop is set or deadlineMs (MS_GetTime; 0: none)
// is reached, slicing after sliceFrames reports (0: one file), or until writing a file fails.
// Each report also goes to listener.
StreamCaptureResult CaptureEngineeringStream(KORVEL_RADAR_DEVICE device, const std::string& folder,
                                             uint32_t sliceFrames, const std::atomic<bool>& stop,
                                             uint64_t deadlineMs, IRadarReportListener& listener);
