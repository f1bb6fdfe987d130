/*
 * Turns radar reports into CSV text. WriteHeader writes straight to the output, so it has to come
 * before the first report, whose row goes through the pipeline instead.
 */
#include "ReportCsv.h"

#include "CsvRowPipeline.h"

std::string ReportCsvHeader() {
    std::string header = "index,state,range_cm";
    for (const char* kind : {"motion_db_", "motionless_db_"}) {
        for (int gate = 0; gate < kRadarGateCount; ++gate) header += "," + std::string(kind) + std::to_string(gate);
    }
    return header;
}

CReportCsvWriter::CReportCsvWriter(CCsvOutput& out)
    : m_out(out),
      m_rows(std::make_unique<CCsvRowPipeline>(out, [](CCsvOutput& text, uint64_t index, const CsvReportRow& row) {
          text.Unsigned(index);
          text.Char(',');
          text.Unsigned(row.state);
          text.Char(',');
          text.Unsigned(row.rangeCm);
          // row.db has to hold all motion gates before the motionless ones, the order in which
          // ReportCsvHeader names the columns.
          text.FixedList(row.db, 2 * kRadarGateCount, 2, ',');
          text.Char('\n');
      })) {}

CReportCsvWriter::~CReportCsvWriter() = default;

void CReportCsvWriter::WriteHeader() {
    m_out.Text(ReportCsvHeader());
    m_out.Char('\n');
}

bool CReportCsvWriter::OnRadarReport(const RadarReport& report) {
    m_rows->Add(report);
    return m_out.Ok();
}

void CReportCsvWriter::Finish() { m_rows->Finish(); }
