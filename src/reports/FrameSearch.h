#pragma once
// Header tag search, the hot loop of the scanner over noise.
#include <cstddef>
#include <cstdint>

// First position q in [from, limit) whose four bytes are the header tag F4 F3 F2 F1, or limit when
// there is none. data must hold at least limit + 3 bytes. Costs the same whatever the bytes are
// (no slowdown on runs of 0xF4).
size_t FindFrameHeader(const uint8_t* data, size_t from, size_t limit);
// The same without vector instructions: memchr for the first tag byte, then a word compare.
size_t FindFrameHeaderPortable(const uint8_t* data, size_t from, size_t limit);
