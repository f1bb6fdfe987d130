// Reading a capture file into the frames a replay sends.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "SimReplay.h"
#include "sim_internal.h"

namespace quenta_sim {
namespace {

constexpr size_t kEngineeringLength = 131;

}  // namespace

// Returns frames in stream order, each kept whole with header and tailer; bytes outside a frame
// are skipped.
ReplayRecording replayFromBytes(const Bytes& stream) {
    ReplayRecording recording;
    size_t at = 0;
    while (at + kFrameOverhead <= stream.size()) {
        if (std::memcmp(&stream[at], kReportHeader, 4) != 0) {
            ++at;
            continue;
        }
        const size_t length = read16(stream, at + 4);
        const size_t size = length + kFrameOverhead;
        if (at + size > stream.size()) break;  // cut off by the end of the recording
        // The payload starts 6 bytes in, after header and length, so with length 131 the tailer is
        // expected at at + 137.
        if (std::memcmp(&stream[at + 6 + length], kReportTailer, 4) != 0) {
            ++at;  // not a frame after all: resynchronise on the next header
            continue;
        }
        // Well-formed frames of other lengths are dropped but still stepped over whole, so their
        // payload is not searched for headers.
        if (length == kEngineeringLength)
            recording.frames.emplace_back(stream.begin() + long(at), stream.begin() + long(at + size));
        at += size;
    }
    return recording;
}

// On failure returns null with the reason in error; on success error is untouched and the
// recording holds at least one frame.
std::shared_ptr<const ReplayRecording> loadReplayFile(const std::string& path, std::string& error) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    // Tested before opening, because fopen on a FIFO could block until a writer appears.
    if (!S_ISREG(st.st_mode)) {
        error = path + ": not a regular file";
        return nullptr;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        error = path + ": " + std::strerror(errno);
        return nullptr;
    }
    Bytes stream;
    uint8_t chunk[65536];
    size_t n = 0;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) stream.insert(stream.end(), chunk, chunk + n);
    // fread returns 0 at end of file and on error alike; ferror tells them apart and needs the
    // file still open.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        error = path + ": read error";
        return nullptr;
    }
    auto recording = std::make_shared<ReplayRecording>(replayFromBytes(stream));
    if (recording->frames.empty()) {
        error = path + ": no engineering report frame in the file";
        return nullptr;
    }
    return recording;
}

}  // namespace quenta_sim
