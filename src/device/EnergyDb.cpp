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

ConvertFunction PickConvert() {
#if defined(QUENTA_ENERGY_DISPATCH)
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
        __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512bw"))
        return ConvertEnergiesAvx512;
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma")) return ConvertEnergiesAvx2;
#endif
    return ConvertBaseline;
}

}  // namespace

double EnergyToDb(int32_t energy) { return DbOfAtLeastOne(energy > 1 ? energy : 1); }

void EnergiesToDb(const int32_t* energy, double* db, size_t count) {
    static const ConvertFunction convert = PickConvert();
    convert(energy, db, count);
}
