#pragma once
// Command framing on the host side and the separation of acknowledgements from stream bytes.
#include <cstdint>
#include <optional>
#include <vector>

namespace korvel_link {

using Bytes = std::vector<uint8_t>;

constexpr uint16_t kAckFlag = 0x0100;

// FD FC FB FA, L = 2 + length, command word, payload, 04 03 02 01.
Bytes encodeCommandFrame(uint16_t word, const uint8_t* payload, uint32_t length);
// The same into out, which keeps its storage from one frame to the next.
void encodeCommandFrame(Bytes& out, uint16_t word, const uint8_t* payload, uint32_t length);

// Takes the received bytes in order. While armed for an acknowledgement word it holds back
// anything that may still become that acknowledgement; every other byte (report frames, text,
// unsolicited and stale command frames) comes out unchanged and in order.
class AckSplitter {
public:
    void arm(uint16_t ackWord);
    // Releases what was held to stream.
    void disarm(Bytes& stream);
    bool armed() const { return m_ackWord.has_value(); }
    // Appends the bytes that are certainly not the acknowledgement to stream; returns the
    // acknowledgement's data (status first) when it is complete, which disarms.
    std::optional<Bytes> feed(const uint8_t* data, size_t size, Bytes& stream);
    void reset() {
        m_held.clear();
        m_ackWord.reset();
    }

private:
    std::optional<Bytes> scan(Bytes& stream);

    Bytes m_held;
    std::optional<uint16_t> m_ackWord;
};

}  // namespace korvel_link
