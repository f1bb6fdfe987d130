#pragma once
// Output for scripts: one JSON document on standard output, and "-" for standard output as a file.
#include <QJsonObject>
#include <cstdio>
#include <string>

#include "RadarReport.h"
#include "cli_command.h"

// Takes every report and keeps none, for a summary without rows.
class CReportCounter final : public IRadarReportListener {
public:
    bool OnRadarReport(const RadarReport&) override { return true; }
};

bool CliJson(const CliArgs& args);  // --json given
void PrintJson(const QJsonObject& document);

// path, or standard output for "-"; nullptr when it cannot be created.
std::FILE* OpenCliOutput(const std::string& path);
// Flushes standard output, closes a file; false when anything was not written.
bool CloseCliOutput(std::FILE* out);
