#include "ReportCsv.h"

std::string ReportCsvHeader() {
    std::string header = "index,state,range_cm";
    for (const char* kind : {"motion_db_", "motionless_db_"}) {
        for (int gate = 0; gate < kRadarGateCount; ++gate) header += "," + std::string(kind) + std::to_string(gate);
    }
    return header;
}

void CReportCsvWriter::WriteHeader() {
    m_out.Text(ReportCsvHeader());
    m_out.Char('\n');
}

bool CReportCsvWriter::OnRadarReport(const RadarReport& report) {
    m_out.Unsigned(m_index++);
    m_out.Char(',');
    m_out.Unsigned(report.state);
    m_out.Char(',');
    m_out.Unsigned(report.rangeCm);
    m_out.FixedList(report.motionDb, kRadarGateCount, 2, ',');
    m_out.FixedList(report.motionlessDb, kRadarGateCount, 2, ',');
    m_out.Char('\n');
    return m_out.Ok();
}
