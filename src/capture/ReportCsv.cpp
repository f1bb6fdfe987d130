#include "ReportCsv.h"

#include <cinttypes>
#include <cstdio>

std::string ReportCsvHeader() {
    std::string header = "index,state,range_cm";
    for (const char* kind : {"motion_db_", "motionless_db_"}) {
        for (int gate = 0; gate < kRadarGateCount; ++gate) header += "," + std::string(kind) + std::to_string(gate);
    }
    return header;
}

namespace {
void AppendDb(std::string& out, double db) {
    char text[32];
    const int n = std::snprintf(text, sizeof text, ",%.2f", db);
    out.append(text, static_cast<size_t>(n));
}
}  // namespace

void FormatReportCsvRow(uint64_t index, const RadarReport& report, std::string& out) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, "%" PRIu64 ",%u,%u", index, unsigned{report.state},
                                unsigned{report.rangeCm});
    out.assign(text, static_cast<size_t>(n));
    for (double db : report.motionDb) AppendDb(out, db);
    for (double db : report.motionlessDb) AppendDb(out, db);
}
