// Opening files that came from a user or another program: only regular files are opened, and
// never in a way that waits, so a FIFO, a terminal or a socket under a file's name is refused at
// once instead of blocking the open (or the first read) for ever.
#include "common_paths.h"

#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(__unix__) || defined(__APPLE__)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#define QUENTA_POSIX_FILES 1
#endif

namespace {

#ifdef QUENTA_POSIX_FILES
const char* FileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a plain file";
}

std::string NotRegular(mode_t mode) { return std::string("not a regular file (") + FileKind(mode) + ")"; }
#endif

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

}  // namespace

std::FILE* OpenRegularFileForReading(const std::string& path, std::string* error, uint64_t* size) {
#ifdef QUENTA_POSIX_FILES
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        SetError(error, std::strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(info.st_mode)) {
        SetError(error, NotRegular(info.st_mode));
        return nullptr;
    }
    // Non-blocking, as the name may have been replaced by a FIFO since the check.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        SetError(error, std::strerror(errno));
        return nullptr;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        SetError(error, NotRegular(info.st_mode));
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "rb");
    if (file == nullptr) {
        SetError(error, std::strerror(errno));
        ::close(fd);
        return nullptr;
    }
    if (size) *size = uint64_t(info.st_size);
    return file;
#else
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (ec) {
        SetError(error, ec.message());
        return nullptr;
    }
    if (!std::filesystem::is_regular_file(status)) {
        SetError(error, "not a regular file");
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        SetError(error, std::strerror(errno));
        return nullptr;
    }
    if (size) *size = uint64_t(std::filesystem::file_size(path, ec));
    return file;
#endif
}
