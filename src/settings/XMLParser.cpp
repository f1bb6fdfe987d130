/*
 * Looks up, changes, loads and saves an XML document through pugixml. Nodes are light handles that
 * carry a pointer to their parser, so a setter or an append can raise that parser's modified flag,
 * which decides whether SaveFileIfModified writes. LoadFile passes the bytes to LoadBuffer, which
 * parses them and checks the depth; when it refuses them, LoadFile remembers the path for
 * SaveFile. Each load resets the document, so nodes taken before it must not be used afterwards,
 * and no node may outlive its parser.
 */
#include "XMLParser.h"

#include <QString>

#include <cinttypes>
#include <cstdio>

#include "Korvel_Common.h"

namespace {

char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

pugi::xml_attribute FindAttribute(pugi::xml_node node, const char* name) {
    for (pugi::xml_attribute a = node.first_attribute(); a; a = a.next_attribute()) {
        if (XmlNameEquals(a.name(), name)) return a;
    }
    return {};
}

pugi::xml_node FindElement(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling()) {
        if (child.type() == pugi::node_element && XmlNameEquals(child.name(), name)) return child;
    }
    return {};
}

// printf into a string of whatever length the value needs.
template <class... Args>
std::string FormatValue(const char* format, Args... args) {
    // The first call only measures. A format error gives a negative length and ends, like a length
    // of zero, in an empty text.
    const int length = std::snprintf(nullptr, 0, format, args...);
    if (length <= 0) return {};
    std::string text(static_cast<size_t>(length), '\0');
    // The extra byte is the string's own terminator, which snprintf overwrites with another zero.
    std::snprintf(text.data(), text.size() + 1, format, args...);
    return text;
}

// Collects the pieces pugixml writes, so the whole output is in memory before the file is touched.
struct StringWriter : pugi::xml_writer {
    std::string bytes;
    void write(const void* data, size_t size) override { bytes.append(static_cast<const char*>(data), size); }
};

}  // namespace

bool XmlNameEquals(const char* a, const char* b) {
    if (a == nullptr || b == nullptr) return false;
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    }
    // At least one text has ended here, so they match only if both have: "Root" against "Roots"
    // compares the terminator with 's'.
    return *a == *b;
}

XMLNode XMLNode::FindChildElement(const char* name) const {
    if (!m_node || name == nullptr) return XMLNode({}, m_owner);
    return XMLNode(FindElement(m_node, name), m_owner);
}

XMLNode XMLNode::FindOrAppendChildElement(const char* name) {
    XMLNode found = FindChildElement(name);
    if (!found.IsEmpty() || !m_node || name == nullptr) return found;
    pugi::xml_node appended = m_node.append_child(name);
    if (appended && m_owner != nullptr) m_owner->SetModified();
    return XMLNode(appended, m_owner);
}

std::optional<std::string> XMLNode::GetAttributeValue(const char* name) const {
    if (!m_node || name == nullptr) return std::nullopt;
    const pugi::xml_attribute a = FindAttribute(m_node, name);
    if (!a) return std::nullopt;
    return std::string(a.value());
}

namespace {
template <class T>
bool ReadTyped(const XMLNode& node, const char* name, int typeCode, T& value) {
    const std::optional<std::string> text = node.GetAttributeValue(name);
    if (!text || text->empty()) return false;
    T parsed{};
    DigtalStringToValueA(text->c_str(), static_cast<int>(text->size()), &parsed, typeCode);
    value = parsed;
    return true;
}
}  // namespace

bool XMLNode::ReadFlag(const char* name, bool& value) const { return ReadTyped(*this, name, 2, value); }
bool XMLNode::ReadInteger(const char* name, int64_t& value) const { return ReadTyped(*this, name, 5, value); }
bool XMLNode::ReadUnsigned(const char* name, uint64_t& value) const { return ReadTyped(*this, name, 6, value); }
bool XMLNode::ReadDouble(const char* name, double& value) const { return ReadTyped(*this, name, 10, value); }

bool XMLNode::ReadString(const char* name, std::string& value) const {
    std::optional<std::string> text = GetAttributeValue(name);
    if (!text || text->empty()) return false;
    value = std::move(*text);
    return true;
}

int XMLNode::SetAttributeText(const char* name, const char* value, bool ignoreCase) {
    if (!m_node || name == nullptr) return 1;
    pugi::xml_attribute a = FindAttribute(m_node, name);
    if (!a) {
        const pugi::xml_node_type type = m_node.type();
        // pugixml allows attributes only on elements and declarations, so other nodes are left
        // alone.
        if (type != pugi::node_element && type != pugi::node_declaration) return 1;
        a = m_node.append_attribute(name);
    }
    // Tested after the append, because a null value still has to create the attribute.
    if (value == nullptr) return 1;
    const bool same = ignoreCase ? XmlNameEquals(a.value(), value) : std::string_view(a.value()) == value;
    if (same) return 1;
    a.set_value(value);
    if (m_owner != nullptr) m_owner->SetModified();
    return 1;
}

int XMLNode::SetAttributeString(const char* name, const char* value) { return SetAttributeText(name, value, false); }

int XMLNode::SetAttributeInt64(const char* name, int64_t value) {
    return SetAttributeText(name, FormatValue("%" PRId64, value).c_str(), true);
}

int XMLNode::SetAttributeColor(const char* name, uint32_t value) {
    return SetAttributeText(name, FormatValue("0x%08x", value).c_str(), true);
}

// The format is used with exactly one double, so it needs a single floating-point conversion, e.g.
// "%.3f".
int XMLNode::SetAttributeDouble(const char* name, double value, const char* format) {
    return SetAttributeText(name, FormatValue(format != nullptr ? format : "%f", value).c_str(), true);
}

namespace {

// Stops at the first element nested deeper than the limit (the walk itself is not recursive).
struct DepthLimit : pugi::xml_tree_walker {
    bool tooDeep = false;
    bool for_each(pugi::xml_node& node) override {
        // pugixml gives a top-level element depth 0, so 64 nested levels (0 to 63) pass and the
        // 65th is refused.
        if (node.type() == pugi::node_element && depth() >= kMaxXmlDepth) {
            tooDeep = true;
            return false;
        }
        return true;
    }
};

}  // namespace

bool XMLParser::LoadBuffer(const void* data, size_t size, unsigned parseOptions) {
    // Old contents, flag and error go first, so an early return cannot leave the previous document
    // in place.
    m_document.reset();
    m_modified = 0;
    m_loadError.clear();
    if (data == nullptr || size == 0) {
        m_loadError = "empty";
        return false;
    }
    const pugi::xml_parse_result parsed = m_document.load_buffer(data, size, parseOptions);
    if (!parsed) {
        m_loadError = FormatValue("malformed XML (%s at byte %lld)", parsed.description(),
                                  static_cast<long long>(parsed.offset));
    } else {
        DepthLimit limit;
        m_document.traverse(limit);
        if (!limit.tooDeep) return true;
        m_loadError = FormatValue("elements nested deeper than %d levels", kMaxXmlDepth);
    }
    m_document.reset();  // nothing of a refused document is kept
    return false;
}

bool XMLParser::LoadFile(const std::string& path, unsigned parseOptions) {
    // Cleared for every load, so a file that is missing or cannot be read is not moved aside by a
    // later save.
    m_refusedFile.clear();
    uint8_t* bytes = nullptr;
    std::string readError;
    const uint32_t size = ReadFileDataW(path, &bytes, &readError);
    bool loaded = false;
    // LoadBuffer is not reached in this case, so its resets are repeated here and the reader's own
    // reason is kept.
    if (size == 0) {
        m_document.reset();
        m_modified = 0;
        m_loadError = readError;
    } else {
        loaded = LoadBuffer(bytes, size, parseOptions);
        if (!loaded) m_refusedFile = path;
    }
    // load_buffer parses a private copy, so the bytes can be released while the document lives on.
    ReleaseFileData(bytes);
    return loaded;
}

bool XMLParser::SaveFile(const std::string& path) {
    // The paths are compared as text, so a save must spell the path as the load did for the file
    // to be recognised.
    if (!m_refusedFile.empty() && m_refusedFile == path) {
        const std::string aside = path + ".bad";
        if (!MoveFileReplacing(path, aside)) {
            DbgOutputA(2, "%s cannot be moved aside to %s; it is not overwritten.\r\n", path.c_str(), aside.c_str());
            return false;
        }
        DbgOutputA(2, "The unreadable %s was kept as %s.\r\n", path.c_str(), aside.c_str());
        // Forgotten once moved; otherwise the next save would move the newly written file over the
        // ".bad" copy.
        m_refusedFile.clear();
    }
    StringWriter writer;
    m_document.save(writer);
    return WriteFileReplacing(path, writer.bytes.data(), writer.bytes.size());
}

bool XMLParser::SaveFileIfModified(const std::string& path) {
    // Saving does not clear the flag, so a further call after a successful save writes the file
    // again.
    return m_modified == 0 || SaveFile(path);
}

XMLNode XMLParser::Root(const char* name) { return Document().FindOrAppendChildElement(name); }
