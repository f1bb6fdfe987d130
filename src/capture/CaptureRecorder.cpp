/*
 * Start opens the first file, then OnBlock writes each block and feeds it to the scanner. The
 * scanner reports to m_counter, which passes the report to the listener and ends the feed when a
 * slice is full; OnBlock then closes the file.
 */
#include "CaptureRecorder.h"

#include "Korvel_Common.h"

CCaptureRecorder::CCaptureRecorder(IRadarReportListener& listener, const std::atomic<bool>* stop)
    : m_listener(listener), m_counter(*this), m_scanner(stop) {}

bool CCaptureRecorder::OpenNextFile() {
    m_files.push_back(MakeCaptureFilePath(m_folder));
    return m_writer.Open(m_files.back());
}

bool CCaptureRecorder::Start(const std::string& folder, uint32_t sliceFrames) {
    Stop();
    m_folder = folder;
    m_sliceFrames = sliceFrames;
    m_sliceCount = 0;
    m_nextFileDue = false;
    m_files.clear();
    m_scanner.Reset();
    m_scanner.ResetStats();
    RecursiveCreateDirectoryW(folder);
    return OpenNextFile();
}

bool CCaptureRecorder::CSliceCounter::OnRadarReport(const RadarReport& report) {
    const bool goOn = m_owner.m_listener.OnRadarReport(report);
    // The listener has already had the report that fills the slice. With m_sliceFrames 3, the
    // third report sets m_sliceDone.
    if (m_owner.m_sliceFrames != 0 && ++m_owner.m_sliceCount >= m_owner.m_sliceFrames) {
        m_owner.m_sliceDone = true;
        return false;
    }
    return goOn;
}

bool CCaptureRecorder::OnBlock(const uint8_t* data, size_t length) {
    // The next slice's file is made when its first block arrives, so a stop right after a full
    // slice leaves no empty file behind.
    if (m_nextFileDue) {
        m_nextFileDue = false;
        OpenNextFile();
    }
    if (m_writer.IsOpen() && !m_writer.Write(data, length))
        return false;
    // Cleared before each feed, as OnRadarReport sets it during the call.
    m_sliceDone = false;
    m_scanner.Feed(data, length, m_counter);
    if (m_sliceDone) {
        m_writer.Close();
        // Reset leaves the statistics running across slices; Start clears them with ResetStats.
        m_scanner.Reset();
        m_sliceCount = 0;
        m_nextFileDue = true;
    }
    return true;
}

void CCaptureRecorder::Stop() { m_writer.Close(); }
