#include "DebugLogFile.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "Korvel_Common.h"

namespace fs = std::filesystem;

namespace {
constexpr const char* kLogPrefix = "Quenta_TOOL_";
constexpr const char* kLogExtension = ".log";
}  // namespace

int PruneDebugLogs(const std::string& logFolder, int keptRuns, uint64_t keptBytes) {
    struct Log {
        fs::path path;
        uint64_t size;
    };
    std::vector<Log> logs;
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(logFolder, ec)) {
        const std::string name = entry.path().filename().string();
        if (!entry.is_regular_file(ec) || name.rfind(kLogPrefix, 0) != 0 || entry.path().extension() != kLogExtension)
            continue;
        logs.push_back({entry.path(), entry.file_size(ec)});
    }
    // Names carry the start date and time, so they sort oldest first; newest kept first.
    std::sort(logs.begin(), logs.end(), [](const Log& a, const Log& b) { return a.path.filename() > b.path.filename(); });
    uint64_t bytes = 0;
    int kept = 0, deleted = 0;
    bool full = false;  // once one is dropped, every older one goes too
    for (const Log& log : logs) {
        full = full || kept + 1 >= keptRuns || bytes + log.size > keptBytes;
        if (!full) {
            ++kept;
            bytes += log.size;
        } else if (fs::remove(log.path, ec)) {
            ++deleted;
        }
    }
    return deleted;
}

bool CDebugLogFile::Open(const std::string& programFolder) {
    Close();
    CBaseStringW folder, name;
    CombinePathNameW(folder, programFolder, "Log");
    RecursiveCreateDirectoryW(folder);
    PruneDebugLogs(folder);
    GetFileNameByDateW(name, kLogExtension, kLogPrefix, "", 0, 1, 0);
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
