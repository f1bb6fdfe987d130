#pragma once
// The four bytes that open and close every frame on the sensor link and in recorded files: command
// frames (requests and acknowledgements) and report frames. Each tag as it lies on the wire, and
// as the little-endian word it reads as.
#include <cstdint>

inline constexpr uint8_t kCommandHeader[4] = {0xFD, 0xFC, 0xFB, 0xFA};
inline constexpr uint8_t kCommandTailer[4] = {0x04, 0x03, 0x02, 0x01};
inline constexpr uint8_t kReportHeader[4] = {0xF4, 0xF3, 0xF2, 0xF1};
inline constexpr uint8_t kReportTailer[4] = {0xF8, 0xF7, 0xF6, 0xF5};

constexpr uint32_t TagWord(const uint8_t (&tag)[4]) {
    return uint32_t(tag[0]) | uint32_t(tag[1]) << 8 | uint32_t(tag[2]) << 16 | uint32_t(tag[3]) << 24;
}

inline constexpr uint32_t kReportHeaderWord = TagWord(kReportHeader);
inline constexpr uint32_t kReportTailerWord = TagWord(kReportTailer);

// Header, length and tailer around a payload; a command frame's payload starts with its word.
inline constexpr uint32_t kFrameOverhead = 10;
