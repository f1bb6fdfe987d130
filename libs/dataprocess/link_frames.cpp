/*
 * Builds outgoing command frames and picks one expected acknowledgement out of the incoming bytes.
 * Received data goes through feed: unarmed, it passes straight to the stream; armed, it is
 * appended to m_held and scan walks the held bytes. Bytes that scan can rule out move on to the
 * stream, while an unfinished candidate stays held for the following feed. Arming has to come
 * before the command is sent, or a quick reply leaves as stream data; finding the reply disarms.
 */
#include "link_frames.h"

#include <algorithm>

#include "FrameTags.h"
#include "LittleEndian.h"

namespace korvel_link {
namespace {

// An acknowledgement is small; a larger length field belongs to other bytes and is not held for.
constexpr size_t kLargestAckLength = 8192;

}  // namespace

Bytes encodeCommandFrame(uint16_t word, const uint8_t* payload, uint32_t length) {
    Bytes out;
    encodeCommandFrame(out, word, payload, length);
    return out;
}

void encodeCommandFrame(Bytes& out, uint16_t word, const uint8_t* payload, uint32_t length) {
    out.clear();
    out.reserve(length + kFrameOverhead + 2);
    LeWriter frame(out);
    frame.Bytes(kCommandHeader);
    frame.U16(uint16_t(length + 2));
    frame.U16(word);
    if (payload) frame.Bytes(payload, length);
    frame.Bytes(kCommandTailer);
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
    LeReader held(bytes, available);
    size_t p = 0;
    while (p < available) {
        const size_t have = available - p;
        // A header cut off by the end of the bytes may still become one.
        if (!std::equal(kCommandHeader, kCommandHeader + std::min<size_t>(4, have), bytes + p)) {
            ++p;
            continue;
        }
        if (have < 6) break;
        const size_t length = held.U16At(p + 4);
        if (length < 2 || length > kLargestAckLength) {
            ++p;
            continue;
        }
        if (have < length + kFrameOverhead) break;
        if (!std::equal(kCommandTailer, kCommandTailer + 4, bytes + p + 6 + length)) {
            ++p;
            continue;
        }
        if (held.U16At(p + 6) == *m_ackWord) {
            // A length field of 4 covers the word and two data bytes: the data are at p + 8 and p
            // + 9, and the tailer starts at p + 10. Copy before the clear, since bytes points into
            // m_held.
            Bytes ack(bytes + p + 8, bytes + p + 6 + length);
            stream.insert(stream.end(), bytes, bytes + p);
            stream.insert(stream.end(), bytes + p + length + kFrameOverhead, bytes + available);
            m_held.clear();
            m_ackWord.reset();
            return ack;
        }
        p += length + kFrameOverhead;  // another frame: it stays in the stream
    }
    // After a break, p marks a candidate that is still incomplete, so it stays held; otherwise p
    // equals available and everything is released.
    stream.insert(stream.end(), bytes, bytes + p);
    m_held.erase(m_held.begin(), m_held.begin() + p);
    return std::nullopt;
}

}  // namespace korvel_link
