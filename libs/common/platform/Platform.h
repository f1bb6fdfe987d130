#pragma once
// What the tool needs from the operating system beyond the C++ standard library (threads, time)
// and Qt (the program path, files): small functions, implemented for POSIX systems in
// platform_posix.cpp. Only this folder and the serial back end include operating-system headers.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace quenta_platform {

// The running program's file as the system knows it, "" when it cannot tell (for the time before
// an application object exists; Qt's answer is preferred after).
std::string ExecutablePathFromSystem();

// Names the calling thread for debuggers and process lists (cut to what the system keeps).
void NameCurrentThread(const std::string& name);

// Numbers for log lines: the process and the calling thread as the system lists them.
uint64_t ProcessId();
uint64_t CurrentThreadId();

// The local calendar time of t.
std::tm LocalTime(std::time_t t);

// Whether the user running the program may write into path (a file or a folder).
bool MayWrite(const std::string& path);

// When the folder's entries last changed (nanoseconds of the system's clock), to tell that a file
// was added or removed without listing it; nullopt when the folder cannot be read.
std::optional<int64_t> FolderChangeStamp(const std::string& folder);

// Tells the system that file will be read from start to end, so it reads ahead generously.
void AdviseSequentialReading(std::FILE* file);
// Moves file to offset bytes from its start (files past 2 GiB too); false when it cannot.
bool SeekFile(std::FILE* file, uint64_t offset);

// The owner, group and permission bits of path, for advice on a port the user may not open.
struct PathAccess {
    bool exists = false;
    bool permissionDenied = false;  // exists, but reading and writing it is refused to this user
    std::string owner;
    std::string group;
    unsigned mode = 0;
};
PathAccess QueryPathAccess(const std::string& path);

}  // namespace quenta_platform
