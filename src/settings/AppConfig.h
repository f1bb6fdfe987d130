#pragma once
// The one settings document of the run, appConfig.xml in the program's folder. Loaded at start,
// read and written in memory by the pages (one section element each under "AppConfig"), saved
// once at the end only when something changed.
#include <string>

#include "SettingsKeys.h"
#include "XMLParser.h"

inline constexpr const char* kAppConfigFileName = "appConfig.xml";
inline constexpr const char* kAppConfigRootName = "AppConfig";

XMLParser& GetAppConfig();
// The program's folder (GetProgramPathW) joined with appConfig.xml.
std::string GetAppConfigPath();
// Loads the file into GetAppConfig() and makes sure the root "AppConfig" exists (appending it
// marks the document modified, so a first run writes the file at the end). False when the file
// was missing or unreadable; the run then goes on with defaults.
bool LoadAppConfig();
// The root element "AppConfig" of GetAppConfig().
XMLNode GetAppConfigRoot();
// A page's section under the root ("ObjectInfo", "ParamSetting", "DataProcess", "Download"),
// appended (and marked modified) when absent.
XMLNode GetAppConfigSection(const char* name);
// Writes into section, numbers ignoring the letter case of what is stored (see SettingsText).
SettingsWrite SectionWriter(XMLNode section);
// Saves when modified; true when nothing needed saving or the save succeeded. A failed save
// leaves the previous file as it was and is logged.
bool SaveAppConfigIfModified();
