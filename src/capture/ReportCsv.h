#pragma once
// Reports as CSV: index, state, range_cm, the 16 motion and the 16 motionless energies in dB
// with two decimals.
#include <cstdint>
#include <string>

#include "CsvOutput.h"
#include "RadarReport.h"

// The column names, without a line end.
std::string ReportCsvHeader();

// One line per report, numbered from 0, into out; asks for no more reports once a write failed
// (a full disk ends the decoding instead of losing rows silently).
class CReportCsvWriter final : public IRadarReportListener {
public:
    explicit CReportCsvWriter(CCsvOutput& out) : m_out(out) {}
    // The header line.
    void WriteHeader();
    bool OnRadarReport(const RadarReport& report) override;

private:
    CCsvOutput& m_out;
    uint64_t m_index = 0;
};
