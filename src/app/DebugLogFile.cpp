#include "DebugLogFile.h"

#include "Korvel_Common.h"

bool CDebugLogFile::Open(const std::string& programFolder) {
    Close();
    CBaseStringW folder, name;
    CombinePathNameW(folder, programFolder, "Log");
    RecursiveCreateDirectoryW(folder);
    GetFileNameByDateW(name, ".log", "Quenta_TOOL_", "", 0, 1, 0);
    CombinePathNameW(m_path, folder, name);
    m_file = std::fopen(m_path.c_str(), "wb");
    m_routed = DbgOutputAddCallback(&CDebugLogFile::Write, this);
    DbgOutputSetTag(nullptr, 0);
    DbgOutputSetTimeType(1);
    DbgOutputSetIncludePIDTID(0);
    return m_file != nullptr;
}

void CDebugLogFile::Close() {
    // The debug output calls its sinks under its own lock: once removed, no write is in flight.
    if (m_routed)
        DbgOutputDelCallback(&CDebugLogFile::Write, this);
    m_routed = false;
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
}

void CDebugLogFile::Write(void* context, int /*level*/, const char* text, size_t count) {
    auto* self = static_cast<CDebugLogFile*>(context);
    if (!self->m_file || !text)
        return;
    std::fwrite(text, 1, count, self->m_file);
    // Flushed per line so the log survives a crash and can be read while the tool runs.
    std::fflush(self->m_file);
}
