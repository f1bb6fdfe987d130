#include "link_frames.h"

#include <algorithm>

namespace korvel_link {
namespace {

const uint8_t kHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
const uint8_t kTail[4] = {0x04, 0x03, 0x02, 0x01};
// An acknowledgement is small; a larger length field belongs to other bytes and is not held for.
constexpr size_t kLargestAckLength = 8192;

uint16_t read16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }

}  // namespace

Bytes encodeCommandFrame(uint16_t word, const uint8_t* payload, uint32_t length) {
    Bytes out;
    out.reserve(length + 12);
    out.insert(out.end(), kHeader, kHeader + 4);
    const uint32_t l = length + 2;
    out.push_back(uint8_t(l));
    out.push_back(uint8_t(l >> 8));
    out.push_back(uint8_t(word));
    out.push_back(uint8_t(word >> 8));
    if (payload && length) out.insert(out.end(), payload, payload + length);
    out.insert(out.end(), kTail, kTail + 4);
    return out;
}

void AckSplitter::arm(uint16_t ackWord) { m_ackWord = ackWord; }

void AckSplitter::disarm(Bytes& stream) {
    stream.insert(stream.end(), m_held.begin(), m_held.end());
    m_held.clear();
    m_ackWord.reset();
}

std::optional<Bytes> AckSplitter::feed(const uint8_t* data, size_t size, Bytes& stream) {
    if (!m_ackWord) {
        stream.insert(stream.end(), data, data + size);
        return std::nullopt;
    }
    m_held.insert(m_held.end(), data, data + size);
    return scan(stream);
}

std::optional<Bytes> AckSplitter::scan(Bytes& stream) {
    const uint8_t* bytes = m_held.data();
    const size_t available = m_held.size();
    size_t p = 0;
    while (p < available) {
        const size_t have = available - p;
        // A header cut off by the end of the bytes may still become one.
        if (!std::equal(kHeader, kHeader + std::min<size_t>(4, have), bytes + p)) {
            ++p;
            continue;
        }
        if (have < 6) break;
        const size_t length = read16(bytes + p + 4);
        if (length < 2 || length > kLargestAckLength) {
            ++p;
            continue;
        }
        if (have < length + 10) break;
        if (!std::equal(kTail, kTail + 4, bytes + p + 6 + length)) {
            ++p;
            continue;
        }
        if (read16(bytes + p + 6) == *m_ackWord) {
            Bytes ack(bytes + p + 8, bytes + p + 6 + length);
            stream.insert(stream.end(), bytes, bytes + p);
            stream.insert(stream.end(), bytes + p + length + 10, bytes + available);
            m_held.clear();
            m_ackWord.reset();
            return ack;
        }
        p += length + 10;  // another frame: it stays in the stream
    }
    stream.insert(stream.end(), bytes, bytes + p);
    m_held.erase(m_held.begin(), m_held.begin() + p);
    return std::nullopt;
}

}  // namespace korvel_link
