#pragma once
// The dB conversion loop, compiled once per instruction set (EnergyDb*.cpp). Internal linkage, so
// the copies built for wider vectors never stand in for the baseline one.
#include <cstddef>
#include <cstdint>

#include "LittleEndian.h"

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
    const uint64_t ix = __builtin_bit_cast(uint64_t, x);
    // x >= 1, so the shifted exponent k is 0..31 and can be turned into a double bitwise.
    const uint64_t shifted = ix - kSqrtHalfBits;
    const double k = __builtin_bit_cast(double, (shifted >> 52) | kTwo52Bits) - kTwo52;
    const double z = __builtin_bit_cast(double, ix - (shifted & kExponentMask));
    const double f = z - 1.0;
    const double s = f / (2.0 + f);
    const double s2 = s * s;
    // The series in s^2 with coefficients 1/(2i+1), evaluated in pairs (Estrin) to keep the
    // chain of dependent operations short.
    const double s4 = s2 * s2;
    const double s8 = s4 * s4;
    const double q0 = 1.0 + s2 * (1.0 / 3);
    const double q1 = 1.0 / 5 + s2 * (1.0 / 7);
    const double q2 = 1.0 / 9 + s2 * (1.0 / 11);
    const double q3 = 1.0 / 13 + s2 * (1.0 / 15);
    const double q4 = 1.0 / 17 + s2 * (1.0 / 19);
    const double r0 = q0 + s4 * q1;
    const double r1 = q2 + s4 * q3;
    const double r2 = q4 + s4 * (1.0 / 21);
    const double p = r0 + s8 * (r1 + s8 * r2);
    return k * kDbPerOctave + kDbPerNeper * (2.0 * s * p);
}

template <class LoadEnergy>
inline void ConvertEach(LoadEnergy energyAt, double* db, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        // Energies of 1 and below give ln 1 = 0 exactly.
        const int32_t energy = energyAt(i);
        db[i] = DbOfAtLeastOne(energy > 1 ? energy : 1);
    }
}

inline void ConvertAll(const int32_t* energy, double* db, size_t count) {
    ConvertEach([energy](size_t i) { return energy[i]; }, db, count);
}

// The same over the little-endian bytes of the values, as they lie in a frame.
inline void ConvertAllLe(const uint8_t* bytes, double* db, size_t count) {
    ConvertEach([bytes](size_t i) { return static_cast<int32_t>(LoadLe32(bytes + 4 * i)); }, db, count);
}

}  // namespace
