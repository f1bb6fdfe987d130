/*
 * Converts linear energies to decibels, singly or by the array. EnergiesToDb runs the last kernel
 * that AvailableEnergyDbKernels lists, so the order in which that list is filled decides the
 * choice.
 */
#include "EnergyDb.h"

#include "EnergyDbKernel.h"

#if defined(QUENTA_ENERGY_DISPATCH)
// Built with wider vectors in files of their own; chosen once, at the first call.
void ConvertEnergiesAvx512(const int32_t* energy, double* db, size_t count);
void ConvertEnergiesAvx2(const int32_t* energy, double* db, size_t count);
#endif

namespace {

using ConvertFunction = void (*)(const int32_t*, double*, size_t);

void ConvertBaseline(const int32_t* energy, double* db, size_t count) { ConvertAll(energy, db, count); }

bool HasAvx512() {
#if defined(QUENTA_ENERGY_DISPATCH)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
#else
    return false;
#endif
}

bool HasAvx2() {
#if defined(QUENTA_ENERGY_DISPATCH)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

}  // namespace

// Raising the input to at least 1 keeps zero and negative energies away from the logarithm; they
// give 0 dB, while 100 gives 20 dB.
double EnergyToDb(int32_t energy) { return DbOfAtLeastOne(energy > 1 ? energy : 1); }

std::vector<EnergyDbKernel> AvailableEnergyDbKernels() {
    std::vector<EnergyDbKernel> kernels{{"baseline", ConvertBaseline}};
#if defined(QUENTA_ENERGY_DISPATCH)
    // Widest last: a processor with both extensions ends up with avx512.
    if (HasAvx2()) kernels.push_back({"avx2", ConvertEnergiesAvx2});
    if (HasAvx512()) kernels.push_back({"avx512", ConvertEnergiesAvx512});
#endif
    return kernels;
}

void EnergiesToDb(const int32_t* energy, double* db, size_t count) {
    // The processor is examined only at the first call; later calls reuse the pointer.
    static const ConvertFunction convert = AvailableEnergyDbKernels().back().convert;
    convert(energy, db, count);
}
