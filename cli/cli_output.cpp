/*
 * Writes results to standard output or a file and reports whether the bytes got out.
 */
#include "cli_output.h"

#include <QJsonDocument>

#include "cli_support.h"

bool CliJson(const CliArgs& args) { return CliFlag(args, "--json"); }

void PrintJson(const QJsonObject& document) {
    const QByteArray text = QJsonDocument(document).toJson(QJsonDocument::Indented);
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    std::fflush(stdout);
}

std::FILE* OpenCliOutput(const std::string& path) { return path == "-" ? stdout : std::fopen(path.c_str(), "wb"); }

bool CloseCliOutput(std::FILE* out) {
    if (out == stdout)
        return std::fflush(out) == 0 && !std::ferror(out);
    // Read before fclose, which ends the stream's life; an earlier write error still counts when
    // closing succeeds.
    const bool ok = !std::ferror(out);
    return std::fclose(out) == 0 && ok;
}
