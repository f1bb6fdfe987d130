// quenta-cli: the tool's sensor operations without windows, for scripts and production lines.
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

#include "Korvel_Common.h"
#include "cli_command.h"
#include "cli_help.h"
#include "cli_interrupt.h"
#include "cli_support.h"

namespace {
// Splits "params get" into words.
std::vector<std::string> Words(const std::string& text) { return DevideStringByCharListA(text, " ", true); }

const CliCommand* Match(const CliArgs& args, size_t& consumed) {
    const CliCommand* best = nullptr;
    size_t bestWords = 0;
    bool bestHasOption = false;
    for (const CliCommand& c : CliCommands()) {
        const auto words = Words(c.words);
        if (words.size() > args.size() || !std::equal(words.begin(), words.end(), args.begin()))
            continue;
        const bool hasOption = !c.requiredOption.empty();
        if (hasOption && !CliFlag(args, c.requiredOption) && !CliOption(args, c.requiredOption))
            continue;
        if (words.size() > bestWords || (words.size() == bestWords && hasOption && !bestHasOption)) {
            best = &c;
            bestWords = words.size();
            bestHasOption = hasOption;
        }
    }
    consumed = bestWords;
    return best;
}

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

// "COMMAND ... --help" and "help COMMAND ...": the command words before the first option.
int CommandHelp(const CliArgs& args) {
    CliArgs words;
    for (size_t i = args[0] == "help" ? 1 : 0; i < args.size() && args[i].rfind("-", 0) != 0; ++i)
        words.push_back(args[i]);
    if (words.empty()) {
        PrintProgramHelp(stdout);
        return kExitOk;
    }
    // "params set PORT --help": the words after the command's own are its arguments.
    for (; !words.empty(); words.pop_back())
        if (PrintCommandHelp(words, stdout))
            return kExitOk;
    std::fprintf(stderr, "quenta-cli: unknown command '%s'; 'quenta-cli --help' lists them\n",
                 args[args[0] == "help" ? 1 : 0].c_str());
    return kExitUsage;
}
}  // namespace

int main(int argc, char** argv) {
    ApplyHomeArgument(argc, argv);
    // Pictures (analyze --png) need a graphical application, which the heat-map module makes for
    // itself; a process has one application object only, so there is none here for them. Every
    // other command, the sensor link among them, needs this one.
    const bool drawsPicture = argc > 1 && std::strcmp(argv[1], "analyze") == 0 &&
                              std::any_of(argv + 2, argv + argc, [](const char* a) { return std::strcmp(a, "--png") == 0; });
    std::unique_ptr<QCoreApplication> app;
    if (!drawsPicture)
        app = std::make_unique<QCoreApplication>(argc, argv);
    QCoreApplication::setApplicationName("quenta-cli");
    QCoreApplication::setApplicationVersion(QUENTA_VERSION);
    const CliArgs args(argv + 1, argv + argc);
    if (args.empty()) {
        PrintProgramHelp(stderr);
        return kExitUsage;
    }
    if (args[0] == "--version" || args[0] == "-v") {
        std::printf("quenta-cli %s (Qt %s)\n", QUENTA_VERSION, qVersion());
        return kExitOk;
    }
    if (args[0] == "help" || std::any_of(args.begin(), args.end(), IsHelp))
        return CommandHelp(args);
    size_t consumed = 0;
    const CliCommand* command = Match(args, consumed);
    if (!command) {
        std::fprintf(stderr, "quenta-cli: unknown command '%s'; 'quenta-cli --help' lists them\n", args[0].c_str());
        return kExitUsage;
    }
    // Every command reads --baud the same way: a whole number above 0, or nothing is opened.
    if (const std::optional<std::string> baud = CliOption(args, "--baud")) {
        const bool digits = !baud->empty() && baud->size() <= 8 && baud->find_first_not_of("0123456789") == std::string::npos;
        if (!digits || std::stoul(*baud) == 0)
            return CliFail(kExitUsage, "--baud takes a baud rate, a whole number above 0, not '%s'", baud->c_str());
    }
    InstallCliInterruptHandlers();
    const int rc = command->run(CliArgs(args.begin() + long(consumed), args.end()));
    // A flash runs to its end whatever arrives (a sensor left half-flashed is worse): its success stands.
    if (CliInterrupted() && rc == kExitOk && command->words != "firmware flash")
        return CliFail(kExitInterrupted, "interrupted");
    return rc;
}
