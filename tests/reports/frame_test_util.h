#pragma once
// Building report streams and recording what a scanner makes of them.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "FrameScanner.h"
#include "Korvel_Common.h"
#include "RadarReport.h"

namespace frames_test {

using Bytes = std::vector<uint8_t>;

inline RadarReport MakeReport(uint8_t state, uint16_t rangeCm, int32_t energyBase = 100) {
    RadarReport r;
    r.state = state;
    r.rangeCm = rangeCm;
    for (int g = 0; g < kRadarGateCount; ++g) {
        r.motionEnergy[g] = energyBase + g;
        r.motionlessEnergy[g] = energyBase * 2 - g;
    }
    return r;
}

inline void AppendReportFrame(Bytes& out, const RadarReport& report) {
    const size_t at = out.size();
    out.resize(at + kReportFrameSize);
    EncodeReportFrame(report, out.data() + at);
}

inline void AppendReportFrame(Bytes& out, uint8_t state, uint16_t rangeCm) {
    AppendReportFrame(out, MakeReport(state, rangeCm));
}

// A frame of any length; the payload bytes are `fill`, the tailer valid or not.
inline void AppendFrame(Bytes& out, uint16_t length, bool validTailer, uint8_t fill = 0x11) {
    const uint8_t header[] = {0xF4, 0xF3, 0xF2, 0xF1, uint8_t(length & 0xFF), uint8_t(length >> 8)};
    out.insert(out.end(), header, header + 6);
    out.insert(out.end(), length, fill);
    const uint8_t tailer[] = {0xF8, 0xF7, 0xF6, 0xF5};
    const uint8_t broken[] = {0xF8, 0xF7, 0xF6, 0x00};
    out.insert(out.end(), validTailer ? tailer : broken, (validTailer ? tailer : broken) + 4);
}

inline void AppendBytes(Bytes& out, std::initializer_list<uint8_t> bytes) { out.insert(out.end(), bytes); }

// Noise without any 0xF4, so it can never start a header by itself.
inline void AppendNoise(Bytes& out, size_t count, std::mt19937& rng) {
    for (size_t i = 0; i < count; ++i) {
        uint8_t b = static_cast<uint8_t>(rng());
        out.push_back(b == 0xF4 ? 0x00 : b);
    }
}

// What a report looked like, compared field by field.
struct SeenReport {
    uint8_t state;
    uint16_t rangeCm;
    int32_t motion0, motion15, motionless0, motionless15;
    bool operator==(const SeenReport&) const = default;
};

inline SeenReport Seen(const RadarReport& r) {
    return {r.state, r.rangeCm, r.motionEnergy[0], r.motionEnergy[15], r.motionlessEnergy[0], r.motionlessEnergy[15]};
}

inline std::vector<uint16_t> RangesOf(const std::vector<SeenReport>& seen) {
    std::vector<uint16_t> ranges;
    for (const SeenReport& r : seen) ranges.push_back(r.rangeCm);
    return ranges;
}

class CRecordingListener : public IRadarReportListener {
public:
    bool OnRadarReport(const RadarReport& report) override {
        seen.push_back(Seen(report));
        last = report;
        return stopAfter == 0 || seen.size() % stopAfter != 0;
    }
    std::vector<uint16_t> Ranges() const { return RangesOf(seen); }
    std::vector<SeenReport> seen;
    RadarReport last;
    size_t stopAfter = 0;  // end the scan after every n-th report
};

// Counts the scanner's log lines while alive.
class CTailerLogCounter {
public:
    CTailerLogCounter() { DbgOutputAddCallback(&CTailerLogCounter::OnLine, this); }
    ~CTailerLogCounter() { DbgOutputDelCallback(&CTailerLogCounter::OnLine, this); }
    int count = 0;

private:
    static void OnLine(void* context, int level, const char* text, size_t length) {
        if (level == 2 && std::string(text, length).find("Tailer TAG Invalid!\r\n") != std::string::npos)
            ++static_cast<CTailerLogCounter*>(context)->count;
    }
};

}  // namespace frames_test
