#pragma once
// quenta-cli commands register themselves here, one file per command (cmd_*.cpp).
#include <string>
#include <vector>

using CliArgs = std::vector<std::string>;  // the words after the command's own words

struct CliCommand {
    std::string words;           // "params get"
    std::string usage;           // shown by --help
    int (*run)(const CliArgs&);  // exit code
    std::string requiredOption;  // when set ("--xml"), chosen only when the option is present
};

bool RegisterCliCommand(const std::string& words, const std::string& usage, int (*run)(const CliArgs&),
                        const std::string& requiredOption = {});
const std::vector<CliCommand>& CliCommands();

#define QUENTA_CLI_JOIN2(a, b) a##b
#define QUENTA_CLI_JOIN(a, b) QUENTA_CLI_JOIN2(a, b)
// QUENTA_CLI_COMMAND("params get", "params get PORT  ...", RunParamsGet [, "--xml"]);
#define QUENTA_CLI_COMMAND(...) \
    static const bool QUENTA_CLI_JOIN(quentaCliRegistered_, __LINE__) = RegisterCliCommand(__VA_ARGS__)
