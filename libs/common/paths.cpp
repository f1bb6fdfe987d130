/*
 * Decides where the program keeps its files and offers the path, file and listing helpers around
 * that. The data folder comes from the override, then QUENTA_HOME, then the executable's folder,
 * or the user's data folder when that one does not suit. GetProgramPathW works its answer out anew
 * on each call, so ApplyHomeArgument has to run before the first call that should see its choice.
 * The mutex guards only the override.
 */
#include "common_paths.h"
#include <algorithm>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "Platform.h"

namespace fs = std::filesystem;

namespace {
std::mutex g_pathMutex;
std::string g_homeOverride;
}  // namespace

void SetProgramPathOverride(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_pathMutex);
    // Made absolute now, so a later change of the working directory does not move it; an empty
    // folder drops the override.
    g_homeOverride = folder.empty() ? std::string() : fs::absolute(folder).lexically_normal().string();
}

// Takes the first "--home X" or "--home=X" out of argv, so later argument parsing does not meet
// it. A trailing "--home" without a value stays in place.
void ApplyHomeArgument(int& argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        std::string value;
        int consumed = 0;
        if (std::strcmp(argv[i], "--home") == 0 && i + 1 < argc) {
            value = argv[i + 1];
            consumed = 2;
        } else if (std::strncmp(argv[i], "--home=", 7) == 0) {
            value = argv[i] + 7;
            consumed = 1;
        }
        if (consumed) {
            SetProgramPathOverride(value);
            // The bound lets the closing null pointer move down too: with argc 4 and "--home X" at
            // 1, argv[3] goes to 1, the null at 4 goes to 2, and argc becomes 2.
            for (int j = i; j + consumed <= argc; ++j)
                argv[j] = argv[j + consumed];
            argc -= consumed;
            return;
        }
    }
}

namespace {
// Qt's answer once there is an application object; before, the system's.
fs::path ExecutablePath() {
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath().toStdString();
    return quenta_platform::ExecutablePathFromSystem();
}
}  // namespace

std::string GetExecutableFolder() {
    const fs::path exe = ExecutablePath();
    if (!exe.empty())
        return exe.parent_path().string();
    return fs::current_path().string();
}

// For a program in /usr/bin this looks for /usr/share/quenta; without such a folder the
// executable's own folder is the answer.
std::string GetRuntimeFilesFolder() {
    const fs::path executableFolder = GetExecutableFolder();
    const fs::path installed = (executableFolder / ".." / "share" / "quenta").lexically_normal();
    std::error_code ec;
    return fs::is_directory(installed, ec) ? installed.string() : executableFolder.string();
}

bool GetProgramPathW(uint32_t, CBaseStringW& out) {
    {
        std::lock_guard<std::mutex> lock(g_pathMutex);
        if (!g_homeOverride.empty()) {
            out = g_homeOverride;
            return true;
        }
    }
    if (const char* env = std::getenv("QUENTA_HOME"); env && *env) {
        out = fs::absolute(env).lexically_normal().string();
        return true;
    }
    // A runtime folder that differs from this one marks an installed program. With neither
    // XDG_DATA_HOME nor HOME set, out stays the executable's folder.
    out = GetExecutableFolder();
    // An installed program's folder (/usr/bin) is not the user's, even when root may write it, and
    // one the user cannot write is no use: settings, logs and data then live in the user's data folder.
    if (GetRuntimeFilesFolder() != out || !quenta_platform::MayWrite(out)) {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const char* home = std::getenv("HOME");
        if (dataHome && *dataHome)
            out = std::string(dataHome) + "/quenta";
        else if (home && *home)
            out = std::string(home) + "/.local/share/quenta";
        RecursiveCreateDirectoryW(out);
    }
    return !out.empty();
}

void CombinePathNameW(CBaseStringW& out, const std::string& folder, const std::string& name) {
    // Built apart from out, which may be the same string as folder or name. "a/" and "/b" give
    // "a/b", as do "a" and "b".
    std::string result;
    if (folder.empty())
        result = name;
    else if (name.empty())
        result = folder;
    else if (folder.back() == '/' || name.front() == '/')
        result = folder.back() == '/' && name.front() == '/' ? folder + name.substr(1) : folder + name;
    else
        result = folder + "/" + name;
    out = std::move(result);
}

bool RecursiveCreateDirectoryW(const std::string& path) {
    if (path.empty())
        return false;
    std::error_code ec;
    // The call's own result is false for a folder that already exists, so the check after it
    // decides.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec);
}

void GetFileNameByDateW(CBaseStringW& out, const std::string& extension, const std::string& prefix,
                        const std::string& suffix, int, int withTime, int) {
    static std::mutex mutex;
    static std::map<std::string, int> issued;  // stem -> calls so far this run
    const QDateTime now = QDateTime::currentDateTime();
    const QString format = withTime ? QStringLiteral("yyyyMMdd_HHmmss") : QStringLiteral("yyyyMMdd");
    std::string stem = prefix + now.toString(format).toStdString() + suffix;
    std::lock_guard<std::mutex> lock(mutex);
    // The second call for the same name gets "_2" before the extension, the third "_3".
    const int count = ++issued[stem + extension];
    if (count > 1)
        stem += "_" + std::to_string(count);
    out = stem + extension;
}

// Returns the byte count and a new[] block that the caller frees with ReleaseFileData, or 0 with
// *data null. An empty file counts as a failure, so 0 never means success.
uint32_t ReadFileDataW(const std::string& path, uint8_t** data, std::string* error, uint32_t maxBytes) {
    if (!data)
        return 0;
    *data = nullptr;
    uint64_t size = 0;
    std::FILE* file = OpenRegularFileForReading(path, error, &size);
    if (!file)
        return 0;
    const auto fail = [&](const char* reason) {
        if (error)
            *error = reason;
        std::fclose(file);
        return 0u;
    };
    if (size == 0)
        return fail("empty file");
    // maxBytes has 32 bits, so a size that passes here also fits the returned uint32_t.
    if (size > maxBytes)
        return fail("file too large");
    auto* bytes = new (std::nothrow) uint8_t[size_t(size)];
    if (!bytes)
        return fail("not enough memory");
    if (std::fread(bytes, 1, size_t(size), file) != size_t(size)) {
        delete[] bytes;
        return fail("reading failed");
    }
    std::fclose(file);
    *data = bytes;
    return uint32_t(size);
}

void ReleaseFileData(uint8_t* data) { delete[] data; }

// QSaveFile writes a temporary file and commit() renames it over path, so a failure on the way
// leaves the old file as it was.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size) {
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write to a full disk is not always reported by write(), so the size is checked too.
    const qint64 length = qint64(size);
    // flush() comes before size(), so that buffered bytes are in the file when its length is
    // compared.
    if (file.write(static_cast<const char*>(data), length) != length || !file.flush() || file.size() != length) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// A rename cannot cross file systems; such a move returns false and leaves the source in place.
bool MoveFileReplacing(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

bool IsFileExistW(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_regular_file(path, ec);
}

// Knows only the running program's own version; another file gives false and an empty out.
// equivalent() compares the files themselves, so a link to the program matches too.
bool GetFileVersionW(const std::string& path, CBaseStringW& out, uint32_t maxChars) {
    out.clear();
    std::error_code ec;
    const fs::path self = ExecutablePath();
    const bool isSelf = !self.empty() && fs::equivalent(self, path, ec);
    if (!isSelf || !QCoreApplication::instance())
        return false;
    out = QCoreApplication::applicationVersion().toStdString().substr(0, maxChars);
    return !out.empty();
}

std::string GetFileShortNameW(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The extension keeps its dot: "a.tar.gz" gives ".gz", while a name with only a leading dot, such
// as ".profile", gives "".
std::string GetFileExtNameW(const std::string& path) {
    const std::string name = GetFileShortNameW(path);
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
}

void SetFileExtNameA(std::string& name, const std::string& extension) {
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // A dot in a folder name does not count: "dir.d/file" with ".bin" becomes "dir.d/file.bin".
    const bool hasExt = dot != std::string::npos && (slash == std::string::npos || dot > slash + 1);
    if (hasExt)
        name.erase(dot);
    name += extension;
}

// Works on the text alone: links are not resolved and the path need not exist. "../x" on "/a/b"
// gives "/a/x".
std::string GetFileAbsolutePathA(const std::string& path, const std::string& base) {
    if (path.empty())
        return base;
    fs::path p(path);
    if (p.is_relative())
        p = fs::path(base) / p;
    return p.lexically_normal().string();
}

std::string GetFileRelativePathA(const std::string& path, const std::string& base) {
    const fs::path p = fs::path(path).lexically_normal();
    const fs::path b = fs::path(base).lexically_normal();
    // "/a/b/c" on "/a" gives "b/c"; "/x/c" gives "../x/c", which the next check turns away. Empty
    // means the two cannot be related, such as absolute against relative.
    const fs::path rel = p.lexically_relative(b);
    // Only paths inside the base become relative; others stay as they are.
    if (rel.empty() || *rel.begin() == "..")
        return p.string();
    return rel.string();
}

bool GetLocalFolderFileListA(const std::string& folder, int recursive, CPtrListCtrl& out,
                             const std::string& extension, int, int fullPath) {
    out.clear();
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return false;
    auto add = [&](const fs::directory_entry& entry) {
        if (!entry.is_regular_file(ec))
            return;
        const std::string ext = entry.path().extension().string();
        // extension includes its dot: ".bin" also takes ".BIN" files, and an empty one takes every
        // regular file.
        if (!extension.empty() && QString::fromStdString(ext).compare(QString::fromStdString(extension),
                                                                      Qt::CaseInsensitive) != 0)
            return;
        out.push_back(fullPath ? entry.path().string() : entry.path().filename().string());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
            add(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            add(entry);
    }
    // Directory iteration has no fixed order; sorting makes the list repeatable.
    std::sort(out.begin(), out.end());
    return true;
}
