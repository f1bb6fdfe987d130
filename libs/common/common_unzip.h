#pragma once
#include <cstdint>
#include <string>

// Unpacks a zip archive that came from outside (a downloaded firmware package). Nothing of a
// package that fails any check reaches the target: entries go into a fresh folder beside the
// target, which replaces the target only when every entry was unpacked and verified.
// Refused: entry names that are empty, absolute, hold "..", a backslash, a NUL or a drive colon;
// links; the same name twice (also when it differs only in letter case); more entries or bytes
// than the limits; data whose CRC or length does not match its header.
class CUnzipper {
public:
    struct Limits {
        uint64_t maxTotalBytes = 256ull << 20;  // sum of unpacked bytes actually written
        uint32_t maxEntries = 4096;
    };

    CUnzipper() = default;
    explicit CUnzipper(Limits limits) : m_limits(limits) {}

    // overwrite: an existing folder is replaced by the package's content; else an existing
    // non-empty folder fails the unpack. True when everything was unpacked.
    bool Unzip(const std::string& archive, const std::string& folder, bool overwrite);
    // Why the last Unzip failed, for the log.
    const std::string& LastError() const { return m_error; }

private:
    Limits m_limits;
    std::string m_error;
};
