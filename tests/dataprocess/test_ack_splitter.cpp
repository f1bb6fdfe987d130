// Acknowledgements cut out of the received bytes, whatever the reads' sizes.
#include <gtest/gtest.h>

#include "link_frames.h"

using korvel_link::AckSplitter;
using korvel_link::Bytes;
using korvel_link::encodeCommandFrame;

namespace {

Bytes frame(uint16_t word, Bytes data) { return encodeCommandFrame(word, data.data(), uint32_t(data.size())); }

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes reportFrame() {
    Bytes f{0xF4, 0xF3, 0xF2, 0xF1, 131, 0};
    for (int i = 0; i < 131; ++i) f.push_back(uint8_t(i * 7));
    return cat({f, {0xF8, 0xF7, 0xF6, 0xF5}});
}

struct Result {
    Bytes stream;
    std::optional<Bytes> ack;
};

// Feeds input in pieces of chunk bytes, armed for ackWord.
Result split(const Bytes& input, size_t chunk, uint16_t ackWord) {
    AckSplitter splitter;
    splitter.arm(ackWord);
    Result r;
    for (size_t at = 0; at < input.size(); at += chunk) {
        const size_t n = std::min(chunk, input.size() - at);
        if (auto ack = splitter.feed(input.data() + at, n, r.stream)) {
            EXPECT_FALSE(r.ack) << "second acknowledgement";
            r.ack = ack;
        }
    }
    splitter.disarm(r.stream);
    return r;
}

}  // namespace

TEST(AckSplitter, EverythingButTheAwaitedAcknowledgementStaysInTheStreamInOrder) {
    const Bytes ack = frame(0x0108, {0, 0, 0x69, 0, 0, 0});
    const Bytes before = cat({
        reportFrame(),
        {'O', 'F', 'F', '\r', '\n'},
        frame(0x00F0, {1, 2, 3, 4}),          // unsolicited result
        frame(0x0100, {0, 0, 1, 0, 'v'}),     // stale acknowledgement of another request
        {0xFD, 0xFC, 0x00},                   // a header that breaks off
        {0xFD, 0xFC, 0xFB, 0xFA, 0x00, 0x40}, // a length no acknowledgement has
        {0xFD, 0xFC, 0xFB, 0xFA, 0x08, 0x00}, // a plausible header whose tailer never comes ...
    });
    const Bytes after = cat({reportFrame(), {'O', 'N', '\r', '\n'}});
    const Bytes input = cat({before, ack, after});  // ... because the acknowledgement starts inside it
    for (size_t chunk = 1; chunk <= input.size(); ++chunk) {
        const Result r = split(input, chunk, 0x0108);
        ASSERT_TRUE(r.ack) << "chunk " << chunk;
        EXPECT_EQ(*r.ack, (Bytes{0, 0, 0x69, 0, 0, 0})) << "chunk " << chunk;
        ASSERT_EQ(r.stream, cat({before, after})) << "chunk " << chunk;
    }
}

TEST(AckSplitter, UnarmedOrUnansweredEverythingIsStream) {
    const Bytes input = cat({reportFrame(), frame(0x0108, {0, 0}), {0xFD, 0xFC, 0xFB}});
    AckSplitter idle;
    Bytes stream;
    EXPECT_FALSE(idle.feed(input.data(), input.size(), stream));
    EXPECT_EQ(stream, input);
    // Armed for another word, the held tail comes out on disarm.
    const Result r = split(input, 5, 0x0111);
    EXPECT_FALSE(r.ack);
    EXPECT_EQ(r.stream, input);
}

TEST(CommandFrame, LayoutOnTheWire) {
    EXPECT_EQ(frame(0x00FF, {0x02, 0x00}),
              (Bytes{0xFD, 0xFC, 0xFB, 0xFA, 0x04, 0x00, 0xFF, 0x00, 0x02, 0x00, 0x04, 0x03, 0x02, 0x01}));
    EXPECT_EQ(encodeCommandFrame(0x00FE, nullptr, 0).size(), 12u);
}
