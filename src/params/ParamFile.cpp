#include "ParamFile.h"

#include <QSaveFile>
#include <QString>
#include <pugixml.hpp>
#include <sstream>

#include "Korvel_Common.h"
#include "ParameterFields.h"

namespace {
bool SameName(const char* a, const std::string& b) {
    return QString::fromUtf8(a).compare(QString::fromStdString(b), Qt::CaseInsensitive) == 0;
}

pugi::xml_node FindChildElement(const pugi::xml_node& parent, const std::string& name) {
    for (pugi::xml_node child : parent.children())
        if (child.type() == pugi::node_element && SameName(child.name(), name))
            return child;
    return {};
}

pugi::xml_attribute FindAttribute(const pugi::xml_node& element, const std::string& name) {
    for (pugi::xml_attribute attribute : element.attributes())
        if (SameName(attribute.name(), name))
            return attribute;
    return {};
}

// An unreadable or malformed file gives an empty document. Comments, the declaration and the like are
// kept, so that saving into a file the user annotated loses nothing of it.
void LoadDocument(const std::string& path, pugi::xml_document& document) {
    constexpr unsigned kKeepEverything =
        pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
    uint8_t* data = nullptr;
    const uint32_t size = ReadFileDataW(path, &data);
    if (size > 0 && !document.load_buffer(data, size, kKeepEverything))
        document.reset();
    ReleaseFileData(data);
}

void ReadParameterAttributes(const pugi::xml_node& element, ParameterSet& params) {
    for (const ParameterField& field : ParameterFields())
        if (pugi::xml_attribute attribute = FindAttribute(element, field.name))
            ParseParameterField(params, field, attribute.value());
}

void WriteParameterAttributes(pugi::xml_node& element, const ParameterSet& params) {
    for (const ParameterField& field : ParameterFields()) {
        pugi::xml_attribute attribute = FindAttribute(element, field.name);
        if (!attribute)
            attribute = element.append_attribute(field.name.c_str());
        attribute.set_value(FormatParameterField(params, field).c_str());
    }
}
}  // namespace

bool LoadParameterFile(const std::string& path, ParameterSet& params) {
    pugi::xml_document document;
    LoadDocument(path, document);
    const pugi::xml_node element = FindChildElement(document, kParamFileElement);
    if (!element)
        return false;
    ReadParameterAttributes(element, params);
    return true;
}

bool SaveParameterFile(const std::string& path, const ParameterSet& params) {
    pugi::xml_document document;
    LoadDocument(path, document);
    pugi::xml_node element = FindChildElement(document, kParamFileElement);
    if (!element)
        element = document.append_child(kParamFileElement);
    WriteParameterAttributes(element, params);

    std::ostringstream text;
    document.save(text);
    const std::string bytes = text.str();
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write (a full disk) is not always reported as an error; the size on disk is checked too.
    if (file.write(bytes.data(), qint64(bytes.size())) != qint64(bytes.size()) || !file.flush() ||
        file.size() != qint64(bytes.size())) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
