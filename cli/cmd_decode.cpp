/*
 * Turns a capture file into CSV rows followed by a summary of frames, bad tailers and skipped
 * bytes. RunDecode first decides where the rows go, to standard output, to a file or nowhere, then
 * loads the capture through a CSV writer or, without rows, through a plain counter. The summary is
 * printed even when writing or reading failed; the exit code is settled after it.
 */
#include <cinttypes>
#include <QJsonObject>
#include <cstdio>

#include "CaptureReader.h"
#include "ReportCsv.h"
#include "cli_output.h"
#include "cli_support.h"

namespace {

int RunDecode(const CliArgs& args) {
    const CliArgs pos = CliPositionals(args, {"--csv"});
    if (pos.size() != 1) return CliFail(kExitUsage, "usage: quenta-cli decode FILE [--csv OUT|-] [--json]");
    const std::optional<std::string> csvPath = CliOption(args, "--csv");
    const bool json = CliJson(args);
    // Without --csv the rows go to standard output, unless --json claims it for the summary, in
    // which case no rows are written at all. An explicit "-" always means standard output and
    // therefore clashes with --json.
    const bool rowsToStdout = csvPath ? *csvPath == "-" : !json;
    if (json && rowsToStdout) return CliFail(kExitUsage, "--json and the CSV rows cannot both go to standard output");
    std::string openError;
    // Checked before OUT is opened, so an unreadable capture neither creates nor replaces an
    // output file.
    if (std::FILE* probe = OpenRegularFileForReading(pos[0], &openError))
        std::fclose(probe);
    else
        return CliFail(kExitFile, "cannot open %s: %s", pos[0].c_str(), openError.c_str());
    // A null out from here on means that no rows are wanted, which selects the counter below.
    std::FILE* out = rowsToStdout ? stdout : nullptr;
    if (csvPath && !rowsToStdout) {
        out = OpenCliOutput(*csvPath);
        if (out == nullptr) return CliFail(kExitFile, "cannot create %s", csvPath->c_str());
    }
    CCaptureFileReader reader;
    CaptureLoadResult result;
    bool written = true;
    if (out) {
        {
            // The writer and its buffer must be gone before the stream beneath them is closed,
            // hence the inner block.
            CCsvOutput text(out);
            CReportCsvWriter writer(text);
            writer.WriteHeader();
            result = reader.Load(pos[0], writer);
            writer.Finish();
            written = text.Flush();
        }
        // Closing comes first so that it also happens after a failed flush; either failure makes
        // written false.
        written = CloseCliOutput(out) && written;
    } else {
        CReportCounter counter;
        result = reader.Load(pos[0], counter);
    }
    const FrameScanStats& stats = reader.Stats();
    if (json) {
        PrintJson(QJsonObject{{"frames", qint64(result.reports)},
                              {"badTailers", qint64(stats.badTailers)},
                              {"skippedBytes", qint64(stats.skippedBytes)}});
    } else {
        // With the rows on standard output the summary goes to standard error, keeping the CSV clean.
        std::fprintf(rowsToStdout ? stderr : stdout,
                     "frames: %" PRIu64 ", bad tailers: %" PRIu64 ", skipped bytes: %" PRIu64 "\n", result.reports,
                     stats.badTailers, stats.skippedBytes);
    }
    if (!written)
        return CliFail(kExitFile, "writing %s failed", rowsToStdout ? "the output" : csvPath->c_str());
    if (result.readError) return CliFail(kExitFile, "reading %s failed part way", pos[0].c_str());
    // Zero frames is an error only if bytes were read: an empty file ends with success, while one
    // of 4096 bytes without a single report is most likely no capture and fails.
    if (result.reports == 0 && result.bytesRead > 0)
        return CliFail(kExitFile, "%s holds no report frame in its %" PRIu64 " bytes", pos[0].c_str(),
                       result.bytesRead);
    return kExitOk;
}

}  // namespace

QUENTA_CLI_COMMAND("decode",
                   "decode FILE [--csv OUT|-] [--json]\n"
                   "reports of a capture file as CSV rows, then a summary line (frames, bad tailers, skipped\n"
                   "bytes); a file that is not empty but holds no report frame is an error\n"
                   "--csv OUT\twrite the rows to OUT ('-': standard output, the default without --json)\n"
                   "--json\tprint the summary as one JSON document (the rows then need --csv OUT)",
                   RunDecode);
