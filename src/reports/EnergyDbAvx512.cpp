// Compiled with its own instruction set (see CMakeLists.txt); called only where it runs.
//
// Eight energies per step, written straight in decibels: x = 2^k * m, m in [1, 2); the top four
// bits of m pick c from a table of sixteen held in registers, so
//   dB = k * 10 log10(2) + 10 log10(c) + 10 log10(1 + r),  r = m / c - 1, |r| < 1/32.
// The last term is a polynomial of degree five fitted to it: every result is within 7.2e-11 dB of
// the exact one (2.4e-11 relative at worst, for energy 2), far below the two decimals shown and
// any threshold step. Energies of 1 and below give exactly 0.
#if defined(QUENTA_ENERGY_DISPATCH)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the undefined pass-through operand inside the AVX-512 intrinsics for an
// uninitialised value.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "EnergyDbKernel.h"

namespace {

// c_j = 1 + (j + 0.5) / 16. kInverse[j] is 1 / c_j rounded to double; kCentreDb[j] is
// -10 log10(kInverse[j]) (computed in extended precision), so that the rounding of kInverse cancels.
alignas(64) constexpr double kInverse[16] = {
    0x1.f07c1f07c1f08p-1, 0x1.d41d41d41d41dp-1, 0x1.bacf914c1badp-1,  0x1.a41a41a41a41ap-1,
    0x1.8f9c18f9c18fap-1, 0x1.7d05f417d05f4p-1, 0x1.6c16c16c16c17p-1, 0x1.5c9882b931057p-1,
    0x1.4e5e0a72f0539p-1, 0x1.4141414141414p-1, 0x1.3521cfb2b78c1p-1, 0x1.29e4129e4129ep-1,
    0x1.1f7047dc11f7p-1,  0x1.15b1e5f75270dp-1, 0x1.0c9714fbcda3bp-1, 0x1.041041041041p-1,
};
alignas(64) constexpr double kCentreDb[16] = {
    0x1.11b1a592ec2b6p-3, 0x1.8e856000f5d31p-2, 0x1.42d32f26ca019p-1, 0x1.b7e205aadb23dp-1,
    0x1.138af044b067ep+0, 0x1.487ecc19074a4p+0, 0x1.7b0a436370800p+0, 0x1.ab62f65edd537p+0,
    0x1.d9b7d02ee8586p+0, 0x1.03190ce7884f7p+1, 0x1.187b2c0bca8d8p+1, 0x1.2d12804e7c831p+1,
    0x1.40ed871e9d656p+1, 0x1.54193e05ffa2cp+1, 0x1.66a155df6d134p+1, 0x1.78905dc90db1ep+1,
};

// b1..b4 of d + b1 r + ... + b4 r^4, fitted to 10 log10(1 + r) / r on |r| <= 1/33 (Chebyshev nodes).
constexpr double kSeries[4] = {-0x1.15f2ce2f8078ep+1, 0x1.729912ab832edp+0, -0x1.161e6712991eap+0,
                               0x1.bd026d99a9a44p-1};

// Eight values from the little-endian bytes at bytes; with Partial, only the lanes set in lanes are
// read and written (plain loads and stores otherwise, which later loads can take over directly).
template <bool Partial>
inline void ConvertEight(const uint8_t* bytes, double* db, __mmask8 lanes, const __m512d table[4]) {
    auto c = [](double v) { return _mm512_set1_pd(v); };
    const __m256i raw = Partial ? _mm256_maskz_loadu_epi32(lanes, bytes)
                                : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
    // Energies of 1 and below are taken as 1 and their result set to exactly 0.
    const __mmask8 aboveOne = _mm256_cmpgt_epi32_mask(raw, _mm256_set1_epi32(1));
    const __m512d x = _mm512_cvtepi32_pd(_mm256_max_epi32(raw, _mm256_set1_epi32(1)));
    const __m512d k = _mm512_getexp_pd(x);
    // x is a positive whole number, so m is its mantissa under the exponent of 1.0, taken bitwise
    // (one integer step, and j need not wait for it).
    const __m512i bits = _mm512_castpd_si512(x);
    constexpr int kMantissaOrOne = 0xEA;  // (bits & mask) | one
    const __m512d m = _mm512_castsi512_pd(_mm512_ternarylogic_epi64(
        bits, _mm512_set1_epi64(0x000FFFFFFFFFFFFFLL), _mm512_set1_epi64(0x3FF0000000000000LL), kMantissaOrOne));
    // The permutes read only the low four bits of each index: the top four of the mantissa.
    const __m512i j = _mm512_srli_epi64(bits, 48);
    const __m512d r = _mm512_fmsub_pd(m, _mm512_permutex2var_pd(table[0], j, table[1]), c(1.0));
    const __m512d centre = _mm512_permutex2var_pd(table[2], j, table[3]);

    // 10 log10(1 + r) = r (d + b1 r + b2 r^2 + b3 r^3 + b4 r^4).
    const __m512d r2 = _mm512_mul_pd(r, r);
    const __m512d q01 = _mm512_fmadd_pd(r, c(kSeries[0]), c(kDbPerNeper));
    const __m512d q23 = _mm512_fmadd_pd(r, c(kSeries[2]), c(kSeries[1]));
    const __m512d series = _mm512_fmadd_pd(r2, _mm512_fmadd_pd(r2, c(kSeries[3]), q23), q01);
    const __m512d whole = _mm512_fmadd_pd(k, c(kDbPerOctave), centre);
    const __m512d result = _mm512_maskz_fmadd_pd(aboveOne, r, series, whole);
    if constexpr (Partial) {
        _mm512_mask_storeu_pd(db, lanes, result);
    } else {
        _mm512_storeu_pd(db, result);
    }
}

}  // namespace

// The rest of a block goes through the same steps (masked), so a value's result never depends on
// where it stands in the block.
void ConvertLeEnergiesAvx512(const uint8_t* bytes, double* db, size_t count) {
    const __m512d table[4] = {_mm512_load_pd(kInverse), _mm512_load_pd(kInverse + 8), _mm512_load_pd(kCentreDb),
                              _mm512_load_pd(kCentreDb + 8)};
    size_t i = 0;
    // A report's 32 values in one step of four independent blocks, so that their chains overlap.
    for (; i + 32 <= count; i += 32) {
        ConvertEight<false>(bytes + 4 * i, db + i, 0xFF, table);
        ConvertEight<false>(bytes + 4 * i + 32, db + i + 8, 0xFF, table);
        ConvertEight<false>(bytes + 4 * i + 64, db + i + 16, 0xFF, table);
        ConvertEight<false>(bytes + 4 * i + 96, db + i + 24, 0xFF, table);
    }
    for (; i + 8 <= count; i += 8) ConvertEight<false>(bytes + 4 * i, db + i, 0xFF, table);
    if (i < count) ConvertEight<true>(bytes + 4 * i, db + i, static_cast<__mmask8>((1u << (count - i)) - 1), table);
}

// x86-64 keeps integers little-endian.
void ConvertEnergiesAvx512(const int32_t* energy, double* db, size_t count) {
    ConvertLeEnergiesAvx512(reinterpret_cast<const uint8_t*>(energy), db, count);
}
#endif
