#pragma once
// The scanning steps taken literally, one byte at a time over one contiguous buffer. Kept as the
// reference the block scanner is checked and measured against; not for production use. Its loads
// are the unchecked ones, each after its own length test, so that it stays the plain peer.
#include <cstddef>
#include <cstdint>

#include "FrameScanner.h"
#include "LittleEndian.h"

// Scans data[0, length) and returns the position where it stopped waiting for more bytes.
// onReport(const uint8_t* payload) is called for each frame with L = 131 and a valid tailer.
template <class OnReport>
size_t BytewiseFrameScan(const uint8_t* data, size_t length, FrameScanStats& stats, OnReport&& onReport) {
    size_t p = 0;
    for (;;) {
        if (p + kFrameOverhead > length) return p;
        if (LoadLe32(data + p) != kReportHeaderWord) {
            ++p;
            ++stats.skippedBytes;
            continue;
        }
        const size_t payloadLength = LoadLe16(data + p + 4);
        if (p + payloadLength + kFrameOverhead > length) return p;
        if (LoadLe32(data + p + 6 + payloadLength) == kReportTailerWord) {
            if (payloadLength == kReportPayloadLength) {
                ++stats.reports;
                onReport(data + p + 6);
            } else {
                ++stats.otherFrames;
            }
            p += payloadLength + kFrameOverhead;
        } else {
            ++stats.badTailers;
            stats.skippedBytes += payloadLength + 6;
            p += payloadLength + 6;
        }
    }
}
