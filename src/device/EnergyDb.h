#pragma once
// Linear energies on the wire, decibels everywhere else.
#include <cstddef>
#include <cstdint>
#include <vector>

// 10 * log10(energy) when energy > 1 (signed comparison), otherwise 0.0. Agrees with
// 10 * std::log10 to within two units in the last place.
double EnergyToDb(int32_t energy);
// The same for count values at once (vectorised where the processor allows).
void EnergiesToDb(const int32_t* energy, double* db, size_t count);

// The implementations of EnergiesToDb this processor can run, the baseline first and the one
// EnergiesToDb uses last; for tests and benchmarks that check each of them.
struct EnergyDbKernel {
    const char* name;
    void (*convert)(const int32_t* energy, double* db, size_t count);
};
std::vector<EnergyDbKernel> AvailableEnergyDbKernels();
