/*
 * Collects stream bytes across calls and slides over them until a whole frame matches, so a frame
 * split between two blocks is still found.
 */
#include "SaturationFrameScanner.h"

#include <cstring>

#include "FrameTags.h"
#include "GenerationCommands.h"
#include "LittleEndian.h"

std::optional<int> CSaturationFrameScanner::Feed(const uint8_t* data, uint32_t length) {
    if (data && length)
        m_pending.AppendBuffer(data, length);
    const uint8_t* bytes = m_pending.GetBuffer();
    const uint32_t avail = m_pending.GetAvailSize();
    std::optional<int> result;
    LeReader pending(bytes, avail);
    uint32_t at = 0;
    while (avail - at >= kSaturationFrameSize) {
        const uint8_t* frame = bytes + at;
        if (std::memcmp(frame, kCommandHeader, 4) != 0 || pending.U16At(at + 4) != 4) {
            // Not a frame start, so only one byte is skipped; a real header may begin at the next.
            ++at;
            continue;
        }
        if (pending.U16At(at + 6) != kSaturationResultWord || std::memcmp(frame + 10, kCommandTailer, 4) != 0) {
            result = kSaturationInteractionFailed;
            break;
        }
        result = pending.U16At(at + 8) == 1 ? kSaturationSucceeded : kSaturationFound;
        at += kSaturationFrameSize;
    }
    // After a full scan at most 13 bytes remain, possibly the start of a frame.
    m_pending.Consume(at);
    return result;
}
