#include "FrameScanner.h"

#include <algorithm>

#include "FrameSearch.h"
#include "LittleEndian.h"
#include "ReportLayout.h"

CFrameScanner::SpanResult CFrameScanner::ScanSpan(const uint8_t* data, size_t length,
                                                  IRadarReportListener& listener) {
    LeReader span(data, length);
    size_t p = 0;
    for (;;) {
        if (StopRequested()) return {p, true};
        if (length - p < kFrameOverhead) return {p, false};
        if (span.U32At(p) != kReportHeaderWord) {
            // Every position up to the next tag would fail step 2 one by one; a tag beyond the
            // last complete start position is left for step 1 to wait on.
            const size_t next = FindFrameHeader(data, p + 1, length - kFrameOverhead + 1);
            m_stats.skippedBytes += next - p;
            p = next;
            continue;
        }
        const size_t payloadLength = span.U16At(p + 4);
        if (length - p < payloadLength + kFrameOverhead) return {p, false};
        const uint8_t* payload = data + p + 6;
        if (span.U32At(p + 6 + payloadLength) == kReportTailerWord) {
            p += payloadLength + kFrameOverhead;
            if (payloadLength == kReportPayloadLength) {
                report_layout::Decode(payload, m_report);
                ++m_stats.reports;
                if (!listener.OnRadarReport(m_report)) return {p, true};
            } else {
                ++m_stats.otherFrames;
            }
        } else {
            DbgOutputA(2, "Tailer TAG Invalid!\r\n");
            ++m_stats.badTailers;
            m_stats.skippedBytes += payloadLength + 6;
            p += payloadLength + 6;
        }
    }
}

size_t CFrameScanner::PendingNeed() const {
    const uint32_t avail = m_pending.GetAvailSize();
    if (avail < kFrameOverhead) return kFrameOverhead - avail;
    // A tail of ten or more bytes is a header waiting for the rest of its frame.
    const size_t frameSize = LeReader(m_pending.GetBuffer(), avail).U16At(4) + size_t{kFrameOverhead};
    return frameSize > avail ? frameSize - avail : 1;
}

bool CFrameScanner::Feed(const uint8_t* data, size_t length, IRadarReportListener& listener) {
    static const uint8_t kNothing = 0;
    if (length == 0) data = &kNothing;
    size_t offset = 0;  // bytes of data taken so far
    // A tail from the last feed is completed with only as many new bytes as its next step
    // needs, so that the block itself is scanned in place and never copied whole.
    size_t copiedFromData = 0;  // the newest bytes of the pending tail that came from data
    while (m_pending.GetAvailSize() > 0) {
        const SpanResult span = ScanSpan(m_pending.GetBuffer(), m_pending.GetAvailSize(), listener);
        const size_t remaining = m_pending.GetAvailSize() - span.consumed;
        if (span.endedEarly) {
            m_pending.Consume(static_cast<uint32_t>(span.consumed));
            m_pending.AppendBuffer(data + offset, static_cast<uint32_t>(length - offset));
            return false;
        }
        if (remaining <= copiedFromData) {
            offset -= remaining;  // the rest is still in data: scan it there
            m_pending.Clear();
            break;
        }
        m_pending.Consume(static_cast<uint32_t>(span.consumed));
        if (offset == length) return true;
        const size_t take = std::min(PendingNeed(), length - offset);
        m_pending.AppendBuffer(data + offset, static_cast<uint32_t>(take));
        offset += take;
        copiedFromData += take;
    }
    const SpanResult span = ScanSpan(data + offset, length - offset, listener);
    const size_t tail = offset + span.consumed;
    if (tail < length) m_pending.SetBuffer(data + tail, static_cast<uint32_t>(length - tail));
    return !span.endedEarly;
}
