#pragma once
// The parameter file: one "RadarParam" element whose 51 attributes hold the parameter set in page
// units, and the "ParamSetting" section of the settings document that carries the same attributes
// across runs. No widgets here; the page supplies the chosen paths.
#include <string>

#include "ParameterSet.h"

constexpr const char* kParamFileDefaultName = "RadarParamConfig.xml";
constexpr const char* kParamFileElement = "RadarParam";
constexpr const char* kParamSettingSection = "ParamSetting";
constexpr const char* kRadarConfigFileKey = "RadarConfigFile";

// Fills params from the file's "RadarParam" element (names matched ignoring case; a missing or empty
// attribute keeps its field). False, with params unchanged and the reason in *error, when the file
// cannot be read or parsed (not a regular file, malformed, nested too deep) or has no such element.
bool LoadParameterFile(const std::string& path, ParameterSet& params, std::string* error = nullptr);

enum class ParamFileCheck { Ok, Unreadable, BadValue };
// As LoadParameterFile, but every attribute of the "RadarParam" element must name a field and hold a
// value within its limits (ParseParameterFieldStrict); an empty one is a bad value too. error gives
// the reason of Unreadable or names the first attribute at fault; params is changed only on Ok.
ParamFileCheck LoadParameterFileStrict(const std::string& path, ParameterSet& params, std::string& error);

// Sets the 51 attributes in path's "RadarParam" element (appended when missing), keeping everything
// else the file holds. The file is replaced through a temporary file and a rename, so a failure leaves
// the previous file as it was; an existing file that cannot be read as XML is kept as path + ".bad"
// and a new one written. False when it could not be written.
bool SaveParameterFile(const std::string& path, const ParameterSet& params);

// Where both file dialogs start: the program folder with the last chosen file's name, or the default name.
std::string ParameterFileInitialPath();
// Remembers the name part of a chosen path in the settings ("RadarConfigFile").
void RememberParameterFile(const std::string& chosenPath);

// Fills params from the settings' "ParamSetting" section, creating the section when missing.
void LoadParamSettingSection(ParameterSet& params);
// Writes params into "ParamSetting"; only attributes whose text differs mark the settings changed.
void StoreParamSettingSection(const ParameterSet& params);
