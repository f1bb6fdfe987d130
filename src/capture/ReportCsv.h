#pragma once
// Reports as CSV: index, state, range_cm, the 16 motion and the 16 motionless energies in dB
// with two decimals.
#include <cstdint>
#include <memory>
#include <string>

#include "CsvOutput.h"
#include "RadarReport.h"

// The column names, without a line end.
std::string ReportCsvHeader();

class CCsvRowPipeline;

// One line per report, numbered from 0, into out; asks for no more reports once a write failed
// (a full disk ends the decoding instead of losing rows silently). The lines are formatted by
// helper threads and reach out in order; Finish before flushing out.
class CReportCsvWriter final : public IRadarReportListener {
public:
    explicit CReportCsvWriter(CCsvOutput& out);
    ~CReportCsvWriter() override;
    // The header line.
    void WriteHeader();
    bool OnRadarReport(const RadarReport& report) override;
    // Every line of the reports taken is in out.
    void Finish();

private:
    CCsvOutput& m_out;
    std::unique_ptr<CCsvRowPipeline> m_rows;
};
