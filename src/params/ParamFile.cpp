#include "ParamFile.h"

#include "AppConfig.h"
#include "Korvel_Common.h"
#include "ParameterFields.h"
#include "ParameterLimits.h"
#include "XMLParser.h"

namespace {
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

bool LoadParameterFile(const std::string& path, ParameterSet& params, std::string* error) {
    XMLParser parser;
    if (!parser.LoadFile(path)) {
        DbgOutputA(2, "Parameter file %s refused: %s\r\n", path.c_str(), parser.LoadError().c_str());
        if (error)
            *error = parser.LoadError();
        return false;
    }
    const XMLNode element = parser.Document().FindChildElement(kParamFileElement);
    if (element.IsEmpty()) {
        if (error)
            *error = std::string("no \"") + kParamFileElement + "\" element";
        return false;
    }
    ReadParameterAttributes(element, params);
    return true;
}

ParamFileCheck LoadParameterFileStrict(const std::string& path, ParameterSet& params, std::string& error) {
    XMLParser parser;
    if (!parser.LoadFile(path)) {
        error = parser.LoadError();
        return ParamFileCheck::Unreadable;
    }
    const XMLNode element = parser.Document().FindChildElement(kParamFileElement);
    if (element.IsEmpty()) {
        error = std::string("no \"") + kParamFileElement + "\" element";
        return ParamFileCheck::Unreadable;
    }
    ParameterSet checked = params;
    for (const pugi::xml_attribute attribute : element.Node().attributes()) {
        const int index = FindParameterField(attribute.name());
        if (index < 0) {
            error = std::string("unknown parameter ") + attribute.name() + " (names as 'params get' prints them)";
            return ParamFileCheck::BadValue;
        }
        if (!ParseParameterFieldStrict(checked, ParameterFields()[size_t(index)], attribute.value(), error))
            return ParamFileCheck::BadValue;
    }
    params = checked;
    return ParamFileCheck::Ok;
}

bool SaveParameterFile(const std::string& path, const ParameterSet& params) {
    // Comments, the declaration and the like are kept, so that saving into a file the user
    // annotated loses nothing of it. A file that cannot be read as XML is moved aside by the save.
    constexpr unsigned kKeepEverything =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    XMLParser parser;
    if (!parser.LoadFile(path, kKeepEverything) && parser.LoadRefusedContent())
        DbgOutputA(2, "Parameter file %s refused (%s); a new one is written.\r\n", path.c_str(),
                   parser.LoadError().c_str());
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
