#pragma once
// Reports as CSV: index, state, range_cm, the 16 motion and the 16 motionless energies in dB
// with two decimals.
#include <cstdint>
#include <string>

#include "RadarReport.h"

// The column names, without a line end.
std::string ReportCsvHeader();
// One row, without a line end, into out (its storage is reused from call to call).
void FormatReportCsvRow(uint64_t index, const RadarReport& report, std::string& out);
