#pragma once
// Language helpers shared by the string and dialog tables (internal to this library).
#include <string>

// True for "zh", "zh-*" and "zh_*", in any case.
bool IsChineseLanguageName(const std::string& languageName);
// The Chinese text when the Chinese interface is selected and a Chinese text exists, else the English.
const char* PickLanguageText(const char* english, const char* chinese);
