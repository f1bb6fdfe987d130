/*
 * Builds the help texts from the usage strings that commands registered. Each usage string is cut
 * into synopsis, description and options, then printed to the stream the caller chose. The whole
 * program's help goes through the registered commands and shows synopsis and description only,
 * while one command's help adds its options and the shared ones its synopsis names. The parts are
 * cut afresh on every call; only the exit status table is kept between calls.
 */
#include "cli_help.h"

#include <algorithm>
#include <string>

#include "Korvel_Common.h"
#include "cli_support.h"

namespace {

struct OptionHelp {
    std::string name;
    std::string text;
};

// Options several commands share; a command's help lists those its synopsis names.
const OptionHelp kSharedOptions[] = {
    {"--baud B", "baud rate of the serial line (default 115200)"},
    {"--json", "print the result as one JSON document on standard output"},
};

// Printed in the program's help only; PrintCommandHelp adds its own line for -h.
const OptionHelp kProgramOptions[] = {
    {"-h, --help", "show this help; after a command, that command's usage and options"},
    {"-v, --version", "show the version"},
    {"--home DIR", "the program folder (settings, Log, SaveData); also the environment variable QUENTA_HOME"},
};

// A usage text: the synopsis, then description lines, then option lines "--name ARG<tab>text".
struct UsageParts {
    std::string synopsis;
    std::vector<std::string> description;
    std::vector<OptionHelp> options;
};

// The first line is the synopsis whatever it looks like. A later line is an option only if it
// starts with "-" and holds a tab: "--out FILE<tab>where to write" gives the name "--out FILE" and
// the text "where to write". A dash line without a tab stays in the description.
UsageParts Split(const std::string& usage) {
    UsageParts parts;
    const std::vector<std::string> lines = DevideStringByCharListA(usage, "\n", true);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (i == 0) {
            parts.synopsis = lines[i];
        } else if (const size_t tab = lines[i].find('\t'); lines[i].rfind("-", 0) == 0 && tab != std::string::npos) {
            parts.options.push_back({lines[i].substr(0, tab), lines[i].substr(tab + 1)});
        } else {
            parts.description.push_back(lines[i]);
        }
    }
    return parts;
}

// The first pass finds the longest name so that the texts line up: with "--json" (6) and "--baud
// B" (8) the width is 8, and "--json" gets two more spaces.
void PrintOptions(const std::vector<OptionHelp>& options, std::FILE* out) {
    size_t width = 0;
    for (const OptionHelp& o : options)
        width = std::max(width, o.name.size());
    for (const OptionHelp& o : options)
        std::fprintf(out, "  %-*s  %s\n", int(width), o.name.c_str(), o.text.c_str());
}

// Only the part before the first space is looked for, so "--baud B" is found as "--baud" whatever
// the synopsis calls its value. Without a space, substr keeps the whole name.
bool Mentions(const std::string& synopsis, const std::string& option) {
    return synopsis.find(option.substr(0, option.find(' '))) != std::string::npos;
}

}  // namespace

// The rows are printed in this order, so a new exit code needs a row here to appear in the help.
const std::vector<CliExitStatus>& CliExitStatuses() {
    static const std::vector<CliExitStatus> statuses = {
        {kExitOk, "success"},
        {kExitUsage, "usage: unknown command, missing or malformed argument"},
        {kExitNoPort, "no such port"},
        {kExitPermission, "permission denied on the port"},
        {kExitNoSensor, "no sensor answering, or the sensor went away"},
        {kExitRefused, "the sensor refused a command (the message names the command word and status)"},
        {kExitFile, "a file cannot be read or written"},
        {kExitInUse, "the port is in use by another program"},
        {kExitBadValue, "a parameter value is unknown, malformed or out of range; nothing was sent"},
        {kExitVerifyFailed, "the parameters read back differ from those written"},
        {kExitInterrupted, "interrupted (SIGINT or SIGTERM); the sensor was returned to function mode"},
    };
    return statuses;
}

void PrintProgramHelp(std::FILE* out) {
    std::fputs("Usage: quenta-cli [--home DIR] COMMAND [ARGUMENTS] [OPTIONS]\n"
               "The radar sensor's operations without windows, for scripts and production lines.\n\n"
               "Options:\n",
               out);
    PrintOptions(std::vector<OptionHelp>(std::begin(kProgramOptions), std::end(kProgramOptions)), out);
    std::fputs("\nCommands:\n", out);
    for (const CliCommand& command : CliCommands()) {
        // parts.options is not printed here; those lines appear only in the command's own help.
        const UsageParts parts = Split(command.usage);
        std::fprintf(out, "  %s\n", parts.synopsis.c_str());
        for (const std::string& line : parts.description)
            std::fprintf(out, "      %s\n", line.c_str());
    }
    std::fputs("\nPORT is a device path (/dev/ttyUSB0) or a number from 'quenta-cli ports'.\n"
               "'quenta-cli COMMAND --help' shows the usage and options of one command.\n"
               "Every command that talks to the sensor leaves it in function mode, also when it fails\n"
               "or is interrupted.\n\nExit status:\n",
               out);
    for (const CliExitStatus& status : CliExitStatuses())
        std::fprintf(out, "  %-3d  %s\n", status.code, status.meaning);
}

bool PrintCommandHelp(const std::vector<std::string>& words, std::FILE* out) {
    bool found = false;
    for (const CliCommand& command : CliCommands()) {
        const std::vector<std::string> own = DevideStringByCharListA(command.words, " ", true);
        // The size test has to come before std::equal, which reads words.size() elements of own.
        // Whole words are compared: "params" matches "params get", "par" does not. Empty words
        // would otherwise match every command.
        if (words.empty() || words.size() > own.size() || !std::equal(words.begin(), words.end(), own.begin()))
            continue;
        const UsageParts parts = Split(command.usage);
        // found is still false at the first match, so a blank line stands only between two
        // commands.
        std::fprintf(out, "%sUsage: quenta-cli %s\n", found ? "\n" : "", parts.synopsis.c_str());
        for (const std::string& line : parts.description)
            std::fprintf(out, "%s\n", line.c_str());
        std::vector<OptionHelp> options = parts.options;
        for (const OptionHelp& shared : kSharedOptions) {
            // A command's own text for an option wins over the shared one. Names are compared up
            // to the first space, so an own "--baud RATE" keeps "--baud B" out.
            const bool own = std::any_of(options.begin(), options.end(), [&](const OptionHelp& o) {
                return o.name.substr(0, o.name.find(' ')) == shared.name.substr(0, shared.name.find(' '));
            });
            if (!own && Mentions(parts.synopsis, shared.name))
                options.push_back(shared);
        }
        options.push_back({"-h, --help", "show this help"});
        std::fputs("\nOptions:\n", out);
        PrintOptions(options, out);
        found = true;
    }
    return found;
}
