/*
 * Implements the analyze command, which runs a noise scan over the first frames of a capture file
 * and delivers CSV rows, a heat map image, a summary or a combination of them. RunAnalyze settles
 * the options before it opens the capture, then draws the image if one is wanted, then loads the
 * capture through a listener: a CSV writer when rows are wanted, a plain counter otherwise. The
 * reader's statistics feed the summary, and a write or read failure of that load is reported only
 * after the summary is out.
 */
#include <QJsonObject>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <string>

#include "CaptureReader.h"
#include "NoiseScan.h"
#include "NoiseScanCsv.h"
#include "ParamFile.h"
#include "TimeWindow.h"
#include "analyze_heatmap.h"
#include "cli_output.h"
#include "cli_support.h"

namespace {

// A positive number from the whole of text.
bool ParsePositive(const std::string& text, double& out) {
    size_t used = 0;
    // stod throws both when the text starts with no number and when the number does not fit a
    // double; either way the text is refused.
    try {
        out = std::stod(text, &used);
    } catch (...) {
        return false;
    }
    // stod stops at the first character it cannot use, so "7fps" yields 7 with used at 1 against a
    // size of 4 and is refused. It also parses "inf" and "nan", which isfinite rejects. By then
    // out has been overwritten, so a caller must not go on with it after false.
    return used == text.size() && std::isfinite(out) && out > 0;
}

int RunAnalyze(const CliArgs& args) {
    const char* usage =
        "usage: quenta-cli analyze FILE [--scan-time S] [--fps F] [--gate G] [--params XML] --csv OUT|- [--json] "
        "[--png IMAGE]";
    const CliArgs pos = CliPositionals(args, {"--scan-time", "--fps", "--gate", "--params", "--csv", "--png"});
    const std::optional<std::string> csvPath = CliOption(args, "--csv");
    const std::optional<std::string> pngPath = CliOption(args, "--png");
    const bool json = CliJson(args);
    // At least one of --csv, --json and --png has to be given, otherwise the scan would have
    // nowhere to put its result.
    if (pos.size() != 1 || (!csvPath && !json && !pngPath))
        return CliFail(kExitUsage, "%s", usage);
    const bool rowsToStdout = csvPath && *csvPath == "-";
    if (json && rowsToStdout)
        return CliFail(kExitUsage, "--json and the CSV rows cannot both go to standard output");
    double scanTime = 20, fps = 7;
    if (const auto text = CliOption(args, "--scan-time"); text && !ParsePositive(*text, scanTime))
        return CliFail(kExitUsage, "--scan-time needs a number of seconds above 0, not '%s'", text->c_str());
    if (const auto text = CliOption(args, "--fps"); text && !ParsePositive(*text, fps))
        return CliFail(kExitUsage, "--fps needs a frame rate above 0, not '%s'", text->c_str());
    // -1 stands for all gates and stays when --gate is absent.
    int gate = -1;
    if (const auto text = CliOption(args, "--gate")) {
        double value = 0;
        // Zero is a valid gate but ParsePositive refuses it, so the exact text "0" is matched
        // first. Other values must be whole: "3.0" becomes gate 3, "3.5" differs from its floor
        // and is refused.
        if (*text == "0")
            gate = 0;
        else if (ParsePositive(*text, value) && value == std::floor(value) && value < kRadarGateCount)
            gate = int(value);
        else
            return CliFail(kExitUsage, "--gate needs a range gate from 0 to 15, not '%s'", text->c_str());
    }
    // The slice is scan time times frame rate: the defaults of 20 s and 7 frames per second ask
    // for 140 frames, while 0.1 s at 7 comes to 0.7 and leaves no whole frame to scan.
    const int sliceLength = SliceLengthFrames(scanTime, fps);
    if (sliceLength <= 0)
        return CliFail(kExitUsage, "%g s at %g frames per second is not one whole frame", scanTime, fps);

    ParameterSet params;
    if (const auto paramsPath = CliOption(args, "--params"); paramsPath && !LoadParameterFile(*paramsPath, params))
        return CliFail(kExitFile, "cannot read the parameter file %s", paramsPath->c_str());
    // Without --params, params still holds its default values, so the thresholds are the defaults.
    const NoiseScanThresholds thresholds = MakeNoiseScanThresholds(params.TriggerThreshold, params.RangeResolution);

    std::string openError;
    // Opening the capture once up front gives the reason for a failure and keeps a mistyped FILE
    // from leaving a newly created output behind.
    if (std::FILE* probe = OpenRegularFileForReading(pos[0], &openError))
        std::fclose(probe);
    else
        return CliFail(kExitFile, "cannot open %s: %s", pos[0].c_str(), openError.c_str());
    if (pngPath) {
        // A nonzero result is already the exit code, so a failed image ends the command before any
        // CSV file is created.
        if (const int failed = WriteAnalyzeHeatMap(pos[0], *pngPath, thresholds, sliceLength, fps))
            return failed;
        // With --png alone the work is done here: the capture is not loaded again and no summary
        // line is printed.
        if (!csvPath && !json)
            return kExitOk;
    }
    CCaptureFileReader reader;
    CaptureLoadResult result;
    int frames = 0;
    bool ok = true;
    if (csvPath) {
        std::FILE* out = OpenCliOutput(*csvPath);
        if (out == nullptr)
            return CliFail(kExitFile, "cannot create %s", csvPath->c_str());
        {
            // The inner block ends the lifetime of the writer and its text buffer before
            // CloseCliOutput closes the file they write to.
            CCsvOutput text(out);
            CNoiseScanCsvWriter writer(text, thresholds, fps, gate, sliceLength);
            writer.WriteHeader();
            // The last argument limits the load to sliceLength reports, so a longer recording is
            // read only as far as the scan needs.
            result = reader.Load(pos[0], writer, uint64_t(sliceLength));
            frames = writer.Frames();
            // Finish comes before Flush so that whatever the writer still adds is covered by the
            // result stored in ok.
            writer.Finish();
            ok = text.Flush();
        }
        // The close stands first in the expression because && would skip it after a failed flush,
        // leaving the file open.
        ok = CloseCliOutput(out) && ok;
    } else {
        CReportCounter counter;
        result = reader.Load(pos[0], counter, uint64_t(sliceLength));
        // The load was limited to sliceLength, itself an int, so the count fits.
        frames = int(result.reports);
    }
    if (json) {
        PrintJson(QJsonObject{{"frames", frames},
                              {"frameLimit", sliceLength},
                              {"badTailers", qint64(reader.Stats().badTailers)},
                              {"skippedBytes", qint64(reader.Stats().skippedBytes)}});
    } else {
        // With the rows on standard output the summary goes to standard error, keeping the CSV clean.
        std::fprintf(rowsToStdout ? stderr : stdout,
                     "frames: %d of at most %d, bad tailers: %" PRIu64 ", skipped bytes: %" PRIu64 "\n", frames,
                     sliceLength, reader.Stats().badTailers, reader.Stats().skippedBytes);
    }
    // ok can only turn false on the CSV path, so csvPath is set whenever it is dereferenced here.
    if (!ok)
        return CliFail(kExitFile, "writing %s failed", rowsToStdout ? "the output" : csvPath->c_str());
    if (result.readError)
        return CliFail(kExitFile, "reading %s failed part way", pos[0].c_str());
    return kExitOk;
}

}  // namespace

QUENTA_CLI_COMMAND("analyze",
                   "analyze FILE [--scan-time S] [--fps F] [--gate G] [--params XML] --csv OUT|- [--json] [--png IMAGE]\n"
                   "noise scan of the first S x F frames of a capture file: time, motion and motionless dB\n"
                   "of gate G (or of all gates) and the range of the strongest moving target, judged\n"
                   "against the thresholds of XML (default thresholds otherwise); then a summary line\n"
                   "--scan-time S\tseconds of the file to scan (default 20)\n"
                   "--fps F\treport frames per second of the recording (default 7)\n"
                   "--gate G\tonly range gate G, 0 to 15 (default: all gates)\n"
                   "--params XML\tparameter file whose thresholds judge the targets\n"
                   "--csv OUT\twrite the rows to OUT ('-': standard output)\n"
                   "--json\tprint the summary as one JSON document\n"
                   "--png IMAGE\tdraw every gate's motion dB over time as a heat map into IMAGE",
                   RunAnalyze);
