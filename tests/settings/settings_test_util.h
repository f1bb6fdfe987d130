/*
 * Reads and writes whole files as raw bytes, and points the program path at a fresh temporary
 * folder, so that a test can compare what the settings code stored byte for byte.
 */
#pragma once
#include <QTemporaryDir>

#include <fstream>
#include <sstream>
#include <string>

#include "Korvel_Common.h"

namespace settings_test {

inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// A temporary program folder for the test's lifetime.
class CTempHome {
public:
    // m_dir is built before this body runs, so Path() already names the new folder.
    CTempHome() { SetProgramPathOverride(Path()); }
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string File(const char* name) const { return Path() + "/" + name; }

private:
    QTemporaryDir m_dir;
};

}  // namespace settings_test
