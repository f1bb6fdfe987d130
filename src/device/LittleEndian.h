/*
 * Reads little-endian integers out of raw bytes by copying them and swapping on big-endian hosts.
 */
#pragma once
// Little-endian field reads at any alignment.
#include <bit>
#include <cstdint>
#include <cstring>

inline uint16_t LoadLe16(const uint8_t* p) {
    uint16_t v;
    // The copy works at any address, where a cast pointer would need alignment. Bytes 34 12 give
    // 0x1234.
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap16(v);
    return v;
}

inline uint32_t LoadLe32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
    return v;
}

// count signed 32-bit values starting at p.
inline void LoadLeInt32Array(const uint8_t* p, int32_t* out, int count) {
    // count must not be negative: as a size_t it would become huge.
    std::memcpy(out, p, sizeof(int32_t) * static_cast<size_t>(count));
    if constexpr (std::endian::native == std::endian::big) {
        for (int i = 0; i < count; ++i)
            out[i] = static_cast<int32_t>(__builtin_bswap32(static_cast<uint32_t>(out[i])));
    }
}
