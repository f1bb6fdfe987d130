#include "RadarReport.h"

#include <cstddef>

#include "EnergyDb.h"
#include "LittleEndian.h"

namespace {
constexpr size_t kStateOffset = 0;
constexpr size_t kRangeOffset = 1;
constexpr size_t kMotionOffset = 3;
constexpr size_t kMotionlessOffset = kMotionOffset + 4 * kRadarGateCount;
static_assert(kMotionlessOffset + 4 * kRadarGateCount == kReportPayloadLength);
static_assert(offsetof(RadarReport, motionlessDb) == offsetof(RadarReport, motionDb) + 8 * kRadarGateCount);
}  // namespace

bool DecodeReportPayload(const uint8_t* payload, size_t length, RadarReport& out) {
    if (payload == nullptr || length != kReportPayloadLength) return false;
    out.state = payload[kStateOffset];
    out.rangeCm = LoadLe16(payload + kRangeOffset);
    // Both energy arrays lie back to back in the payload, and so do both dB arrays in the report:
    // all 32 values are converted in one go, read where they lie in the frame.
    LoadLeInt32Array(payload + kMotionOffset, out.motionEnergy, kRadarGateCount);
    LoadLeInt32Array(payload + kMotionlessOffset, out.motionlessEnergy, kRadarGateCount);
    auto* db = reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(&out) + offsetof(RadarReport, motionDb));
    LittleEndianEnergiesToDb(payload + kMotionOffset, db, 2 * kRadarGateCount);
    return true;
}

namespace {
void StoreLe(uint8_t* p, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

size_t EncodeReportFrame(const RadarReport& report, uint8_t* out) {
    StoreLe(out, kFrameHeaderTag, 4);
    StoreLe(out + 4, kReportPayloadLength, 2);
    uint8_t* payload = out + 6;
    payload[kStateOffset] = report.state;
    StoreLe(payload + kRangeOffset, report.rangeCm, 2);
    for (int gate = 0; gate < kRadarGateCount; ++gate) {
        StoreLe(payload + kMotionOffset + 4 * gate, static_cast<uint32_t>(report.motionEnergy[gate]), 4);
        StoreLe(payload + kMotionlessOffset + 4 * gate, static_cast<uint32_t>(report.motionlessEnergy[gate]), 4);
    }
    StoreLe(payload + kReportPayloadLength, kFrameTailerTag, 4);
    return kReportFrameSize;
}
