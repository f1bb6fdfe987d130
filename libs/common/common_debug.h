#pragma once
#include <cstddef>
#include <cstdint>

// Debug output: every line goes to stderr when QUENTA_DEBUG_STDERR is set and to each callback.
// Callback arguments: context, level, text bytes (not NUL-terminated for the callee's sake), count.
using DbgOutputCallback = void (*)(void* context, int level, const char* text, size_t count);

void DbgOutputA(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
bool DbgOutputAddCallback(DbgOutputCallback callback, void* context);
bool DbgOutputDelCallback(DbgOutputCallback callback, void* context);
// Tag text before each line (null or empty: none); the second value is accepted and ignored.
void DbgOutputSetTag(const char* tag, int reserved);
// 0: no time stamp; 1: local date and time with milliseconds.
void DbgOutputSetTimeType(int type);
void DbgOutputSetIncludePIDTID(int include);
