#pragma once
// Capture files: the sensor's stream exactly as it arrived, every fetched block appended in
// order, no header or framing of its own. Named "RadarData_" + date and time + ".dat".
#include <cstdint>
#include <cstdio>
#include <string>

inline constexpr const char* kCaptureFilePrefix = "RadarData_";
inline constexpr const char* kCaptureFileExtension = ".dat";

// folder joined with a fresh name from GetFileNameByDateW; successive calls never repeat a name.
std::string MakeCaptureFilePath(const std::string& folder);

// Appends blocks to one file. A file that cannot be opened, or a write that fails (disk full,
// medium removed), is logged once and ends the writing of that file; everything written before
// the failure stays in the file. The writers stop their capture on a failed write.
class CCaptureFileWriter {
public:
    CCaptureFileWriter() = default;
    ~CCaptureFileWriter() { Close(); }
    CCaptureFileWriter(const CCaptureFileWriter&) = delete;
    CCaptureFileWriter& operator=(const CCaptureFileWriter&) = delete;

    // Creates or truncates path. False when it cannot be opened.
    bool Open(const std::string& path);
    // Writes all length bytes, repeating short writes; false (and the file closed) on an error.
    bool Write(const uint8_t* data, size_t length);
    void Close();

    bool IsOpen() const { return m_file != nullptr; }
    bool Failed() const { return m_failed; }
    // A write failed (not an open): the file was closed part way.
    bool WriteFailed() const { return m_writeFailed; }
    // Why the last open or write failed ("No space left on device").
    const std::string& Error() const { return m_error; }
    const std::string& Path() const { return m_path; }
    uint64_t BytesWritten() const { return m_written; }

private:
    std::FILE* m_file = nullptr;
    std::string m_path;
    uint64_t m_written = 0;
    bool m_failed = false;
    bool m_writeFailed = false;
    std::string m_error;
};
