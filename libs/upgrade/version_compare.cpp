/*
 * Orders dotted version numbers component by component and returns 1, 0 or -1. A result of 0 means
 * equal or not comparable; bothWellFormed, written only when both texts parse, tells the two
 * apart.
 */
#include <optional>
#include <vector>

#include "Korvel_Upgrade.h"

namespace {

// Components without leading zeros, so numbers of any length compare as texts.
std::optional<std::vector<std::string>> ParseVersion(const std::string& text) {
    size_t at = (!text.empty() && (text[0] == 'v' || text[0] == 'V')) ? 1 : 0;
    std::vector<std::string> parts;
    for (;;) {
        const size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
        if (at == start)
            return std::nullopt;
        std::string part = text.substr(start, at - start);
        // For 000 the search returns npos, so the limit of size - 1 keeps the last digit and
        // leaves 0; 007 becomes 7.
        part.erase(0, std::min(part.find_first_not_of('0'), part.size() - 1));
        parts.push_back(std::move(part));
        if (at == text.size())
            return parts;
        if (text[at] != '.')
            return std::nullopt;
        ++at;
    }
}

// Without leading zeros the longer text is the larger number: 10 beats 9 by length, before any
// character is compared.
int ComparePart(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return a.size() > b.size() ? 1 : -1;
    const int c = a.compare(b);
    return c > 0 ? 1 : (c < 0 ? -1 : 0);
}

}  // namespace

int Korvel_Upgrade_CompareVersion(const std::string& a, const std::string& b, int* bothWellFormed) {
    const auto va = ParseVersion(a);
    const auto vb = ParseVersion(b);
    if (a.empty() || b.empty()) {
        if (a.empty() && b.empty())
            return 0;
        // An empty text ranks below a well-formed one; against a malformed one the result is 0.
        return a.empty() ? (vb ? -1 : 0) : (va ? 1 : 0);
    }
    if (!va || !vb)
        return 0;
    if (bothWellFormed)
        *bothWellFormed = 1;
    const size_t count = std::max(va->size(), vb->size());
    for (size_t i = 0; i < count; ++i) {
        // Missing components count as 0, so 1.2 equals 1.2.0.
        const std::string& pa = i < va->size() ? (*va)[i] : std::string("0");
        const std::string& pb = i < vb->size() ? (*vb)[i] : std::string("0");
        if (const int c = ComparePart(pa, pb); c != 0)
            return c;
    }
    return 0;
}
