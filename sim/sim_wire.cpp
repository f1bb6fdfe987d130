// Bytes on the wire as the sensor writes and reads them.
#include "sim_internal.h"

namespace quenta_sim {
namespace {

// Larger length fields are taken for noise rather than held for.
constexpr size_t kLargestRequestLength = 16384;

Bytes reportFrame(const Bytes& payload) {
    Bytes out(kReportHeader, kReportHeader + 4);
    put16(out, uint16_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), kReportTailer, kReportTailer + 4);
    return out;
}

}  // namespace

// Unlike in reportFrame, the length also counts the two bytes of the word: 4 data bytes give
// length 6 and a frame of 16 bytes.
Bytes encodeCommandFrame(uint16_t word, const Bytes& data) {
    Bytes out(kCommandHeader, kCommandHeader + 4);
    put16(out, uint16_t(data.size() + 2));
    put16(out, word);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), kCommandTailer, kCommandTailer + 4);
    return out;
}

Bytes encodeReportPayload(const Report& report) {
    Bytes out;
    out.reserve(131);
    out.push_back(report.state);
    put16(out, report.rangeCm);
    // Negative values travel as their two's complement bits, so -1 becomes 0xFFFFFFFF.
    for (int32_t v : report.motion) put32(out, uint32_t(v));
    for (int32_t v : report.motionless) put32(out, uint32_t(v));
    return out;
}

Bytes encodeReportFrame(const Report& report) { return reportFrame(encodeReportPayload(report)); }

Bytes encodeShortReportFrame(uint8_t state, uint16_t rangeCm) {
    Bytes payload{state};
    put16(payload, rangeCm);
    return reportFrame(payload);
}

// Returns at most one request per call, so it has to be called again until it gives nullopt.
// frameSize is written only when a request is found.
std::optional<Request> RequestParser::next(size_t* frameSize) {
    size_t p = 0;
    std::optional<Request> found;
    while (p + kFrameOverhead <= m_bytes.size()) {
        if (!std::equal(kCommandHeader, kCommandHeader + 4, m_bytes.begin() + p)) {
            ++p;
            continue;
        }
        const size_t length = read16(m_bytes, p + 4);
        if (length < 2 || length > kLargestRequestLength) {
            // Only one byte is skipped, since a real header may start inside the rejected bytes.
            ++p;
            continue;
        }
        // p stays on this header, so the erase below keeps the partial frame for a later call.
        if (p + length + kFrameOverhead > m_bytes.size()) break;  // wait for the rest
        if (!std::equal(kCommandTailer, kCommandTailer + 4, m_bytes.begin() + p + 6 + length)) {
            ++p;
            continue;
        }
        Request request;
        request.word = read16(m_bytes, p + 6);
        request.payload.assign(m_bytes.begin() + p + 8, m_bytes.begin() + p + 6 + length);
        *frameSize = length + kFrameOverhead;
        p += length + kFrameOverhead;
        found = std::move(request);
        break;
    }
    // Drops the skipped noise and the returned frame together. When the loop runs out, a tail
    // shorter than kFrameOverhead stays, as it may be the start of a frame.
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + p);
    return found;
}

}  // namespace quenta_sim
