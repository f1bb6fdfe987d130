#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "common_types.h"

// The program's folder: --home DIR (see SetProgramPathOverride) or QUENTA_HOME, else the
// folder of the executable, or the user's data folder ($XDG_DATA_HOME/quenta, ~/.local/share/quenta)
// for an installed program or when the executable's folder is not writable. The process id is accepted
// for the callers' sake.
bool GetProgramPathW(uint32_t processId, CBaseStringW& out);
inline bool GetProgramPathA(uint32_t processId, CBaseStringA& out) { return GetProgramPathW(processId, out); }
// Called by main() for "--home DIR"; wins over QUENTA_HOME.
void SetProgramPathOverride(const std::string& folder);
// Scans argv for "--home DIR" / "--home=DIR", applies it and removes it from argv.
void ApplyHomeArgument(int& argc, char** argv);
// Folder of the executable itself, whatever --home says.
std::string GetExecutableFolder();
// Folder of the run-time files (skins): <prefix>/share/quenta for an installed program (one whose
// folder has ../share/quenta), else the executable's folder (the build tree, a copied folder).
std::string GetRuntimeFilesFolder();

// out = folder joined with name; out may be the same object as folder or name.
void CombinePathNameW(CBaseStringW& out, const std::string& folder, const std::string& name);
inline void CombinePathNameA(CBaseStringA& out, const std::string& folder, const std::string& name) {
    CombinePathNameW(out, folder, name);
}
bool RecursiveCreateDirectoryW(const std::string& path);
inline bool RecursiveCreateDirectoryA(const std::string& path) { return RecursiveCreateDirectoryW(path); }

// prefix + date-and-time + suffix + extension (extension with its dot). Names are unique within
// the run: a second call in the same second gets "_2", "_3" ... before the extension.
void GetFileNameByDateW(CBaseStringW& out, const std::string& extension, const std::string& prefix,
                        const std::string& suffix, int reserved1 = 0, int withTime = 1, int reserved2 = 0);

// Opens path for reading only when it is a regular file, never waiting on a FIFO, a device or a
// socket under that name: nullptr otherwise, with the reason in *error ("not a regular file (a
// FIFO)", "No such file or directory"). *size receives the file's size when given.
std::FILE* OpenRegularFileForReading(const std::string& path, std::string* error = nullptr,
                                     uint64_t* size = nullptr);
// Whole regular file into memory; returns the byte count (0 when unreadable, empty, not a regular
// file or larger than maxBytes), *data freed by ReleaseFileData; the reason in *error when given.
uint32_t ReadFileDataW(const std::string& path, uint8_t** data, std::string* error = nullptr,
                       uint32_t maxBytes = UINT32_MAX);
void ReleaseFileData(uint8_t* data);
bool IsFileExistW(const std::string& path);
// Renames from to to, replacing a file of that name. False (nothing moved) on failure.
bool MoveFileReplacing(const std::string& from, const std::string& to);
// Replaces path with the bytes through a temporary file and a rename: a crash or a full disk leaves
// either the old file or the new one whole, never half of one. False (old file intact) on any failure.
bool WriteFileReplacing(const std::string& path, const void* data, size_t size);
// The program's own version text ("1.0.0") for its executable; empty text for other files.
bool GetFileVersionW(const std::string& path, CBaseStringW& out, uint32_t maxChars = 260);

std::string GetFileShortNameW(const std::string& path);          // name part of a path
std::string GetFileExtNameW(const std::string& path);            // extension with dot, or ""
inline std::string GetFileExtNameA(const std::string& path) { return GetFileExtNameW(path); }
void SetFileExtNameA(std::string& name, const std::string& extension);  // replaces or strips
std::string GetFileAbsolutePathA(const std::string& path, const std::string& base);
std::string GetFileRelativePathA(const std::string& path, const std::string& base);
// Files of folder with the extension (".bin"), sorted by name; bare names or full paths.
bool GetLocalFolderFileListA(const std::string& folder, int recursive, CPtrListCtrl& out,
                             const std::string& extension, int reserved, int fullPath);
inline void FreeFileListW(CPtrListCtrl& list) { list.clear(); }
