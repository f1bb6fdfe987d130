/*
 * Converts between bound fields and their texts, leaving storage to the caller's callbacks.
 */
#include "SettingsKeys.h"

#include "Korvel_Common.h"

void LoadSettingsKeys(std::span<const SettingsKey> keys,
                      const std::function<std::optional<std::string>(const char*)>& read) {
    for (const SettingsKey& key : keys) {
        const std::optional<std::string> text = read(key.name);
        if (!text || text->empty())
            continue;
        std::visit(
            [&](auto* field) {
                // Parsed into a copy, so a text that fails to parse leaves the field untouched.
                auto value = *field;
                if (DigtalStringToValueA(text->c_str(), -1, &value, key.type))
                    *field = value;
            },
            key.field);
    }
}

void StoreSettingsKeys(std::span<const SettingsKey> keys, const SettingsWrite& write) {
    for (const SettingsKey& key : keys) {
        std::string text;
        // The held pointer type picks the format: int64_t -5 gives "-5", uint32_t 255 gives
        // "0x000000ff" for type 6 and "255" otherwise, and double 0.5 gives "0.500000", rounded to
        // six decimals.
        if (auto* integer = std::get_if<int64_t*>(&key.field))
            text = StringFormat("%lld", static_cast<long long>(**integer));
        else if (auto* colour = std::get_if<uint32_t*>(&key.field))
            text = key.type == 6 ? StringFormat("0x%08x", **colour) : StringFormat("%u", **colour);
        else
            text = StringFormat("%f", *std::get<double*>(key.field));
        write(key.name, text, SettingsText::Number);
    }
}
