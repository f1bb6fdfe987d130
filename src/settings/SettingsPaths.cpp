/*
 * Decides whether a stored path can be used on this system and makes a relative one absolute.
 */
#include "SettingsPaths.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

#include "Korvel_Common.h"

namespace {

bool IsDriveOrUncPath(const std::string& path) {
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    return drive || path.starts_with("\\\\") || path.starts_with('\\');
}

bool IsForeignAbsolute(const std::string& path) {
#ifdef _WIN32
    // "//server/share" is left out because Windows itself accepts it as a network path.
    return path.starts_with('/') && !path.starts_with("//");
#else
    return IsDriveOrUncPath(path);
#endif
}

}  // namespace

std::optional<std::string> LocalSettingsPath(const std::string& stored, const std::string& base) {
    if (IsForeignAbsolute(stored)) {
        // Elsewhere than on Windows "D:\Data" is also a legal file name, so an existing one is
        // returned unchanged, without base.
        if (QFileInfo::exists(QString::fromStdString(stored))) return stored;
        DbgOutputA(2, "Settings path \"%s\" belongs to another system and does not exist here; the default is used.\r\n",
                   stored.c_str());
        return std::nullopt;
    }
    std::string local = stored;
    // Only relative paths are converted, since a backslash may be part of a name in "/data/a\b".
    if (!QDir::isAbsolutePath(QString::fromStdString(local))) std::replace(local.begin(), local.end(), '\\', '/');
    return GetFileAbsolutePathA(local, base);
}
