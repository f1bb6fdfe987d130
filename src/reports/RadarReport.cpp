/*
 * Converts between a RadarReport and its wire bytes: decoding checks pointer and length before
 * report_layout::Decode fills the fields, encoding writes them in wire order.
 */
#include "RadarReport.h"

#include "ReportLayout.h"

using namespace report_layout;

bool DecodeReportPayload(const uint8_t* payload, size_t length, RadarReport& out) {
    if (payload == nullptr || length != kReportPayloadLength) return false;
    Decode(payload, out);
    return true;
}

size_t EncodeReportFrame(const RadarReport& report, uint8_t* out) {
    LeWriter frame(out, kReportFrameSize);
    frame.Bytes(kReportHeader);
    frame.U16(kReportPayloadLength);
    // State, range and two arrays of 16 energies: 1 + 2 + 64 + 64 = 131 bytes.
    frame.U8(report.state);
    frame.U16(report.rangeCm);
    for (int32_t energy : report.motionEnergy) frame.I32(energy);
    for (int32_t energy : report.motionlessEnergy) frame.I32(energy);
    frame.Bytes(kReportTailer);
    return kReportFrameSize;
}
