/*
 * Keeps the interface language as one process-wide flag and answers text lookups by number through
 * it. SetUiLanguage reduces a language name to Chinese or not; the two loaders find the table
 * entry and let PickLanguageText choose the column. A text already fetched keeps its language when
 * the flag changes later.
 */
#include "StringTable.h"

#include <QLocale>

#include <atomic>
#include <cctype>

#include "StringTableData.h"
#include "UiLanguage.h"

namespace {
// Relaxed access is enough because the flag publishes no other data; until SetUiLanguage runs,
// lookups give English.
std::atomic<bool> g_chineseUi{false};

bool EqualsIgnoringCase(const std::string& text, const char* word) {
    std::size_t i = 0;
    for (; word[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        // The casts matter: tolower is undefined for negative char values, which UTF-8 bytes can
        // be.
        if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(word[i])))
            return false;
    }
    // Rejects longer text: "ENGL" matches all of "ENG", but i is 3 and the size 4.
    return i == text.size();
}
}  // namespace

bool IsChineseLanguageName(const std::string& languageName) {
    if (languageName.size() < 2) return false;
    if (std::tolower(static_cast<unsigned char>(languageName[0])) != 'z' ||
        std::tolower(static_cast<unsigned char>(languageName[1])) != 'h')
        return false;
    // A bare prefix is not enough: "zho" is refused.
    return languageName.size() == 2 || languageName[2] == '-' || languageName[2] == '_';
}

const char* PickLanguageText(const char* english, const char* chinese) {
    // The null test has to precede the read of chinese[0]; an empty Chinese text also falls back
    // to English.
    return IsChineseUi() && chinese != nullptr && chinese[0] != '\0' ? chinese : english;
}

void SetUiLanguage(const std::string& languageName) {
    g_chineseUi.store(IsChineseLanguageName(languageName), std::memory_order_relaxed);
}

bool IsChineseUi() { return g_chineseUi.load(std::memory_order_relaxed); }

std::string LoadStringUtf8(int id) {
    const StringEntry* entry = FindStringEntry(id);
    return entry ? std::string(PickLanguageText(entry->english, entry->chinese)) : std::string();
}

QString LoadStringById(int id) {
    const StringEntry* entry = FindStringEntry(id);
    return entry ? QString::fromUtf8(PickLanguageText(entry->english, entry->chinese)) : QString();
}

std::string ResolveUiLanguage(const std::string& languageAttribute) {
    if (languageAttribute.empty()) return QLocale::system().name().replace(u'_', u'-').toStdString();
    if (EqualsIgnoringCase(languageAttribute, "ENG")) return "en-US";
    if (EqualsIgnoringCase(languageAttribute, "CHS")) return "zh-cn";
    if (EqualsIgnoringCase(languageAttribute, "CHT")) return "zh-tw";
    constexpr std::size_t kMaxLanguageNameChars = 31;
    // Counted in characters, not bytes, so a multi-byte character is never cut in half.
    QList<uint> characters = QString::fromUtf8(languageAttribute).toUcs4();
    if (characters.size() > static_cast<qsizetype>(kMaxLanguageNameChars)) characters.resize(kMaxLanguageNameChars);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(characters.constData()), characters.size())
        .toStdString();
}
