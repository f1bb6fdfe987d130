#include "SaturationFrameScanner.h"

#include <cstring>

#include "GenerationCommands.h"

namespace {
const uint8_t kHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
const uint8_t kTail[4] = {0x04, 0x03, 0x02, 0x01};

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
}  // namespace

std::optional<int> CSaturationFrameScanner::Feed(const uint8_t* data, uint32_t length) {
    if (data && length)
        m_pending.AppendBuffer(data, length);
    const uint8_t* bytes = m_pending.GetBuffer();
    const uint32_t avail = m_pending.GetAvailSize();
    std::optional<int> result;
    uint32_t at = 0;
    while (avail - at >= kSaturationFrameSize) {
        const uint8_t* frame = bytes + at;
        if (std::memcmp(frame, kHeader, 4) != 0 || Le16(frame + 4) != 4) {
            ++at;
            continue;
        }
        if (Le16(frame + 6) != kSaturationResultWord || std::memcmp(frame + 10, kTail, 4) != 0) {
            result = kSaturationInteractionFailed;
            break;
        }
        result = Le16(frame + 8) == 1 ? kSaturationSucceeded : kSaturationFound;
        at += kSaturationFrameSize;
    }
    m_pending.Consume(at);
    return result;
}
