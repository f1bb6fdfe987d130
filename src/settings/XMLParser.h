#pragma once
// The XML wrapper over pugixml used by the settings file and parameter files: element and
// attribute lookups that ignore letter case, setters that mark the document modified only when a
// value really changes, and a save that replaces the file in one step.
#include <cstdint>
#include <optional>
#include <string>

#include <pugixml.hpp>

class XMLParser;

// A copyable handle to one element (or nothing) of an XMLParser's document. Owns nothing.
class XMLNode {
public:
    XMLNode() = default;
    XMLNode(pugi::xml_node node, XMLParser* owner) : m_node(node), m_owner(owner) {}
    virtual ~XMLNode() = default;

    bool IsEmpty() const { return !m_node; }
    pugi::xml_node Node() const { return m_node; }
    XMLParser* Owner() const { return m_owner; }

    // First child element whose name equals name ignoring case; empty when none.
    XMLNode FindChildElement(const char* name) const;
    // The same, appending the element (and marking the document modified) when it is missing.
    XMLNode FindOrAppendChildElement(const char* name);

    // Value of the first attribute whose name equals name ignoring case: the empty text when it
    // has no value, nullopt when there is no such attribute.
    std::optional<std::string> GetAttributeValue(const char* name) const;

    // Typed reads. An absent attribute or an empty value leaves value as it was (the caller's
    // default) and returns false; otherwise the text is parsed as DigtalStringToValueA does.
    bool ReadFlag(const char* name, bool& value) const;            // type 2
    bool ReadInteger(const char* name, int64_t& value) const;      // type 5
    bool ReadUnsigned(const char* name, uint64_t& value) const;    // type 6: decimal or 0x hex, colours
    bool ReadDouble(const char* name, double& value) const;        // type 10
    bool ReadString(const char* name, std::string& value) const;
    template <class T>
    bool ReadInteger(const char* name, T& value) const {
        int64_t v = 0;
        if (!ReadInteger(name, v)) return false;
        value = static_cast<T>(v);
        return true;
    }
    template <class T>
    bool ReadUnsigned(const char* name, T& value) const {
        uint64_t v = 0;
        if (!ReadUnsigned(name, v)) return false;
        value = static_cast<T>(v);
        return true;
    }

    // Setters; each returns 1. The attribute is found ignoring case (its name keeps the case it
    // has in the file) or appended; the owner is marked modified only when the text changes.
    // Text: a null value only makes sure the attribute exists; compared exactly, since paths on
    // most file systems differ by case.
    int SetAttributeString(const char* name, const char* value);
    int SetAttributeString(const char* name, const std::string& value) { return SetAttributeString(name, value.c_str()); }
    // Numbers and colours compare ignoring case ("0xFF00FF00" equals "0xff00ff00").
    int SetAttributeInt64(const char* name, int64_t value);    // "%lld"
    int SetAttributeColor(const char* name, uint32_t value);   // "0x%08x"
    int SetAttributeDouble(const char* name, double value, const char* format = "%f");
    // A number already formatted by the caller: compared ignoring case like the setters above.
    int SetAttributeNumberText(const char* name, const char* value) { return SetAttributeText(name, value, true); }

private:
    int SetAttributeText(const char* name, const char* value, bool ignoreCase);

    pugi::xml_node m_node;
    XMLParser* m_owner = nullptr;
};

// One XML document with a modified flag (0 at start; it never returns to 0 during a run).
class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser() = default;
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // Replaces the document with the file's contents (encoding detected from its first bytes) and
    // clears the modified flag. A missing, empty, unreadable or malformed file, one that is not a
    // regular file (a FIFO would block the read) and one nested deeper than kMaxXmlDepth elements
    // leave the document empty; false then, with the reason in LoadError().
    bool LoadFile(const std::string& path, unsigned parseOptions = pugi::parse_default);
    bool LoadBuffer(const void* data, size_t size, unsigned parseOptions = pugi::parse_default);
    // Why the last load gave an empty document; empty after a successful load.
    const std::string& LoadError() const { return m_loadError; }
    // The last LoadFile found a regular file with content it refused (malformed or too deep).
    bool LoadRefusedContent() const { return !m_refusedFile.empty(); }

    // Writes the document with pugixml's default output (declaration added when missing) to a
    // temporary file beside path and renames it over path, so the old file stays whole when
    // anything fails. A file whose content the last LoadFile refused is first moved aside to
    // path + ".bad" rather than overwritten; when that fails nothing is written. False when it
    // could not be written.
    bool SaveFile(const std::string& path);
    // SaveFile when modified; true when there was nothing to save.
    bool SaveFileIfModified(const std::string& path);

    // The top-level element of that name (ignoring case), appended and marked modified when absent.
    XMLNode Root(const char* name);
    XMLNode Document() { return XMLNode(m_document, this); }
    pugi::xml_document& Doc() { return m_document; }

    int IsModified() const { return m_modified; }
    void SetModified() { m_modified = 1; }

private:
    pugi::xml_document m_document;
    int m_modified = 0;
    std::string m_loadError;
    std::string m_refusedFile;  // path of the file whose content the last load refused
};

// Deeper documents are refused at load: no file of this tool nests more than three levels, and
// an indented save of a very deep one grows with the square of its depth.
inline constexpr int kMaxXmlDepth = 64;

// ASCII comparison ignoring case, as every lookup here uses.
bool XmlNameEquals(const char* a, const char* b);
