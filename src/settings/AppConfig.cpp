/*
 * Holds one XML document for the whole process and hands out its path, root, sections and a writer
 * callback. LoadAppConfig fills the document, sections are changed in memory, and
 * SaveAppConfigIfModified writes it back to the same path. Load before taking any section: a load
 * replaces the document, which drops earlier changes and invalidates nodes.
 */
#include "AppConfig.h"

#include <filesystem>

#include "Korvel_Common.h"

XMLParser& GetAppConfig() {
    static XMLParser document;
    return document;
}

std::string GetAppConfigPath() {
    CBaseStringW folder;
    GetProgramPathW(0, folder);
    CBaseStringW path;
    CombinePathNameW(path, folder, kAppConfigFileName);
    return path;
}

bool LoadAppConfig() {
    const std::string path = GetAppConfigPath();
    const bool loaded = GetAppConfig().LoadFile(path);
    // With an error_code, exists does not throw; a check that fails counts as no file.
    std::error_code missing;
    // A missing file is a first run; anything else unreadable is worth a line in the log.
    if (!loaded && std::filesystem::exists(path, missing))
        DbgOutputA(2, "Settings file %s refused (%s); the defaults are used.\r\n", path.c_str(),
                   GetAppConfig().LoadError().c_str());
    GetAppConfigRoot();
    return loaded;
}

XMLNode GetAppConfigRoot() { return GetAppConfig().Root(kAppConfigRootName); }

XMLNode GetAppConfigSection(const char* name) { return GetAppConfigRoot().FindOrAppendChildElement(name); }

SettingsWrite SectionWriter(XMLNode section) {
    // The captured node still points into the document; mutable lets the lambda call its non-const
    // setters.
    return [section](const char* key, const std::string& text, SettingsText kind) mutable {
        if (kind == SettingsText::Number)
            section.SetAttributeNumberText(key, text.c_str());
        else
            section.SetAttributeString(key, text);
    };
}

bool SaveAppConfigIfModified() {
    const std::string path = GetAppConfigPath();
    if (GetAppConfig().SaveFileIfModified(path)) return true;
    DbgOutputA(2, "Saving %s failed; the previous file is kept.\r\n", path.c_str());
    return false;
}
