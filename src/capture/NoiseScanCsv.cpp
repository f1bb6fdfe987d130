/*
 * Writes scan frames as CSV lines, either from reports as they arrive or from the arrays of a
 * filled scan. Both ways build the same row of motion dB, motionless dB and range and end in one
 * row function, so their texts agree. The streaming way needs the header first, then the reports,
 * then Finish.
 */
#include "NoiseScanCsv.h"

#include <algorithm>

#include "CsvRowPipeline.h"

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
    // The division is in double, so frame 25 at 10 frames per second reads 2.500; the rate must
    // not be 0.
    out.Fixed(frame / framesPerSecond, 3);
    out.FixedList(row, size_t(2 * count + 1), 3, ',');
    out.Char('\n');
}

}  // namespace

CNoiseScanCsvWriter::CNoiseScanCsvWriter(CCsvOutput& out, const NoiseScanThresholds& thresholds,
                                         double framesPerSecond, int gate, int frameLimit)
    : m_out(out), m_first(gate < 0 ? 0 : gate), m_count(gate < 0 ? kRadarGateCount : 1), m_frameLimit(frameLimit) {
    // The row function holds copies of the settings instead of this, so threads formatting rows
    // touch no member of the writer.
    m_rows = std::make_unique<CCsvRowPipeline>(
        out, [thresholds, framesPerSecond, first = m_first, count = m_count](CCsvOutput& text, uint64_t index,
                                                                             const CsvReportRow& frame) {
            double row[2 * kRadarGateCount + 1];
            std::copy_n(frame.db + first, count, row);
            std::copy_n(frame.db + kRadarGateCount + first, count, row + count);
            // Judged over all 16 gates even when one is written: with gate 3 chosen and gate 5
            // strongest at 0.7 m per gate, the range is still 3.500.
            row[2 * count] = StrongestTargetRange(frame.db, thresholds);
            WriteRow(text, int(index), framesPerSecond, row, count);
        });
}

CNoiseScanCsvWriter::~CNoiseScanCsvWriter() = default;

// Without the :: the name would find this member, which takes no arguments.
void CNoiseScanCsvWriter::WriteHeader() { ::WriteHeader(m_out, m_first, m_count); }

bool CNoiseScanCsvWriter::OnRadarReport(const RadarReport& report) {
    if (m_frames >= m_frameLimit) return false;
    m_rows->Add(report);
    ++m_frames;
    return m_out.Ok() && m_frames < m_frameLimit;
}

void CNoiseScanCsvWriter::Finish() { m_rows->Finish(); }

bool WriteNoiseScanCsv(const CNoiseScan& scan, double framesPerSecond, int gate, CCsvOutput& out) {
    return WriteNoiseScanCsv(scan, 0, scan.FrameCount(), framesPerSecond, gate, out);
}

bool WriteNoiseScanCsv(const CNoiseScan& scan, int firstFrame, int endFrame, double framesPerSecond, int gate,
                       CCsvOutput& out) {
    const int first = gate < 0 ? 0 : gate, count = gate < 0 ? kRadarGateCount : 1;
    WriteHeader(out, first, count);
    // An end beyond the published count is cut to it; an empty window leaves the header alone.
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
