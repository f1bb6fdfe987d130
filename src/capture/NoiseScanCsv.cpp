#include "NoiseScanCsv.h"

#include <algorithm>

namespace {

void WriteHeader(CCsvOutput& out, int first, int count) {
    out.Text("time_s");
    for (const char* kind : {",motion_db_gate", ",motionless_db_gate"}) {
        for (int g = first; g < first + count; ++g) {
            out.Text(kind);
            out.Unsigned(unsigned(g));
        }
    }
    out.Text(",range_m\n");
}

// row: the motion dB of the gates written, then their motionless dB, then the range.
void WriteRow(CCsvOutput& out, int frame, double framesPerSecond, const double* row, int count) {
    out.Fixed(frame / framesPerSecond, 3);
    out.FixedList(row, size_t(2 * count + 1), 3, ',');
    out.Char('\n');
}

}  // namespace

CNoiseScanCsvWriter::CNoiseScanCsvWriter(CCsvOutput& out, const NoiseScanThresholds& thresholds,
                                         double framesPerSecond, int gate, int frameLimit)
    : m_out(out),
      m_thresholds(thresholds),
      m_framesPerSecond(framesPerSecond),
      m_first(gate < 0 ? 0 : gate),
      m_count(gate < 0 ? kRadarGateCount : 1),
      m_frameLimit(frameLimit) {}

void CNoiseScanCsvWriter::WriteHeader() { ::WriteHeader(m_out, m_first, m_count); }

bool CNoiseScanCsvWriter::OnRadarReport(const RadarReport& report) {
    if (m_frames >= m_frameLimit) return false;
    double row[2 * kRadarGateCount + 1];
    std::copy_n(report.motionDb + m_first, m_count, row);
    std::copy_n(report.motionlessDb + m_first, m_count, row + m_count);
    row[2 * m_count] = StrongestTargetRange(report.motionDb, m_thresholds);
    WriteRow(m_out, m_frames++, m_framesPerSecond, row, m_count);
    return m_out.Ok() && m_frames < m_frameLimit;
}

bool WriteNoiseScanCsv(const CNoiseScan& scan, double framesPerSecond, int gate, CCsvOutput& out) {
    return WriteNoiseScanCsv(scan, 0, scan.FrameCount(), framesPerSecond, gate, out);
}

bool WriteNoiseScanCsv(const CNoiseScan& scan, int firstFrame, int endFrame, double framesPerSecond, int gate,
                       CCsvOutput& out) {
    const int first = gate < 0 ? 0 : gate, count = gate < 0 ? kRadarGateCount : 1;
    WriteHeader(out, first, count);
    const int frames = std::min(endFrame, scan.FrameCount());
    const double* range = scan.Range();
    for (int frame = std::max(firstFrame, 0); frame < frames && out.Ok(); ++frame) {
        double row[2 * kRadarGateCount + 1];
        for (int i = 0; i < count; ++i) {
            row[i] = scan.Motion(first + i)[frame];
            row[count + i] = scan.Motionless(first + i)[frame];
        }
        row[2 * count] = range[frame];
        WriteRow(out, frame, framesPerSecond, row, count);
    }
    return out.Ok();
}
