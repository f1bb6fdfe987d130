#pragma once
// Linear energies on the wire, decibels everywhere else.
#include <cstddef>
#include <cstdint>
#include <vector>

// 10 * log10(energy) when energy > 1 (signed comparison), otherwise exactly 0.0. Within 1e-10 dB
// of 10 * std::log10 (the vector conversion trades the last digits for speed; the others are
// closer). The same value always gives the same result, alone or among others.
double EnergyToDb(int32_t energy);
// The same for count values at once (vectorised where the processor allows).
void EnergiesToDb(const int32_t* energy, double* db, size_t count);
// The same for count values stored as little-endian bytes (as in a frame), read where they lie.
void LittleEndianEnergiesToDb(const uint8_t* bytes, double* db, size_t count);

// The implementations of EnergiesToDb this processor can run, the baseline first and the one
// EnergiesToDb uses last; for tests and benchmarks that check each of them.
struct EnergyDbKernel {
    const char* name;
    void (*convert)(const int32_t* energy, double* db, size_t count);
};
std::vector<EnergyDbKernel> AvailableEnergyDbKernels();
