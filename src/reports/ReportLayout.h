#pragma once
// Where the fields lie in a report payload, and its decoding, inline for the scanner's loop.
#include <cstddef>

#include "EnergyDb.h"
#include "LittleEndian.h"
#include "RadarReport.h"

namespace report_layout {

inline constexpr size_t kStateOffset = 0;
inline constexpr size_t kRangeOffset = 1;
inline constexpr size_t kMotionOffset = 3;
inline constexpr size_t kMotionlessOffset = kMotionOffset + 4 * kRadarGateCount;
static_assert(kMotionlessOffset + 4 * kRadarGateCount == kReportPayloadLength);
static_assert(offsetof(RadarReport, motionlessDb) == offsetof(RadarReport, motionDb) + 8 * kRadarGateCount);

// payload holds kReportPayloadLength bytes.
inline void Decode(const uint8_t* payload, RadarReport& out) {
    LeReader fields(payload, kReportPayloadLength);
    out.state = fields.U8();
    out.rangeCm = fields.U16();
    fields.I32Array(out.motionEnergy, kRadarGateCount);
    fields.I32Array(out.motionlessEnergy, kRadarGateCount);
    // Both energy arrays lie back to back in the payload, and so do both dB arrays in the report:
    // all 32 values are converted in one go, read where they lie in the frame.
    auto* db = reinterpret_cast<double*>(reinterpret_cast<unsigned char*>(&out) + offsetof(RadarReport, motionDb));
    LittleEndianEnergiesToDb(payload + kMotionOffset, db, 2 * kRadarGateCount);
}

}  // namespace report_layout
