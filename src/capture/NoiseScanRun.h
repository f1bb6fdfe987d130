#pragma once
// The capture page's worker "ReadData": records the sensor's stream into capture files sliced
// every slice length of frames, or loads the first slice length of frames of one file, and runs
// every frame through the noise scan. No widgets: the page hears of frames and of the end
// through a sink, on the worker thread.
#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Korvel_Common.h"
#include "Korvel_DataProcess.h"
#include "FrameScanner.h"
#include "NoiseScan.h"

class INoiseScanRunSink {
public:
    virtual ~INoiseScanRunSink() = default;
    // Capturing: a frame has been added to the scan.
    virtual void OnNoiseScanFrame() = 0;
    // The worker body is about to return (capture stopped, file loaded, link lost, or writing
    // the capture file failed).
    virtual void OnNoiseScanEnded() = 0;
};

// A capture file that could not be written to the end.
struct CaptureWriteFailure {
    std::string path;
    std::string error;      // "No space left on device"
    uint64_t bytesWritten;  // what the file holds
};

struct NoiseScanRunRequest {
    bool load = false;
    std::string loadPath;    // load: the capture file
    std::string saveFolder;  // capture: where the slices go (created when missing)
    KORVEL_RADAR_DEVICE device = nullptr;
};

class CNoiseScanRun : private IThreadFuncInterface, private IRadarReportListener {
public:
    explicit CNoiseScanRun(CNoiseScan& scan) : m_scan(scan) {}
    ~CNoiseScanRun() override { Stop(); }
    CNoiseScanRun(const CNoiseScanRun&) = delete;
    CNoiseScanRun& operator=(const CNoiseScanRun&) = delete;

    // False, and nothing starts, when a worker runs already or the scan has no slice length
    // (a slice of 0 frames would make an endless run of empty files).
    bool Start(const NoiseScanRunRequest& request, INoiseScanRunSink* sink);
    // Raises the stop flag and waits for the worker (at most one fetch wait and the mode
    // switch). Never from the sink. Safe when nothing runs.
    void Stop();
    bool IsWorkerRunning() const { return m_thread.IsThreadExit() == 0; }

    // Capture files of the current or last run, in order.
    std::vector<std::string> Files() const;
    // Set when the current or last capture stopped because writing its file failed.
    std::optional<CaptureWriteFailure> WriteFailure() const;
    // Set when the current or last capture ended because the sensor did not take engineering
    // mode: how it failed ("refused 0x0012 with status 0x0001").
    std::optional<std::string> ModeFailure() const;
    // Scanner counts of the last run (valid once it has ended).
    const FrameScanStats& Stats() const { return m_stats; }

private:
    void ThreadFunc(uint64_t value) override;
    bool OnRadarReport(const RadarReport& report) override;
    void Capture();
    void Load();

    CNoiseScan& m_scan;
    NoiseScanRunRequest m_request;
    INoiseScanRunSink* m_sink = nullptr;
    std::atomic<bool> m_stopRequested{false};
    mutable std::mutex m_filesMutex;
    std::vector<std::string> m_files;
    std::optional<CaptureWriteFailure> m_writeFailure;
    std::optional<std::string> m_modeFailure;
    FrameScanStats m_stats;
    CBaseThread m_thread;
};
