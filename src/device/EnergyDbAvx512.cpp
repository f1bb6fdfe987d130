// Compiled with its own instruction set (see CMakeLists.txt); called only where it runs.
//
// Eight energies per step without a division: x = 2^k * m, m in [1, 2); the top four bits of m
// pick c from a table of sixteen held in registers, so ln x = k ln 2 - ln(1/c) + ln(1 + r) with
// r = m / c - 1, |r| < 1/32, whose series to r^11 is exact to double precision.
#if defined(QUENTA_ENERGY_DISPATCH)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined pass-through operand inside the AVX-512 intrinsics for an
// uninitialised value.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "EnergyDbKernel.h"

namespace {

// c_j = 1 + (j + 0.5) / 16. kInverse[j] is 1 / c_j rounded to double; kLogCentre[j] is
// -ln(kInverse[j]) (computed in extended precision), so that the rounding of kInverse cancels.
alignas(64) constexpr double kInverse[16] = {
    0x1.f07c1f07c1f08p-1, 0x1.d41d41d41d41dp-1, 0x1.bacf914c1badp-1,  0x1.a41a41a41a41ap-1,
    0x1.8f9c18f9c18fap-1, 0x1.7d05f417d05f4p-1, 0x1.6c16c16c16c17p-1, 0x1.5c9882b931057p-1,
    0x1.4e5e0a72f0539p-1, 0x1.4141414141414p-1, 0x1.3521cfb2b78c1p-1, 0x1.29e4129e4129ep-1,
    0x1.1f7047dc11f7p-1,  0x1.15b1e5f75270dp-1, 0x1.0c9714fbcda3bp-1, 0x1.041041041041p-1,
};
alignas(64) constexpr double kLogCentre[16] = {
    0x1.f829b0e7832f8p-6, 0x1.6f0d28ae56b4ep-4, 0x1.29552f81ff521p-3, 0x1.9525a9cf456b6p-3,
    0x1.fb9186d5e3e29p-3, 0x1.2e8e2bae11d31p-2, 0x1.5d1bdbf5809cap-2, 0x1.89a3386c1425bp-2,
    0x1.b44f77bcc8f64p-2, 0x1.dd46a04c1c4a1p-2, 0x1.02552a5a5d0ffp-1, 0x1.154c3d2f4d5eap-1,
    0x1.2795e1289b11bp-1, 0x1.393e0d3562a1ap-1, 0x1.4a4f85db03ebbp-1, 0x1.5ad404c359f2dp-1,
};

constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;  // few bits, so k * kLn2Hi is exact
constexpr double kLn2Lo = 0x1.ef35793c76730p-45;

}  // namespace

void ConvertEnergiesAvx512(const int32_t* energy, double* db, size_t count) {
    const __m512d inverseLow = _mm512_load_pd(kInverse), inverseHigh = _mm512_load_pd(kInverse + 8);
    const __m512d logLow = _mm512_load_pd(kLogCentre), logHigh = _mm512_load_pd(kLogCentre + 8);
    const __m512i mantissaMask = _mm512_set1_epi64(0x000fffffffffffffLL);
    const __m512i oneBits = _mm512_set1_epi64(0x3ff0000000000000LL);
    const __m512i two52Bits = _mm512_set1_epi64(0x4330000000000000LL);
    const __m512i nibble = _mm512_set1_epi64(15);
    const __m512d one = _mm512_set1_pd(1.0);
    const __m512d exponentBias = _mm512_set1_pd(4503599627370496.0 + 1023.0);
    auto c = [](double v) { return _mm512_set1_pd(v); };

    size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m256i raw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(energy + i));
        raw = _mm256_max_epi32(raw, _mm256_set1_epi32(1));  // 1 and below: ln 1 = 0
        const __m512i bits = _mm512_castpd_si512(_mm512_cvtepi32_pd(raw));
        const __m512d k = _mm512_sub_pd(_mm512_castsi512_pd(_mm512_or_si512(_mm512_srli_epi64(bits, 52), two52Bits)),
                                        exponentBias);
        const __m512i j = _mm512_and_si512(_mm512_srli_epi64(bits, 48), nibble);
        const __m512d m = _mm512_castsi512_pd(_mm512_or_si512(_mm512_and_si512(bits, mantissaMask), oneBits));
        const __m512d r = _mm512_fmsub_pd(m, _mm512_permutex2var_pd(inverseLow, j, inverseHigh), one);
        const __m512d logCentre = _mm512_permutex2var_pd(logLow, j, logHigh);

        // ln(1 + r) = r - r^2/2 + r^3/3 - ... - r^10/10 + r^11/11, in pairs.
        const __m512d r2 = _mm512_mul_pd(r, r);
        const __m512d r4 = _mm512_mul_pd(r2, r2);
        const __m512d p23 = _mm512_fmadd_pd(r, c(1.0 / 3), c(-0.5));
        const __m512d p45 = _mm512_fmadd_pd(r, c(1.0 / 5), c(-0.25));
        const __m512d p67 = _mm512_fmadd_pd(r, c(1.0 / 7), c(-1.0 / 6));
        const __m512d p89 = _mm512_fmadd_pd(r, c(1.0 / 9), c(-1.0 / 8));
        const __m512d p1011 = _mm512_fmadd_pd(r, c(1.0 / 11), c(-1.0 / 10));
        const __m512d p4to7 = _mm512_fmadd_pd(r2, p67, p45);
        const __m512d p8to11 = _mm512_fmadd_pd(r2, p1011, p89);
        const __m512d p4to11 = _mm512_fmadd_pd(r4, p8to11, p4to7);
        const __m512d p2to11 = _mm512_fmadd_pd(r2, p4to11, p23);
        const __m512d log1p = _mm512_fmadd_pd(r2, p2to11, r);

        const __m512d high = _mm512_fmadd_pd(k, c(kLn2Hi), logCentre);
        const __m512d low = _mm512_fmadd_pd(k, c(kLn2Lo), log1p);
        _mm512_storeu_pd(db + i, _mm512_mul_pd(c(kDbPerNeper), _mm512_add_pd(high, low)));
    }
    ConvertAll(energy + i, db + i, count - i);
}
#endif
