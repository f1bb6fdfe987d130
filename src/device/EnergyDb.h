#pragma once
// Linear energies on the wire, decibels everywhere else.
#include <cstddef>
#include <cstdint>

// 10 * log10(energy) when energy > 1 (signed comparison), otherwise 0.0. Agrees with
// 10 * std::log10 to within two units in the last place.
double EnergyToDb(int32_t energy);
// The same for count values at once (vectorised where the processor allows).
void EnergiesToDb(const int32_t* energy, double* db, size_t count);
