/*
 * Writes a byte stream to one file at a time. Open, Write and Close share m_file; while it is
 * null, Write refuses and Close does nothing. A failed write closes the file itself, and its flags
 * and error text stay until the next Open.
 */
#include "CaptureFile.h"

#include <cerrno>
#include <cstring>

#include "Korvel_Common.h"

std::string MakeCaptureFilePath(const std::string& folder) {
    CBaseStringW name;
    GetFileNameByDateW(name, kCaptureFileExtension, kCaptureFilePrefix, "", 0, 1, 0);
    CBaseStringW path;
    CombinePathNameW(path, folder, name);
    return path;
}

bool CCaptureFileWriter::Open(const std::string& path) {
    // Comes before m_path changes, so that a failed close is logged under the old file's name.
    Close();
    m_path = path;
    m_written = 0;
    m_failed = false;
    m_writeFailed = false;
    m_error.clear();
    m_file = std::fopen(path.c_str(), "wb");
    if (m_file == nullptr) {
        m_failed = true;
        m_error = std::strerror(errno);
        DbgOutputA(2, "Capture file %s cannot be opened: %s\r\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // Unbuffered: each block reaches the file when it is written, so an error shows at once and
    // a crash loses nothing already written.
    std::setvbuf(m_file, nullptr, _IONBF, 0);
    return true;
}

bool CCaptureFileWriter::Write(const uint8_t* data, size_t length) {
    if (m_file == nullptr) return false;
    size_t done = 0;
    // If 1000 of 4096 bytes are taken, the next pass writes the other 3096. A zero length succeeds
    // without a write.
    while (done < length) {
        const size_t n = std::fwrite(data + done, 1, length - done, m_file);
        done += n;
        if (n == 0 || std::ferror(m_file)) {
            m_error = std::strerror(errno);
            m_written += done;
            DbgOutputA(2, "Capture file %s: writing failed after %llu bytes: %s\r\n", m_path.c_str(),
                       static_cast<unsigned long long>(m_written), std::strerror(errno));
            m_failed = true;
            m_writeFailed = true;
            std::fclose(m_file);
            m_file = nullptr;
            return false;
        }
    }
    m_written += length;
    return true;
}

void CCaptureFileWriter::Close() {
    if (m_file == nullptr) return;
    if (std::fclose(m_file) != 0) {
        m_failed = true;
        DbgOutputA(2, "Capture file %s: closing failed: %s\r\n", m_path.c_str(), std::strerror(errno));
    }
    // fclose ends the stream even when it fails, so the pointer must go or the destructor would
    // close it twice.
    m_file = nullptr;
}
