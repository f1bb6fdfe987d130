#pragma once
// quenta-cli's --help texts: the whole program's, and one command's usage and options.
#include <cstdio>
#include <vector>

#include "cli_command.h"

struct CliExitStatus {
    int code;
    const char* meaning;
};
const std::vector<CliExitStatus>& CliExitStatuses();

void PrintProgramHelp(std::FILE* out);
// Usage and options of every command whose words begin with words ("params" gives all of
// "params get" and "params set"); false when there is none.
bool PrintCommandHelp(const std::vector<std::string>& words, std::FILE* out);
