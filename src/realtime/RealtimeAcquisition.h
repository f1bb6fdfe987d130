#pragma once
// The realtime worker "ReadData": switches the sensor into its engineering report mode, fetches
// the stream, saves it raw when asked, scans it and hands every report on; on leaving it puts the
// sensor back into data-transfer mode. No widgets: the page receives reports through a sink.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "FrameScanner.h"
#include "Korvel_DataProcess.h"
#include "CaptureFile.h"
#include "RealtimeReportState.h"

// Called on the worker thread; implementations only append to thread-safe buffers and post.
class IRealtimeReportSink {
public:
    virtual ~IRealtimeReportSink() = default;
    // After the report has been stored as the latest and its state pushed into the history.
    virtual void OnRealtimeReport(const RadarReport& report) = 0;
    // The link went away and the worker has ended by itself; the owner still calls Stop.
    virtual void OnRealtimeLinkLost() = 0;
    // Writing the save file failed (a full disk): the worker has ended by itself, the file holds
    // the bytes written before; the owner still calls Stop.
    virtual void OnRealtimeSaveFailed(const std::string& path, const std::string& error, uint64_t bytesWritten) {
        (void)path, (void)error, (void)bytesWritten;
    }
    // The sensor did not take engineering mode (failure says how): the worker has ended by itself.
    virtual void OnRealtimeModeRefused(const std::string& failure) { (void)failure; }
};

// The realtime page's save folder: the program's folder joined with "SaveData".
std::string RealtimeSaveFolder();

class CRealtimeAcquisition : private IThreadFuncInterface, private IRadarReportListener {
public:
    CRealtimeAcquisition(CLatestReport& report, CStateHistory& history);
    ~CRealtimeAcquisition() override;
    CRealtimeAcquisition(const CRealtimeAcquisition&) = delete;
    CRealtimeAcquisition& operator=(const CRealtimeAcquisition&) = delete;

    // Starts the worker (false when one runs already). saveFolder empty: nothing is saved.
    bool Start(KORVEL_RADAR_DEVICE device, const std::string& saveFolder, IRealtimeReportSink* sink);
    // Raises the stop flag and waits for the worker's exit steps (at most one fetch wait plus
    // the mode switch). Never call it from the sink. Safe when nothing runs.
    void Stop();
    bool IsWorkerRunning() const { return m_thread.IsThreadExit() == 0; }

    // Path of the save file of the current or last run; empty when that run saved nothing.
    std::string SaveFilePath() const;
    // Reports decoded since the object was made (for the benchmarks and diagnostics).
    uint64_t DecodedReports() const { return m_decoded.load(std::memory_order_relaxed); }
    // For timing runs: called on the worker with each report the moment it is decoded, before the
    // sink sees it. Set while no worker runs.
    void SetReportObserver(void (*observer)(void* context, const RadarReport& report), void* context) {
        m_observer = observer;
        m_observerContext = context;
    }


private:
    void ThreadFunc(uint64_t value) override;
    bool OnRadarReport(const RadarReport& report) override;

    CLatestReport& m_report;
    CStateHistory& m_history;
    KORVEL_RADAR_DEVICE m_device = nullptr;
    IRealtimeReportSink* m_sink = nullptr;
    std::string m_saveFolder;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<uint64_t> m_decoded{0};
    void (*m_observer)(void*, const RadarReport&) = nullptr;
    void* m_observerContext = nullptr;
    CFrameScanner m_scanner{&m_stopRequested};
    CCaptureFileWriter m_saveFile;
    mutable std::mutex m_pathMutex;
    std::string m_savePath;
    CBaseThread m_thread;
};
