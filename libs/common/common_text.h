#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>

#include "common_types.h"

// Parses text[0..length) (length < 0: up to the NUL) by type: 2 flag (nonzero integer -> 1),
// 5 signed decimal integer, 6 unsigned integer (decimal, or hexadecimal after "0x"/"0X"),
// 10 double. Leading blanks are skipped; parsing goes as far as the text is a number ("12ab" -> 12);
// text with no number gives 0. Returns false when no digit was read.
struct DigitalValue {
    int64_t integer = 0;   // types 2, 5
    uint64_t unsigned_ = 0;  // type 6
    double real = 0.0;     // type 10
};
bool DigtalStringToValue(const char* text, int length, int type, DigitalValue& out);

// Typed form: stores the parsed value converted to *out's type (bool, any integer, float, double).
template <class T>
bool DigtalStringToValueA(const char* text, int length, T* out, int type) {
    DigitalValue v;
    const bool ok = DigtalStringToValue(text, length, type, v);
    if (!out)
        return ok;
    switch (type) {
    case 2: *out = static_cast<T>(v.integer != 0); break;
    case 5: *out = static_cast<T>(v.integer); break;
    case 6: *out = static_cast<T>(v.unsigned_); break;
    case 10: *out = static_cast<T>(v.real); break;
    default: return false;
    }
    return ok;
}

// Readable size: "512 B", "1.50 KB", "2.40 MB", "1.20 GB" (1024 steps).
void FormatFileSizeW(uint64_t bytes, CBaseStringW& out);

// Shortest text of value with at most maxDecimals decimals, no trailing zeros ("10.5", "30", "0.07").
std::string GetDoubleSuitableDisplayFormatW(double value, int maxDecimals);
bool IsHexCharW(char c);
// Splits text at any of the characters in separators; skipEmpty drops empty pieces.
CPtrArrayCtrl DevideStringByCharListW(const std::string& text, const std::string& separators, bool skipEmpty);
inline CPtrArrayCtrl DevideStringByCharListA(const std::string& text, const std::string& separators,
                                             bool skipEmpty) {
    return DevideStringByCharListW(text, separators, skipEmpty);
}
// Removes every character of chars from text.
void RemoveCharList(std::string& text, const std::string& chars);
// printf into a std::string.
std::string StringFormatV(const char* format, va_list args);
std::string StringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
