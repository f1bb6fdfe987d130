/*
 * Moves whole files between disk and byte buffers for the capture tests, in binary mode so no byte
 * is translated.
 */
#pragma once
#include <QTemporaryDir>

#include <fstream>
#include <iterator>
#include <string>

#include "frame_test_util.h"

namespace capture_test {

// A path that cannot be opened gives an empty result, just like an empty file.
inline frames_test::Bytes ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return frames_test::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void WriteFileBytes(const std::string& path, const frames_test::Bytes& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace capture_test
