/*
 * Turns blocks of linear energies into decibels with the fastest conversion loop the running
 * processor supports. Kernels lists the usable loops and Chosen keeps the last of them for the
 * rest of the run. EnergiesToDb reaches that choice through Chosen on each call,
 * LittleEndianEnergiesToDb through the pointer g_convertLe. The pointer starts at a function that
 * replaces it on first use, so callers need no setup call.
 */
#include "EnergyDb.h"

#include <atomic>

#include "EnergyDbKernel.h"

#if defined(QUENTA_ENERGY_DISPATCH)
// Built with wider vectors in files of their own; chosen once, at the first call.
void ConvertEnergiesAvx512(const int32_t* energy, double* db, size_t count);
void ConvertLeEnergiesAvx512(const uint8_t* bytes, double* db, size_t count);
void ConvertEnergiesAvx2(const int32_t* energy, double* db, size_t count);
void ConvertLeEnergiesAvx2(const uint8_t* bytes, double* db, size_t count);
#endif

namespace {

using ConvertFunction = void (*)(const int32_t*, double*, size_t);
using ConvertLeFunction = void (*)(const uint8_t*, double*, size_t);

struct Kernel {
    const char* name;
    ConvertFunction convert;
    ConvertLeFunction convertLe;
};

void ConvertBaseline(const int32_t* energy, double* db, size_t count) { ConvertAll(energy, db, count); }
void ConvertLeBaseline(const uint8_t* bytes, double* db, size_t count) { ConvertAllLe(bytes, db, count); }

#if defined(QUENTA_ENERGY_DISPATCH)
// One missing subset rules the kernel out, because executing an instruction the processor lacks
// ends the process.
bool HasAvx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw");
}

bool HasAvx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}
#endif

// The baseline first, the fastest last.
std::vector<Kernel> Kernels() {
    std::vector<Kernel> kernels{{"baseline", ConvertBaseline, ConvertLeBaseline}};
#if defined(QUENTA_ENERGY_DISPATCH)
    if (HasAvx2()) kernels.push_back({"avx2", ConvertEnergiesAvx2, ConvertLeEnergiesAvx2});
    if (HasAvx512()) kernels.push_back({"avx512", ConvertEnergiesAvx512, ConvertLeEnergiesAvx512});
#endif
    return kernels;
}

const Kernel& Chosen() {
    // The static's initialisation is thread-safe and runs once; back() needs a non-empty list,
    // which the baseline entry guarantees.
    static const Kernel chosen = Kernels().back();
    return chosen;
}

// Decoding calls this once per report: after the first call it is a plain indirect jump, with
// no guard of a function-local static in the way.
void ChooseAndConvertLe(const uint8_t* bytes, double* db, size_t count);
std::atomic<ConvertLeFunction> g_convertLe{ChooseAndConvertLe};

void ChooseAndConvertLe(const uint8_t* bytes, double* db, size_t count) {
    // Threads racing through the first call store the same pointer, and it publishes no other
    // data, so relaxed order is enough.
    g_convertLe.store(Chosen().convertLe, std::memory_order_relaxed);
    Chosen().convertLe(bytes, db, count);
}

}  // namespace

// Goes through the block conversion with a count of 1, so a lone value gets the same kernel as a
// block.
double EnergyToDb(int32_t energy) {
    double db;
    EnergiesToDb(&energy, &db, 1);
    return db;
}

std::vector<EnergyDbKernel> AvailableEnergyDbKernels() {
    std::vector<EnergyDbKernel> kernels;
    for (const Kernel& kernel : Kernels()) kernels.push_back({kernel.name, kernel.convert});
    return kernels;
}

void EnergiesToDb(const int32_t* energy, double* db, size_t count) { Chosen().convert(energy, db, count); }

void LittleEndianEnergiesToDb(const uint8_t* bytes, double* db, size_t count) {
    g_convertLe.load(std::memory_order_relaxed)(bytes, db, count);
}
