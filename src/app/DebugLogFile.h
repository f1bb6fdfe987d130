#pragma once
// The run's debug log: every debug line, byte for byte, into Log/Quenta_TOOL_<date and time>.log.
#include <cstdio>
#include <string>

class CDebugLogFile {
public:
    CDebugLogFile() = default;
    ~CDebugLogFile() { Close(); }
    CDebugLogFile(const CDebugLogFile&) = delete;
    CDebugLogFile& operator=(const CDebugLogFile&) = delete;

    // Creates programFolder/Log when missing and starts routing the debug output there. A file
    // that cannot be opened leaves logging to file off, silently. Returns whether it opened.
    bool Open(const std::string& programFolder);
    void Close();
    const std::string& Path() const { return m_path; }

private:
    static void Write(void* context, int level, const char* text, size_t count);

    std::FILE* m_file = nullptr;
    bool m_routed = false;
    std::string m_path;
};
