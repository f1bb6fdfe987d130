/*
 * Decides which characters a numeric edit takes and whether a value misses its limits, and builds
 * the texts for both. CheckDigitalChar returns a verdict whose format RefusalText completes with
 * the character. LimitMissed tests a value, and LimitMessage joins name, comparison and LimitText,
 * which first brings the limit into the edit's kind. The functions share no state, so they can be
 * called in any order.
 */
#include "digital_rules.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

#include "Korvel_Common.h"

bool IsFloatKind(DigitalKind kind) { return kind == DigitalKind::Float || kind == DigitalKind::Double; }
bool IsUnsignedKind(DigitalKind kind) { return kind == DigitalKind::UInt32 || kind == DigitalKind::UInt64; }

namespace {

// Encodes one code point in one to four bytes: the lead byte tells the length, and each following
// byte carries six bits. U+3002 becomes E3 80 82.
std::string Utf8Of(char32_t ch) {
    std::string out;
    if (ch < 0x80) {
        out += static_cast<char>(ch);
    } else if (ch < 0x800) {
        out += static_cast<char>(0xC0 | (ch >> 6));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else if (ch < 0x10000) {
        out += static_cast<char>(0xE0 | (ch >> 12));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (ch >> 18));
        out += static_cast<char>(0x80 | ((ch >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((ch >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (ch & 0x3F));
    }
    return out;
}

bool IsHexLetter(char32_t ch) { return (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F'); }

template <typename T>
std::string Printf(const std::string& format, T value) {
    char buffer[128];
    // The format comes from program code (the kind's or the caller's own), never from outside.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int n = std::snprintf(buffer, sizeof buffer, format.c_str(), value);
#pragma GCC diagnostic pop
    // snprintf returns the length the whole text would need, which can exceed the buffer. The cap
    // keeps the string within the 127 characters really written; a negative result, an error,
    // gives an empty text.
    return n < 0 ? std::string() : std::string(buffer, std::min<size_t>(static_cast<size_t>(n), sizeof buffer - 1));
}

}  // namespace

std::string RefusalText(const char* format, char32_t ch) {
    std::string text = format;
    const size_t at = text.find("%c");
    // Only the first "%c" is replaced; a format without one comes back unchanged.
    if (at != std::string::npos) text.replace(at, 2, Utf8Of(ch));
    return text;
}

// The checks run from special to general: the point and the minus sign lie in the range refused
// further down, so they must be settled before it.
CharVerdict CheckDigitalChar(DigitalKind kind, bool hexadecimal, char32_t ch, const std::string& text,
                             int selectionStart) {
    if (ch == kIdeographicFullStop) return {false, ""};
    if (ch == '.') {
        // One decimal point at most, and only for float kinds: "1.5" takes no second one.
        if (IsFloatKind(kind) && text.find('.') == std::string::npos) return {};
        return {false, kInvalidCharacterFormat};
    }
    if (ch == '-') {
        if (IsUnsignedKind(kind) || text.find('-') != std::string::npos) return {false, kInvalidCharacterFormat};
        // A first minus sign is refused when the selection starts after position 0, with a text
        // that says why.
        if (selectionStart != 0) return {false, kMinusFirstOnlyText};
        return {};
    }
    // This leaves the digits, 48 to 57, and the control characters below 32, which pass without a
    // refusal.
    const bool outside = (ch >= 32 && ch <= 47) || ch >= 58;
    if (outside && !(hexadecimal && IsHexLetter(ch))) return {false, kInvalidCharacterFormat};
    return {};
}

bool LimitMissed(DigitalKind kind, long double x, const DigitalLimit& limit, bool lower) {
    // With a lower limit of 10, an integer kind misses at 9, since 9 < 9.5, while 10 passes. A
    // float kind with an upper limit of 5 and a tolerance of 0.1 accepts 5.05 and misses at 5.2.
    const long double margin = IsFloatKind(kind) ? static_cast<long double>(limit.tolerance) : 0.5L;
    return lower ? x < limit.value - margin : x > limit.value + margin;
}

// Integer kinds drop the fraction, so 12.7 becomes 12. The value must fit the kind, because
// converting an out-of-range floating value to an integer is undefined.
long double LimitInKind(DigitalKind kind, long double value) {
    switch (kind) {
    case DigitalKind::Int32: return static_cast<int32_t>(value);
    case DigitalKind::UInt32: return static_cast<uint32_t>(value);
    case DigitalKind::Int64: return static_cast<long double>(static_cast<int64_t>(value));
    case DigitalKind::UInt64: return static_cast<long double>(static_cast<uint64_t>(value));
    case DigitalKind::Float: return static_cast<float>(value);
    case DigitalKind::Double: return static_cast<double>(value);
    }
    return value;
}

std::string LimitText(DigitalKind kind, const DigitalLimit& limit) {
    const long double v = LimitInKind(kind, limit.value);
    const bool own = !limit.format.empty();
    // A limit's own format has to match the argument passed here: a 32-bit integer, a long long,
    // their unsigned forms, or a double for both float kinds.
    switch (kind) {
    case DigitalKind::Int32: return Printf(own ? limit.format : "%d", static_cast<int32_t>(v));
    case DigitalKind::UInt32: return Printf(own ? limit.format : "%u", static_cast<uint32_t>(v));
    case DigitalKind::Int64: return Printf(own ? limit.format : "%lld", static_cast<long long>(v));
    case DigitalKind::UInt64: return Printf(own ? limit.format : "%llu", static_cast<unsigned long long>(v));
    case DigitalKind::Float:
    case DigitalKind::Double: {
        if (own) return Printf(limit.format, static_cast<double>(v));
        double shown = static_cast<double>(v);
        if (kind == DigitalKind::Float) {
            // A float's own shortest digits, so 96.32f reads "96.32", not its double expansion.
            char digits[64];
            auto end = std::to_chars(digits, digits + sizeof digits, static_cast<float>(v)).ptr;
            std::from_chars(digits, end, shown);
        }
        return GetDoubleSuitableDisplayFormatW(shown, 10);
    }
    }
    return {};
}

const char* LimitName(bool lower) { return lower ? "MinValue" : "MaxValue"; }

const char* LimitComparison(bool lower, bool suggestion) {
    return suggestion ? (lower ? "Suggest >=" : "Suggest <=") : (lower ? "Must >=" : "Must <=");
}

std::string LimitMessage(DigitalKind kind, const DigitalLimit& limit, bool lower, bool suggestion) {
    return std::string(LimitName(lower)) + " " + LimitComparison(lower, suggestion) + " " + LimitText(kind, limit);
}
