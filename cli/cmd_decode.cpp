#include <cinttypes>
#include <cstdio>

#include "CaptureReader.h"
#include "ReportCsv.h"
#include "cli_support.h"

namespace {

int RunDecode(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--csv"});
    if (pos.size() != 1) return CliFail(kExitUsage, "usage: quenta-cli decode FILE [--csv OUT]");
    const std::optional<std::string> csvPath = CliOption(args, "--csv");
    std::string openError;
    if (std::FILE* probe = OpenRegularFileForReading(pos[0], &openError))
        std::fclose(probe);
    else
        return CliFail(kExitFile, "cannot open %s: %s", pos[0].c_str(), openError.c_str());
    std::FILE* out = stdout;
    if (csvPath) {
        out = std::fopen(csvPath->c_str(), "wb");
        if (out == nullptr) return CliFail(kExitFile, "cannot create %s", csvPath->c_str());
    }
    CCsvOutput text(out);
    CReportCsvWriter writer(text);
    writer.WriteHeader();
    CCaptureFileReader reader;
    const CaptureLoadResult result = reader.Load(pos[0], writer);
    const bool written = text.Flush();
    const bool closed = out == stdout || std::fclose(out) == 0;
    // With the rows on standard output the summary goes to standard error, keeping the CSV clean.
    const FrameScanStats& stats = reader.Stats();
    std::fprintf(csvPath ? stdout : stderr, "frames: %" PRIu64 ", bad tailers: %" PRIu64 ", skipped bytes: %" PRIu64 "\n",
                 result.reports, stats.badTailers, stats.skippedBytes);
    if (!written || !closed)
        return CliFail(kExitFile, "writing %s failed", csvPath ? csvPath->c_str() : "the output");
    if (result.readError) return CliFail(kExitFile, "reading %s failed part way", pos[0].c_str());
    return kExitOk;
}

}  // namespace

QUENTA_CLI_COMMAND("decode",
                   "decode FILE [--csv OUT]   reports of a capture file as CSV, then a summary line\n"
                   "                            (frames, bad tailers, skipped bytes)",
                   RunDecode);
