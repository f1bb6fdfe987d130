#pragma once
// One failed request in words a user and a script can act on.
#include <cstdint>
#include <string>

// "refused 0x0072 with status 0x0037", "no answer to 0x0073", ...
std::string DescribeCommandFailure(uint16_t word, uint16_t status);
