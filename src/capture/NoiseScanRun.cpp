/*
 * Runs one worker at a time that fills the scan, either from a capture file or from the live
 * stream. Start resets the results of the previous run and launches the thread, whose body loads
 * or captures and then tells the sink. File names and failures are shared with other threads under
 * one mutex, while a single atomic flag asks the worker to stop.
 */
#include "NoiseScanRun.h"

#include "CaptureReader.h"
#include "CaptureRecorder.h"
#include "EngineeringStream.h"

bool CNoiseScanRun::Start(const NoiseScanRunRequest& request, INoiseScanRunSink* sink) {
    if (IsWorkerRunning() || m_scan.SliceLength() <= 0)
        return false;
    m_thread.StopThread();  // joins a body that has already returned
    m_request = request;
    m_sink = sink;
    m_stats = {};
    {
        const std::lock_guard<std::mutex> lock(m_filesMutex);
        m_files.clear();
        m_writeFailure.reset();
        m_modeFailure.reset();
    }
    // Stop leaves the flag raised, so it is lowered before the thread exists; otherwise the new
    // run would find itself already asked to stop.
    m_stopRequested = false;
    m_scan.EndPrefault();
    return m_thread.StartThread("ReadData", this, 0, 0, 0x400000, 0);
}

void CNoiseScanRun::Stop() {
    // Raised before the wait, since the worker needs the flag to leave its loop.
    m_stopRequested = true;
    m_thread.StopThread();
}

std::optional<CaptureWriteFailure> CNoiseScanRun::WriteFailure() const {
    const std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_writeFailure;
}

std::optional<std::string> CNoiseScanRun::ModeFailure() const {
    const std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_modeFailure;
}

std::vector<std::string> CNoiseScanRun::Files() const {
    const std::lock_guard<std::mutex> lock(m_filesMutex);
    return m_files;
}

void CNoiseScanRun::ThreadFunc(uint64_t) {
    if (m_request.load)
        Load();
    else
        Capture();
    // Capture has released the files mutex by now, so the sink can ask for the files and failures
    // without a deadlock.
    if (m_sink)
        m_sink->OnNoiseScanEnded();
}

bool CNoiseScanRun::OnRadarReport(const RadarReport& report) {
    if (m_scan.AddReport(report) && !m_request.load && m_sink)
        m_sink->OnNoiseScanFrame();
    return true;  // the recorder and the reader end the slice themselves
}

void CNoiseScanRun::Load() {
    // With the counts at 0 first, the change of publishing mode has no old frames to flush or
    // restage.
    m_scan.BeginFile();
    m_scan.SetPublishEachFrame(false);  // nobody watches a load frame by frame
    LoadCaptureIntoScan(m_request.loadPath, m_scan, &m_stopRequested, &m_stats);
}

void CNoiseScanRun::Capture() {
    CCaptureRecorder recorder(*this, &m_stopRequested);
    m_scan.BeginFile();
    m_scan.SetPublishEachFrame(true);
    recorder.Start(m_request.saveFolder, uint32_t(m_scan.SliceLength()));
    size_t files = 0;
    const auto publishFiles = [&] {
        const std::lock_guard<std::mutex> lock(m_filesMutex);
        m_files = recorder.Files();
        files = m_files.size();
    };
    publishFiles();
    const auto onBlock = [&](const uint8_t* data, size_t length) {
        if (!recorder.OnBlock(data, length))
            return false;
        // The recorder has closed a full slice and opened the next file.
        if (recorder.Files().size() != files) {
            // A full scan refuses further frames, so its count must return to 0 for those of the
            // next file.
            m_scan.BeginFile();
            publishFiles();
        }
        return true;
    };
    const EngineeringStreamResult stream = RunEngineeringStream(m_request.device, m_stopRequested, onBlock, 0, true);
    recorder.Stop();
    m_stats = recorder.Stats();
    const std::lock_guard<std::mutex> lock(m_filesMutex);
    if (stream.sinkEnded)
        m_writeFailure = {recorder.Writer().Path(), recorder.Writer().Error(), recorder.Writer().BytesWritten()};
    // A lost link is not a refused mode, so it leaves the mode failure unset.
    if (const SessionResult started = stream.started.First();
        !started && !stream.linkLost && started.Failure() != SessionFailure::LinkLost)
        m_modeFailure = started.Describe();
}
