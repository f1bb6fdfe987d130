#include "ParamFile.h"

#include "AppConfig.h"
#include "Korvel_Common.h"
#include "ParameterFields.h"
#include "XMLParser.h"

namespace {
// An unreadable or malformed file gives an empty document. Comments, the declaration and the like are
// kept, so that saving into a file the user annotated loses nothing of it.
void LoadKeepingEverything(const std::string& path, XMLParser& parser) {
    constexpr unsigned kKeepEverything =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    uint8_t* data = nullptr;
    const uint32_t size = ReadFileDataW(path, &data);
    if (size > 0 && !parser.Doc().load_buffer(data, size, kKeepEverything))
        parser.Doc().reset();
    ReleaseFileData(data);
}

// Missing or empty attributes keep their fields.
void ReadParameterAttributes(const XMLNode& element, ParameterSet& params) {
    for (const ParameterField& field : ParameterFields())
        if (const std::optional<std::string> text = element.GetAttributeValue(field.name.c_str()))
            ParseParameterField(params, field, *text);
}

// Existing attributes keep their place and spelling; missing ones are appended in table order.
void WriteParameterAttributes(XMLNode element, const ParameterSet& params) {
    for (const ParameterField& field : ParameterFields())
        element.SetAttributeString(field.name.c_str(), FormatParameterField(params, field));
}

}  // namespace

bool LoadParameterFile(const std::string& path, ParameterSet& params) {
    XMLParser parser;
    parser.LoadFile(path);
    const XMLNode element = parser.Document().FindChildElement(kParamFileElement);
    if (element.IsEmpty())
        return false;
    ReadParameterAttributes(element, params);
    return true;
}

bool SaveParameterFile(const std::string& path, const ParameterSet& params) {
    XMLParser parser;
    LoadKeepingEverything(path, parser);
    WriteParameterAttributes(parser.Root(kParamFileElement), params);
    return parser.SaveFile(path);
}

std::string ParameterFileInitialPath() {
    std::string name;
    GetAppConfigRoot().ReadString(kRadarConfigFileKey, name);
    // Only the name is stored; a directory in it would move the dialog out of the program folder.
    name = GetFileShortNameW(name);
    if (name.empty())
        name = kParamFileDefaultName;
    CBaseStringW folder;
    GetProgramPathW(0, folder);
    CBaseStringW path;
    CombinePathNameW(path, folder, name);
    return path;
}

void RememberParameterFile(const std::string& chosenPath) {
    GetAppConfigRoot().SetAttributeString(kRadarConfigFileKey, GetFileShortNameW(chosenPath));
}

void LoadParamSettingSection(ParameterSet& params) {
    ReadParameterAttributes(GetAppConfigSection(kParamSettingSection), params);
}

void StoreParamSettingSection(const ParameterSet& params) {
    WriteParameterAttributes(GetAppConfigSection(kParamSettingSection), params);
}
