#pragma once
// A settings section as a table of attributes, each bound to the field it fills, read and written
// through two callables so the table needs no settings document.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

// How a written text is compared with the one already stored: numbers (hexadecimal colours
// included) ignore letter case, so "0xFF000000" in the file is no change from "0xff000000";
// other texts (paths) compare exactly.
enum class SettingsText { Number, Exact };
using SettingsWrite = std::function<void(const char* key, const std::string& text, SettingsText kind)>;

struct SettingsKey {
    const char* name;
    int type;  // DigtalStringToValueA type code; colours (6) are written in hex
    std::variant<int64_t*, uint32_t*, double*> field;
};

// read(key): the attribute's text, none when absent. Missing, empty or unparsable values keep the fields.
void LoadSettingsKeys(std::span<const SettingsKey> keys,
                      const std::function<std::optional<std::string>(const char* key)>& read);
// write(key, text) for every key, in the table's order.
void StoreSettingsKeys(std::span<const SettingsKey> keys, const SettingsWrite& write);
