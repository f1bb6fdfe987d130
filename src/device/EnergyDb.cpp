#include "EnergyDb.h"

#include <bit>

// Every report carries 32 energies, so the logarithm dominates decoding. It is computed here
// without a library call so that the loop vectorises: x = 2^k * z with z in [sqrt(1/2), sqrt(2)),
// ln z = 2 atanh(s), s = (z - 1) / (z + 1), |s| <= 0.1716, whose series to s^21 is exact to
// double precision.
namespace {

constexpr double kDbPerOctave = 3.01029995663981198017;  // 10 * log10(2)
constexpr double kDbPerNeper = 4.34294481903251827651;   // 10 / ln(10)
constexpr uint64_t kSqrtHalfBits = 0x3fe6a09e667f3bcdULL;
constexpr uint64_t kExponentMask = 0xfff0000000000000ULL;
constexpr uint64_t kTwo52Bits = 0x4330000000000000ULL;
constexpr double kTwo52 = 4503599627370496.0;

inline double DbOfAtLeastOne(int32_t energy) {
    const double x = static_cast<double>(energy);
    const uint64_t ix = std::bit_cast<uint64_t>(x);
    // x >= 1, so the shifted exponent k is 0..31 and can be turned into a double bitwise.
    const uint64_t shifted = ix - kSqrtHalfBits;
    const double k = std::bit_cast<double>((shifted >> 52) | kTwo52Bits) - kTwo52;
    const double z = std::bit_cast<double>(ix - (shifted & kExponentMask));
    const double f = z - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    double p = 1.0 / 21;
    p = p * s2 + 1.0 / 19;
    p = p * s2 + 1.0 / 17;
    p = p * s2 + 1.0 / 15;
    p = p * s2 + 1.0 / 13;
    p = p * s2 + 1.0 / 11;
    p = p * s2 + 1.0 / 9;
    p = p * s2 + 1.0 / 7;
    p = p * s2 + 1.0 / 5;
    p = p * s2 + 1.0 / 3;
    p = p * s2 + 1.0;
    return k * kDbPerOctave + kDbPerNeper * (2.0 * s * p);
}

}  // namespace

double EnergyToDb(int32_t energy) { return DbOfAtLeastOne(energy > 1 ? energy : 1); }

#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__linux__)
// Wider vectors where the processor has them; the plain clone is the baseline instruction set.
__attribute__((target_clones("arch=skylake-avx512", "arch=haswell", "default")))
#endif
void EnergiesToDb(const int32_t* energy, double* db, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Energies of 1 and below give ln 1 = 0 exactly.
        db[i] = DbOfAtLeastOne(energy[i] > 1 ? energy[i] : 1);
    }
}
