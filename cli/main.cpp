// quenta-cli: the tool's sensor operations without windows, for scripts and production lines.
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

#include "Korvel_Common.h"
#include "cli_command.h"
#include "cli_support.h"

namespace {
void PrintUsage() {
    std::puts("usage: quenta-cli [--home DIR] COMMAND ...\n\ncommands:");
    for (const CliCommand& c : CliCommands())
        std::printf("  %s\n", c.usage.c_str());
    std::puts("\nPORT is a device path (/dev/ttyUSB0) or a number from 'quenta-cli ports'.");
}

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
}  // namespace

int main(int argc, char** argv) {
    ApplyHomeArgument(argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quenta-cli");
    QCoreApplication::setApplicationVersion(QUENTA_VERSION);
    CliArgs args(argv + 1, argv + argc);
    if (args.empty() || args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        PrintUsage();
        return args.empty() ? kExitUsage : kExitOk;
    }
    if (args[0] == "--version") {
        std::printf("quenta-cli %s\n", QUENTA_VERSION);
        return kExitOk;
    }
    size_t consumed = 0;
    const CliCommand* command = Match(args, consumed);
    if (!command) {
        std::fprintf(stderr, "quenta-cli: unknown command '%s'\n\n", args[0].c_str());
        PrintUsage();
        return kExitUsage;
    }
    return command->run(CliArgs(args.begin() + long(consumed), args.end()));
}
