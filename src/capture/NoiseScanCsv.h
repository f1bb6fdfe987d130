#pragma once
// The noise scan as CSV: time in seconds, the motion and motionless dB of one gate (or of all 16)
// and the range of the strongest moving target, each with three decimals; one line per frame.
#include <memory>

#include "CsvOutput.h"
#include "NoiseScan.h"

class CCsvRowPipeline;

// The lines straight from the decoded frames, as the noise scan would store them: what `analyze`
// writes without holding a slice's arrays. gate -1 takes every gate. The lines are formatted by
// helper threads and reach out in order; Finish before flushing out.
class CNoiseScanCsvWriter final : public IRadarReportListener {
public:
    CNoiseScanCsvWriter(CCsvOutput& out, const NoiseScanThresholds& thresholds, double framesPerSecond, int gate,
                        int frameLimit);
    ~CNoiseScanCsvWriter() override;
    void WriteHeader();
    // false once frameLimit frames are taken or a write failed.
    bool OnRadarReport(const RadarReport& report) override;
    // Every line of the frames taken is in out.
    void Finish();
    int Frames() const { return m_frames; }

private:
    CCsvOutput& m_out;
    int m_first, m_count;  // gates written
    int m_frameLimit;
    int m_frames = 0;
    std::unique_ptr<CCsvRowPipeline> m_rows;
};

// The same text from the arrays of scan (its published frames). false when a write failed.
bool WriteNoiseScanCsv(const CNoiseScan& scan, double framesPerSecond, int gate, CCsvOutput& out);
// Only the frames first .. end-1 of them (the capture page's window), each with its time in the file.
bool WriteNoiseScanCsv(const CNoiseScan& scan, int first, int end, double framesPerSecond, int gate,
                       CCsvOutput& out);
