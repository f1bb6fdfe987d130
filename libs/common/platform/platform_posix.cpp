/*
 * Answers questions about the process, its threads, local time, files and folders through POSIX
 * calls, with separate branches for Linux where a call exists only there. The functions share no
 * state of their own. A failed query comes back as a plain value: an empty string, false, no
 * stamp, or a PathAccess left at its defaults.
 */
#include "Platform.h"

#include <fcntl.h>
#include <grp.h>
#include <pthread.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace quenta_platform {

std::string ExecutablePathFromSystem() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

void NameCurrentThread(const std::string& name) {
#if defined(__linux__)
    // Linux takes at most 15 characters plus the NUL and refuses a longer name altogether, so it
    // is cut first.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
#else
    (void)name;
#endif
}

uint64_t ProcessId() { return uint64_t(::getpid()); }

uint64_t CurrentThreadId() {
#if defined(__linux__)
    return uint64_t(::gettid());
#else
    return uint64_t(reinterpret_cast<uintptr_t>(pthread_self()));
#endif
}

std::tm LocalTime(std::time_t t) {
    std::tm local{};
    localtime_r(&t, &local);
    return local;
}

bool MayWrite(const std::string& path) { return ::access(path.c_str(), W_OK) == 0; }

std::optional<int64_t> FolderChangeStamp(const std::string& folder) {
    struct stat st{};
    if (::stat(folder.c_str(), &st) != 0)
        return std::nullopt;
    // Nanoseconds since the epoch: 2 s and 5 ns give 2000000005.
    return int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
}

void AdviseSequentialReading(std::FILE* file) {
#if defined(POSIX_FADV_SEQUENTIAL)
    if (file) posix_fadvise(fileno(file), 0, 0, POSIX_FADV_SEQUENTIAL);
#else
    (void)file;
#endif
}

bool SeekFile(std::FILE* file, uint64_t offset) { return fseeko(file, off_t(offset), SEEK_SET) == 0; }

PathAccess QueryPathAccess(const std::string& path) {
    PathAccess access;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return access;
    access.exists = true;
    // errno is read only after access has failed; a failure for another reason, such as a
    // read-only file system, leaves the flag false.
    access.permissionDenied = ::access(path.c_str(), R_OK | W_OK) != 0 && errno == EACCES;
    const passwd* owner = getpwuid(st.st_uid);
    const group* g = getgrgid(st.st_gid);
    // An id without an account entry is shown as its number.
    access.owner = owner ? owner->pw_name : std::to_string(st.st_uid);
    access.group = g ? g->gr_name : std::to_string(st.st_gid);
    access.mode = unsigned(st.st_mode);
    return access;
}

}  // namespace quenta_platform
