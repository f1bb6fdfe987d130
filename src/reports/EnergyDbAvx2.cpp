// Compiled with its own instruction set (see CMakeLists.txt); called only where it runs.
#if defined(QUENTA_ENERGY_DISPATCH)
#include "EnergyDbKernel.h"

void ConvertEnergiesAvx2(const int32_t* energy, double* db, size_t count) { ConvertAll(energy, db, count); }
void ConvertLeEnergiesAvx2(const uint8_t* bytes, double* db, size_t count) { ConvertAllLe(bytes, db, count); }
#endif
