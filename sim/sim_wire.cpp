// Bytes on the wire as the sensor writes and reads them.
#include "sim_internal.h"

namespace quenta_sim {
namespace {

const uint8_t kCommandHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
const uint8_t kCommandTail[4] = {0x04, 0x03, 0x02, 0x01};
const uint8_t kReportHeader[4] = {0xF4, 0xF3, 0xF2, 0xF1};
const uint8_t kReportTail[4] = {0xF8, 0xF7, 0xF6, 0xF5};
// Larger length fields are taken for noise rather than held for.
constexpr size_t kLargestRequestLength = 16384;

Bytes reportFrame(const Bytes& payload) {
    Bytes out(kReportHeader, kReportHeader + 4);
    put16(out, uint16_t(payload.size()));
    out.insert(out.end(), payload.begin(), payload.end());
    out.insert(out.end(), kReportTail, kReportTail + 4);
    return out;
}

}  // namespace

Bytes encodeCommandFrame(uint16_t word, const Bytes& data) {
    Bytes out(kCommandHeader, kCommandHeader + 4);
    put16(out, uint16_t(data.size() + 2));
    put16(out, word);
    out.insert(out.end(), data.begin(), data.end());
    out.insert(out.end(), kCommandTail, kCommandTail + 4);
    return out;
}

Bytes encodeReportPayload(const Report& report) {
    Bytes out;
    out.reserve(131);
    out.push_back(report.state);
    put16(out, report.rangeCm);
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

std::optional<Request> RequestParser::next(size_t* frameSize) {
    size_t p = 0;
    std::optional<Request> found;
    while (p + 10 <= m_bytes.size()) {
        if (!std::equal(kCommandHeader, kCommandHeader + 4, m_bytes.begin() + p)) {
            ++p;
            continue;
        }
        const size_t length = m_bytes[p + 4] | (size_t(m_bytes[p + 5]) << 8);
        if (length < 2 || length > kLargestRequestLength) {
            ++p;
            continue;
        }
        if (p + length + 10 > m_bytes.size()) break;  // wait for the rest
        if (!std::equal(kCommandTail, kCommandTail + 4, m_bytes.begin() + p + 6 + length)) {
            ++p;
            continue;
        }
        Request request;
        request.word = uint16_t(m_bytes[p + 6] | (m_bytes[p + 7] << 8));
        request.payload.assign(m_bytes.begin() + p + 8, m_bytes.begin() + p + 6 + length);
        *frameSize = length + 10;
        p += length + 10;
        found = std::move(request);
        break;
    }
    m_bytes.erase(m_bytes.begin(), m_bytes.begin() + p);
    return found;
}

}  // namespace quenta_sim
