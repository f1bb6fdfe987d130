#pragma once
// Paths kept in the settings file, read as this system can use them. A file written on Windows
// holds ".\CaptureData" or "D:\Data"; the same file may be carried to another system and back.
#include <optional>
#include <string>

// The stored path made absolute against base. A relative path with backslashes is read with "/"
// separators; an absolute path in the other system's form ("D:\Data", "\\server\share" where
// paths begin with "/", or "/home/..." on Windows) that does not exist here is none, and a log
// line says so: the caller then uses its default.
std::optional<std::string> LocalSettingsPath(const std::string& stored, const std::string& base);
