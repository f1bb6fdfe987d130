/*
 * Walks the sent bytes from one command header to the next, first to the acknowledgement 0x0112
 * and then, from its end, to 0x01FE.
 */
#include "SentStream.h"

#include <algorithm>
#include <string>

namespace quenta_test {
namespace {

// Offset just past the first command frame from `from` on whose word is `word`; npos when none.
size_t AfterCommandFrame(const quenta_sim::Bytes& sent, size_t from, uint16_t word) {
    static const uint8_t kHeader[] = {0xFD, 0xFC, 0xFB, 0xFA};
    for (auto at = sent.begin() + std::ptrdiff_t(std::min(from, sent.size()));;) {
        at = std::search(at, sent.end(), std::begin(kHeader), std::end(kHeader));
        const size_t offset = size_t(at - sent.begin());
        // Header, length and word take 8 bytes. This also ends the search when no header is left,
        // as offset is then sent.size().
        if (offset + 8 > sent.size()) return std::string::npos;
        const size_t length = sent[offset + 4] | size_t(sent[offset + 5]) << 8;
        const uint16_t frameWord = uint16_t(sent[offset + 6] | sent[offset + 7] << 8);
        // The length counts the word and payload; 4 closing bytes follow. Length 4 ends the frame
        // at offset + 14.
        if (frameWord == word) return offset + 6 + length + 4;
        ++at;
    }
}

}  // namespace

size_t EngineeringStreamStart(const quenta_sim::Bytes& sent) {
    const size_t modeSet = AfterCommandFrame(sent, 0, 0x0112);
    if (modeSet == std::string::npos) return sent.size();
    const size_t commandModeLeft = AfterCommandFrame(sent, modeSet, 0x01FE);
    // The last frame may be only partly sent, putting its computed end past the bytes.
    return commandModeLeft == std::string::npos ? sent.size() : std::min(commandModeLeft, sent.size());
}

}  // namespace quenta_test
