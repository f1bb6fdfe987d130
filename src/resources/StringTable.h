#pragma once
// Numbered user-interface texts in English and Chinese (Simplified), picked by the language chosen at start.
#include <QString>

#include <span>
#include <string>

// Selects the language of every later lookup: Chinese for any "zh" language name (any case, "zh", "zh-*",
// "zh_*"), English otherwise. Meant to be called once at start; lookups from any thread are safe.
void SetUiLanguage(const std::string& languageName);
bool IsChineseUi();

// Text of a string-table entry in the selected language; English where no Chinese exists; empty for unknown ids.
QString LoadStringById(int id);
std::string LoadStringUtf8(int id);

// Language name for the "Language" setting: "ENG" -> "en-US", "CHS" -> "zh-cn", "CHT" -> "zh-tw" (any case);
// any other non-empty text as it stands, cut to 31 characters; empty -> the system locale ("de-DE" form).
std::string ResolveUiLanguage(const std::string& languageAttribute);

struct StringEntry {
    int id;
    const char* english;  // UTF-8
    const char* chinese;  // UTF-8, nullptr when only English exists
};
// The whole table, ordered by id.
std::span<const StringEntry> StringTableEntries();
