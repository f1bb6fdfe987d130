#pragma once
// The run's debug log: every debug line, byte for byte, into Log/Quenta_TOOL_<date and time>.log.
#include <cstdint>
#include <cstdio>
#include <string>

// Old run logs kept beside the new one: the newest, at most this many runs and this many bytes.
constexpr int kKeptLogRuns = 30;
constexpr uint64_t kKeptLogBytes = 100ull * 1024 * 1024;

// Deletes the oldest "Quenta_TOOL_*.log" files of logFolder until at most keptRuns - 1 remain
// (room for the run about to start) and they hold at most keptBytes together. Other files are
// never touched. Returns how many were deleted.
int PruneDebugLogs(const std::string& logFolder, int keptRuns = kKeptLogRuns, uint64_t keptBytes = kKeptLogBytes);

class CDebugLogFile {
public:
    CDebugLogFile() = default;
    ~CDebugLogFile() { Close(); }
    CDebugLogFile(const CDebugLogFile&) = delete;
    CDebugLogFile& operator=(const CDebugLogFile&) = delete;

    // Creates programFolder/Log when missing, prunes the old logs there and starts routing the
    // debug output to a new one. A file that cannot be opened leaves logging to file off,
    // silently. Returns whether it opened.
    bool Open(const std::string& programFolder);
    void Close();
    const std::string& Path() const { return m_path; }

private:
    static void Write(void* context, int level, const char* text, size_t count);

    std::FILE* m_file = nullptr;
    bool m_routed = false;
    std::string m_path;
};
