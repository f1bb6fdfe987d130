#pragma once
// The sensor's engineering-mode report frame and its decoded form.
//
// Frame on the wire (little-endian):
//   0      4  header F4 F3 F2 F1
//   4      2  L, payload length
//   6      L  payload
//   6 + L  4  tailer F8 F7 F6 F5
// Only L = 131 carries a report; frames of other lengths with a valid tailer are passed over.
#include <cstddef>
#include <cstdint>
#include <utility>

#include "FrameTags.h"

inline constexpr uint16_t kReportPayloadLength = 131;
inline constexpr uint32_t kReportFrameSize = kReportPayloadLength + kFrameOverhead;  // 141
inline constexpr int kRadarGateCount = 16;

// One decoded report. Plain data; the scanner reuses one instance, so a listener that keeps a
// report copies it.
struct RadarReport {
    uint8_t state = 0;  // whole byte: low nibble target state (0 none, 1 moving, 2 motionless), high nibble flags
    uint16_t rangeCm = 0;
    int32_t motionEnergy[kRadarGateCount] = {};
    int32_t motionlessEnergy[kRadarGateCount] = {};
    double motionDb[kRadarGateCount] = {};      // 10 * log10(energy) when energy > 1, else 0.0
    double motionlessDb[kRadarGateCount] = {};

    uint8_t TargetState() const { return state & 0x0F; }
    uint8_t Flags() const { return state >> 4; }
    double RangeMeters() const { return rangeCm / 100.0; }
};

// Decodes a report payload in place (no allocation). False, with out untouched, unless
// length == kReportPayloadLength.
bool DecodeReportPayload(const uint8_t* payload, size_t length, RadarReport& out);

// Writes the 141-byte frame of a report (header, L = 131, payload, tailer) to out; the dB fields
// are not used. Returns kReportFrameSize.
size_t EncodeReportFrame(const RadarReport& report, uint8_t* out);

// Receives each report the scanner decodes, on the scanning thread.
class IRadarReportListener {
public:
    virtual ~IRadarReportListener() = default;
    // Return false to end the current scan right after this report; the bytes that follow stay
    // pending and are scanned by the next feed.
    virtual bool OnRadarReport(const RadarReport& report) = 0;
};

// Adapter for a callable `bool(const RadarReport&)`, for callers that prefer a lambda.
template <class F>
class CRadarReportFunction final : public IRadarReportListener {
public:
    explicit CRadarReportFunction(F f) : m_f(std::move(f)) {}
    bool OnRadarReport(const RadarReport& report) override { return m_f(report); }

private:
    F m_f;
};
