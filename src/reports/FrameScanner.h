#pragma once
// Cuts report frames out of a stream that arrives in blocks of any size, resynchronising on the
// header tag after noise or damage. One scanner per stream; not thread-safe (the worker that
// feeds it owns it).
//
// Steps over the stream, position p, A bytes available, the stop flag tested before each:
//   1. fewer than 10 bytes from p: wait for more;
//   2. no header tag at p: p + 1 (runs of such steps are taken at once);
//   3. the frame of length L is not complete yet: wait for more;
//   4. tailer tag after the payload: decode when L = 131, then p + L + 10;
//   5. otherwise log "Tailer TAG Invalid!" and p + L + 6 (the missing tailer's bytes are searched).
// Bytes from p on stay pending; the pending bytes never exceed the largest incomplete frame
// (L + 9 bytes) unless a scan was ended early, which keeps the unscanned rest of the block too.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Korvel_Common.h"
#include "RadarReport.h"

struct FrameScanStats {
    uint64_t reports = 0;       // frames with L = 131 and a valid tailer, handed to the listener
    uint64_t otherFrames = 0;   // frames of another length with a valid tailer, passed over
    uint64_t badTailers = 0;    // headers whose tailer was wrong (each logged once)
    uint64_t skippedBytes = 0;  // bytes dropped outside valid frames: noise and skipped damaged frames
};

class CFrameScanner {
public:
    // stopFlag (may be null) is read before every step; when set, the scan ends at once.
    explicit CFrameScanner(const std::atomic<bool>* stopFlag = nullptr) : m_stop(stopFlag) {}

    void SetStopFlag(const std::atomic<bool>* stopFlag) { m_stop = stopFlag; }

    // Appends length bytes to the stream and scans, handing each report to listener. Returns
    // false when the scan ended early (stop flag or listener); what was not scanned stays pending
    // for the next call. No allocation per frame; the pending buffer grows only to hold a partial
    // frame.
    bool Feed(const uint8_t* data, size_t length, IRadarReportListener& listener);

    // Drops the pending bytes (a new stream, e.g. the next file); the counts are kept.
    void Reset() { m_pending.Clear(); }
    void ResetStats() { m_stats = {}; }

    uint32_t PendingSize() const { return m_pending.GetAvailSize(); }
    const FrameScanStats& Stats() const { return m_stats; }

private:
    struct SpanResult {
        size_t consumed;  // bytes before the stop position
        bool endedEarly;
    };
    SpanResult ScanSpan(const uint8_t* data, size_t length, IRadarReportListener& listener);
    bool StopRequested() const { return m_stop != nullptr && m_stop->load(std::memory_order_relaxed); }
    // Bytes the pending tail still needs before its first step can be decided.
    size_t PendingNeed() const;

    const std::atomic<bool>* m_stop;
    CBaseBuffer m_pending;
    RadarReport m_report;
    FrameScanStats m_stats;
};
