/*
 * Runs one acquisition at a time on a worker thread. Stream bytes go first to the save file, if
 * one is open, then to the scanner, which calls back with decoded reports; these pass to the
 * observer, the latest report, the history and finally the sink. A run that ends by itself tells
 * the sink why, and the next Start or Stop joins its thread.
 */
#include "RealtimeAcquisition.h"

#include "EngineeringStream.h"

std::string RealtimeSaveFolder() {
    CBaseStringW folder;
    GetProgramPathW(0, folder);
    CombinePathNameW(folder, folder, "SaveData");
    return folder;
}

CRealtimeAcquisition::CRealtimeAcquisition(CLatestReport& report, CStateHistory& history)
    : m_report(report), m_history(history) {}

CRealtimeAcquisition::~CRealtimeAcquisition() { Stop(); }

bool CRealtimeAcquisition::Start(KORVEL_RADAR_DEVICE device, const std::string& saveFolder,
                                 IRealtimeReportSink* sink) {
    if (IsWorkerRunning())
        return false;
    // The members below are set without a lock, which holds only because no worker is left after
    // this join.
    m_thread.StopThread();  // joins a worker that ended by itself
    m_device = device;
    m_saveFolder = saveFolder;
    m_sink = sink;
    m_stopRequested = false;
    return m_thread.StartThread("ReadData", this, 0, 0, 0x400000, 0);
}

void CRealtimeAcquisition::Stop() {
    m_stopRequested = true;
    m_thread.StopThread();
}

std::string CRealtimeAcquisition::SaveFilePath() const {
    std::lock_guard<std::mutex> lock(m_pathMutex);
    return m_savePath;
}

void CRealtimeAcquisition::ThreadFunc(uint64_t) {
    // Stays empty when saving is off or the file cannot be opened, which also clears the path of
    // an earlier run.
    std::string path;
    if (!m_saveFolder.empty()) {
        RecursiveCreateDirectoryW(m_saveFolder);
        if (m_saveFile.Open(MakeCaptureFilePath(m_saveFolder)))
            path = m_saveFile.Path();
    }
    {
        std::lock_guard<std::mutex> lock(m_pathMutex);
        m_savePath = path;
    }
    m_scanner.Reset();
    const EngineeringStreamResult result =
        RunEngineeringStream(m_device, m_stopRequested, [this](const uint8_t* data, size_t length) {
            // A file that fails part way ends the run: going on would show data it never keeps.
            if (m_saveFile.IsOpen() && !m_saveFile.Write(data, length))
                return false;
            m_scanner.Feed(data, length, *this);
            return true;
        }, 0, true);
    m_saveFile.Close();
    m_scanner.Reset();
    const SessionResult started = result.started.First();
    // A lost link can show while streaming or already during the mode switch. The latter is not
    // reported as a refused mode as well.
    const bool lost = result.linkLost || started.Failure() == SessionFailure::LinkLost;
    if (lost && m_sink)
        m_sink->OnRealtimeLinkLost();
    if (result.sinkEnded && m_sink)
        m_sink->OnRealtimeSaveFailed(m_saveFile.Path(), m_saveFile.Error(), m_saveFile.BytesWritten());
    if (!started && !lost && m_sink)
        m_sink->OnRealtimeModeRefused(started.Describe());
}

bool CRealtimeAcquisition::OnRadarReport(const RadarReport& report) {
    if (m_observer)
        m_observer(m_observerContext, report);
    // Stored before the sink is told, because the page reads the latest report instead of the one
    // passed on.
    m_report.Store(report);
    m_history.Push(report.state);
    m_decoded.fetch_add(1, std::memory_order_relaxed);
    if (m_sink)
        m_sink->OnRealtimeReport(report);
    return true;
}
