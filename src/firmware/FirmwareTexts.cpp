/*
 * Fetches operation texts by id from the string table and fills printf formats into strings of
 * whatever length they need.
 */
#include "FirmwareTexts.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "StringTable.h"

std::string FirmwareText(int id) { return LoadStringUtf8(id); }

std::string FirmwareTextF(int id, ...) {
    const std::string format = FirmwareText(id);
    va_list args;
    va_start(args, id);
    va_list copy;
    // The measuring vsnprintf uses up its va_list, so it gets a copy and args stays intact for
    // writing.
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format.c_str(), copy);
    va_end(copy);
    std::string text;
    if (length > 0) {
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), format.c_str(), args);
        text.assign(buffer.data(), size_t(length));
    }
    va_end(args);
    return text;
}
