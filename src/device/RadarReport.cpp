/*
 * Converts between a report's wire bytes and RadarReport, with the offsets taken from
 * report_layout.
 */
#include "RadarReport.h"

#include "ReportLayout.h"

using namespace report_layout;

bool DecodeReportPayload(const uint8_t* payload, size_t length, RadarReport& out) {
    // Only the exact length is decoded; otherwise out stays untouched.
    if (payload == nullptr || length != kReportPayloadLength) return false;
    Decode(payload, out);
    return true;
}

namespace {
void StoreLe(uint8_t* p, uint32_t value, int bytes) {
    // Lowest byte first: 0x1234 in two bytes becomes 34 12.
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(value >> (8 * i));
}
}  // namespace

// out must have room for kReportFrameSize bytes.
size_t EncodeReportFrame(const RadarReport& report, uint8_t* out) {
    StoreLe(out, kFrameHeaderTag, 4);
    StoreLe(out + 4, kReportPayloadLength, 2);
    // The payload follows the 4-byte tag and the 2-byte length.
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
