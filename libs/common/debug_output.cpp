/*
 * Formats log lines and hands each one to stderr, if enabled, and to the registered sinks.
 * Settings and sinks share one DebugState behind one mutex, which DbgOutputA holds while it builds
 * the prefix and calls the sinks, so lines from several threads reach a sink one at a time. A
 * callback must not call back into these functions, as the mutex is not recursive.
 */
#include "common_debug.h"

#include "Platform.h"
#include "common_text.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <vector>

namespace {
struct Sink {
    DbgOutputCallback callback;
    void* context;
};

struct DebugState {
    std::mutex mutex;
    std::vector<Sink> sinks;
    std::string tag;
    int timeType = 0;
    bool pidTid = false;
    bool toStderr = std::getenv("QUENTA_DEBUG_STDERR") != nullptr;
};

// A function-local static is built on first use, so logging also works from the constructor of a
// global in another source file.
DebugState& State() {
    static DebugState state;
    return state;
}

// The caller holds the mutex. Tag "app" with ids on gives "[app] [12:34] ", after the time stamp
// when the time type is 1.
std::string Prefix(const DebugState& s) {
    std::string prefix;
    if (s.timeType == 1) {
        const auto now = std::chrono::system_clock::now();
        const std::tm local = quenta_platform::LocalTime(std::chrono::system_clock::to_time_t(now));
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
        char stamp[96];
        std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d ", local.tm_year + 1900,
                      local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec,
                      int(ms));
        prefix += stamp;
    }
    if (!s.tag.empty())
        prefix += "[" + s.tag + "] ";
    if (s.pidTid)
        prefix += "[" + std::to_string(quenta_platform::ProcessId()) + ":" +
                  std::to_string(quenta_platform::CurrentThreadId()) + "] ";
    return prefix;
}
}  // namespace

void DbgOutputA(int level, const char* format, ...) {
    if (!format)
        return;
    va_list args;
    va_start(args, format);
    const std::string body = StringFormatV(format, args);
    va_end(args);

    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    // No newline is added, and the text lives only for this call: a callback that keeps it must
    // copy it.
    const std::string line = Prefix(s) + body;
    if (s.toStderr)
        std::fwrite(line.data(), 1, line.size(), stderr);
    for (const Sink& sink : s.sinks)
        sink.callback(sink.context, level, line.data(), line.size());
}

bool DbgOutputAddCallback(DbgOutputCallback callback, void* context) {
    if (!callback)
        return false;
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.sinks.push_back({callback, context});
    return true;
}

// Removes one registration matching both callback and context; a pair added twice needs two calls.
// Taking the mutex waits out a line that is just being delivered.
bool DbgOutputDelCallback(DbgOutputCallback callback, void* context) {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    for (auto it = s.sinks.begin(); it != s.sinks.end(); ++it) {
        if (it->callback == callback && it->context == context) {
            s.sinks.erase(it);
            return true;
        }
    }
    return false;
}

void DbgOutputSetTag(const char* tag, int) {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.tag = tag ? tag : "";
}

void DbgOutputSetTimeType(int type) {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.timeType = type;
}

void DbgOutputSetIncludePIDTID(int include) {
    DebugState& s = State();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.pidTid = include != 0;
}
