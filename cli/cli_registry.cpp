/*
 * Keeps the registered commands in one list, in order of registration.
 */
#include "cli_command.h"

namespace {
std::vector<CliCommand>& Commands() {
    // Created on first use, so static initialisers in other files can register safely.
    static std::vector<CliCommand> commands;
    return commands;
}
}  // namespace

bool RegisterCliCommand(const std::string& words, const std::string& usage, int (*run)(const CliArgs&),
                        const std::string& requiredOption) {
    Commands().push_back(CliCommand{words, usage, run, requiredOption});
    return true;
}

const std::vector<CliCommand>& CliCommands() { return Commands(); }
