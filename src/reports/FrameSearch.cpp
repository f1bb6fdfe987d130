#include "FrameSearch.h"

#include <cstring>

#include "LittleEndian.h"
#include "RadarReport.h"

#include "VectorCode.h"
#if QUENTA_VECTOR_SSE2
#include <emmintrin.h>
#endif

size_t FindFrameHeaderPortable(const uint8_t* data, size_t from, size_t limit) {
    size_t q = from;
    while (q < limit) {
        const void* hit = std::memchr(data + q, 0xF4, limit - q);
        if (hit == nullptr) return limit;
        q = static_cast<size_t>(static_cast<const uint8_t*>(hit) - data);
        if (LoadLe32(data + q) == kReportHeaderWord) return q;
        // A run of 0xF4 would make memchr stop at every byte; step over it here instead.
        ++q;
        while (q < limit && data[q] == 0xF4) {
            if (LoadLe32(data + q) == kReportHeaderWord) return q;
            ++q;
        }
    }
    return limit;
}

#if QUENTA_VECTOR_SSE2
// Sixteen candidate positions per step: the four tag bytes are compared at offsets 0..3 and the
// masks combined, so a match needs no second look and no byte pattern slows it down.
size_t FindFrameHeader(const uint8_t* data, size_t from, size_t limit) {
    const __m128i tag0 = _mm_set1_epi8(static_cast<char>(0xF4));
    const __m128i tag1 = _mm_set1_epi8(static_cast<char>(0xF3));
    const __m128i tag2 = _mm_set1_epi8(static_cast<char>(0xF2));
    const __m128i tag3 = _mm_set1_epi8(static_cast<char>(0xF1));
    auto at = [data](size_t offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + offset));
    };
    size_t q = from;
    for (; q + 16 <= limit; q += 16) {
        const __m128i m01 = _mm_and_si128(_mm_cmpeq_epi8(at(q), tag0), _mm_cmpeq_epi8(at(q + 1), tag1));
        const __m128i m23 = _mm_and_si128(_mm_cmpeq_epi8(at(q + 2), tag2), _mm_cmpeq_epi8(at(q + 3), tag3));
        const int mask = _mm_movemask_epi8(_mm_and_si128(m01, m23));
        if (mask != 0) return q + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(mask)));
    }
    for (; q < limit; ++q) {
        if (LoadLe32(data + q) == kReportHeaderWord) return q;
    }
    return limit;
}
#else
size_t FindFrameHeader(const uint8_t* data, size_t from, size_t limit) {
    return FindFrameHeaderPortable(data, from, limit);
}
#endif
