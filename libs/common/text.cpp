/*
 * Converts between text and numbers, splits and filters strings, and formats in the manner of
 * printf. The functions keep no state between calls. Number parsing reports success separately
 * from the value, and the formatting functions return or fill plain strings.
 */
#include "common_text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// The type selects the field that is filled: 2 and 5 integer, 6 unsigned_, 10 real; another type
// is refused. A negative length means the text ends at its NUL.
bool DigtalStringToValue(const char* text, int length, int type, DigitalValue& out) {
    out = DigitalValue{};
    if (!text)
        return false;
    // Copy: the caller's text need not be NUL-terminated at length.
    const std::string s = length < 0 ? std::string(text) : std::string(text, strnlen(text, size_t(length)));
    const char* begin = s.c_str();
    char* end = nullptr;
    errno = 0;
    switch (type) {
    case 2:
    case 5:
        out.integer = std::strtoll(begin, &end, 10);
        break;
    case 6: {
        const char* p = begin;
        while (std::isspace(static_cast<unsigned char>(*p)))
            ++p;
        const bool hex = p[0] == '0' && (p[1] == 'x' || p[1] == 'X');
        // strtoull would accept "-1" and wrap it to the largest value.
        if (*p == '-')  // a sign makes no unsigned value
            return false;
        out.unsigned_ = std::strtoull(hex ? p + 2 : p, &end, hex ? 16 : 10);
        // "0x" with no digit behind it: setting end back to the start makes the final test report
        // failure.
        if (hex && end == p + 2)
            end = const_cast<char*>(begin);
        break;
    }
    case 10:
        out.real = std::strtod(begin, &end);
        // "inf", "nan" and an overflow such as "1e999" become 0 but still count as parsed.
        if (!std::isfinite(out.real))
            out.real = 0.0;
        break;
    default:
        return false;
    }
    // One converted character is enough; text behind the number is ignored, so "12abc" succeeds
    // with 12.
    return end && end != begin;
}

void FormatFileSizeW(uint64_t bytes, CBaseStringW& out) {
    static const char* units[] = {"B", "KB", "MB", "GB", "TB", "PB"};
    if (bytes < 1024) {
        out = std::to_string(bytes) + " B";
        return;
    }
    double value = double(bytes);
    int unit = 0;
    // 1536 is divided once and gives "1.50 KB". The unit limit keeps the index inside the table,
    // so larger values stay in PB.
    while (value >= 1024.0 && unit < 5) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.2f %s", value, units[unit]);
    out = text;
}

std::string GetDoubleSuitableDisplayFormatW(double value, int maxDecimals) {
    if (maxDecimals < 0)
        maxDecimals = 0;
    if (maxDecimals > 15)
        maxDecimals = 15;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", maxDecimals, value);
    std::string s = text;
    // Only behind a decimal point may zeros go: "1.500" becomes "1.5" and "2.000" becomes "2", but
    // "100" must stay.
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0')
            s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    // -0.001 with two decimals prints as "-0.00", which the trimming has turned into "-0".
    if (s == "-0")
        s = "0";
    return s;
}

bool IsHexCharW(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

CPtrArrayCtrl DevideStringByCharListW(const std::string& text, const std::string& separators, bool skipEmpty) {
    CPtrArrayCtrl pieces;
    std::string current;
    for (char c : text) {
        if (separators.find(c) != std::string::npos) {
            if (!current.empty() || !skipEmpty)
                pieces.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    // The last piece has no separator behind it. Without skipEmpty, "a:" gives "a" and "", and an
    // empty text gives one empty piece.
    if (!current.empty() || !skipEmpty)
        pieces.push_back(current);
    return pieces;
}

void RemoveCharList(std::string& text, const std::string& chars) {
    std::erase_if(text, [&](char c) { return chars.find(c) != std::string::npos; });
}

std::string StringFormatV(const char* format, va_list args) {
    // Measuring uses up an argument list, so it works on a copy and args is left for the real
    // formatting.
    va_list copy;
    va_copy(copy, args);
    const int length = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string out(length > 0 ? size_t(length) : 0, '\0');
    if (length > 0)
        std::vsnprintf(out.data(), out.size() + 1, format, args);
    return out;
}

std::string StringFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string out = StringFormatV(format, args);
    va_end(args);
    return out;
}
