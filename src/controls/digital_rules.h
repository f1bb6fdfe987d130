#pragma once
// Character rules and limit checks of the numeric edit, per value kind; no widgets involved.
// Texts are the English originals; the widget passes them through its text hook.
#include <cstdint>
#include <optional>
#include <string>

enum class DigitalKind : int { Int32 = 0, UInt32 = 1, Int64 = 2, UInt64 = 3, Float = 4, Double = 5 };

bool IsFloatKind(DigitalKind kind);
bool IsUnsignedKind(DigitalKind kind);

struct CharVerdict {
    bool accepted = true;
    // English text of a refusal, "%c" standing for the character; empty: refused silently.
    const char* refusalFormat = "";
};

constexpr const char* kInvalidCharacterFormat = "Invalid character '%c'";
constexpr const char* kMinusFirstOnlyText = "'-' can only the first character";

constexpr char32_t kIdeographicFullStop = U'\u3002';

// Whether ch may be typed into text whose selection starts at selectionStart.
CharVerdict CheckDigitalChar(DigitalKind kind, bool hexadecimal, char32_t ch, const std::string& text,
                             int selectionStart);
// The refusal text with "%c" replaced by ch (UTF-8).
std::string RefusalText(const char* format, char32_t ch);

// A limit: value in the edit's kind, tolerance, optional printf format of its text.
struct DigitalLimit {
    long double value = 0;
    double tolerance = 0;
    std::string format;  // empty: the kind's format
};

// Whether x misses the limit: integer kinds allow half a unit, float kinds the tolerance.
bool LimitMissed(DigitalKind kind, long double x, const DigitalLimit& limit, bool lower);
// The limit's text: its own format, else "%d", "%u", "%lld", "%llu" or up to 10 decimals.
std::string LimitText(DigitalKind kind, const DigitalLimit& limit);
const char* LimitName(bool lower);                         // "MinValue" / "MaxValue"
const char* LimitComparison(bool lower, bool suggestion);  // "Must >=", "Suggest <=", ...
// "<name> <comparison> <limit text>", e.g. "MaxValue Must <= 12".
std::string LimitMessage(DigitalKind kind, const DigitalLimit& limit, bool lower, bool suggestion);
// The limit value converted to the edit's kind (what the field holds after a miss).
long double LimitInKind(DigitalKind kind, long double value);
