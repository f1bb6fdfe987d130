// Input: byte 0 seeds the block sizes, byte 1 how often the listener ends a scan early, the rest
// is the stream. The stream is scanned whole, in blocks, and by the literal byte-by-byte steps;
// reports, counts and pending bytes must agree.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "BytewiseFrameScan.h"
#include "FrameScanner.h"

namespace {

struct Seen {
    uint8_t state;
    uint16_t range;
    int32_t energy[2 * kRadarGateCount];
    bool operator==(const Seen& o) const {
        return state == o.state && range == o.range && std::memcmp(energy, o.energy, sizeof energy) == 0;
    }
};

Seen FromReport(const RadarReport& r) {
    Seen s{r.state, r.rangeCm, {}};
    std::memcpy(s.energy, r.motionEnergy, sizeof r.motionEnergy);
    std::memcpy(s.energy + kRadarGateCount, r.motionlessEnergy, sizeof r.motionlessEnergy);
    return s;
}

class CCollect final : public IRadarReportListener {
public:
    explicit CCollect(unsigned stopEvery) : m_stopEvery(stopEvery) {}
    bool OnRadarReport(const RadarReport& report) override {
        for (int g = 0; g < kRadarGateCount; ++g) {
            // The dB values must be finite and never negative.
            if (!(report.motionDb[g] >= 0.0 && report.motionDb[g] < 100.0)) std::abort();
            if (!(report.motionlessDb[g] >= 0.0 && report.motionlessDb[g] < 100.0)) std::abort();
        }
        seen.push_back(FromReport(report));
        return m_stopEvery == 0 || seen.size() % m_stopEvery != 0;
    }
    std::vector<Seen> seen;

private:
    unsigned m_stopEvery;
};

bool SameStats(const FrameScanStats& a, const FrameScanStats& b) {
    return a.reports == b.reports && a.otherFrames == b.otherFrames && a.badTailers == b.badTailers &&
           a.skippedBytes == b.skippedBytes;
}

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    uint32_t seed = data[0] * 2654435761u + 1;
    const unsigned stopEvery = data[1] % 4;  // 0: never
    const uint8_t* stream = data + 2;
    const size_t length = size - 2;

    // Reference: the literal steps over the whole stream.
    FrameScanStats referenceStats;
    std::vector<Seen> reference;
    const size_t referenceEnd = BytewiseFrameScan(stream, length, referenceStats, [&](const uint8_t* payload) {
        RadarReport r;
        DecodeReportPayload(payload, kReportPayloadLength, r);
        reference.push_back(FromReport(r));
    });

    // The whole stream in one block.
    CFrameScanner whole;
    CCollect wholeSeen(0);
    Check(whole.Feed(stream, length, wholeSeen));
    Check(wholeSeen.seen == reference);
    Check(SameStats(whole.Stats(), referenceStats));
    Check(whole.PendingSize() == length - referenceEnd);

    // Blocks of pseudo-random sizes, from one byte to a few frames, with early ends resumed.
    CFrameScanner blocks;
    CCollect blockSeen(stopEvery);
    for (size_t at = 0; at < length;) {
        seed = seed * 1103515245u + 12345u;
        const size_t n = std::min<size_t>(1 + (seed >> 16) % 400, length - at);
        // Copied, so that reading past a block's end shows under the address sanitizer.
        std::vector<uint8_t> block(stream + at, stream + at + n);
        while (!blocks.Feed(block.data(), block.size(), blockSeen)) block.clear();
        at += n;
    }
    Check(blockSeen.seen == reference);
    Check(SameStats(blocks.Stats(), referenceStats));
    Check(blocks.PendingSize() == length - referenceEnd);
    // Pending bytes never hold more than one incomplete frame.
    Check(blocks.PendingSize() < 65545);
    return 0;
}
