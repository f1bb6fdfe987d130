#pragma once
// Sensor procedures kept in their own files (threshold generation, saturation detection, the
// bootloader ...). A procedure is an install function that adds its handlers to a sensor:
//
//   static void installSaturation(quenta_sim::SimulatedSensor& sensor) {
//       sensor.addHandler(0x00EF, [](quenta_sim::SimContext& ctx, const quenta_sim::Request& r) { ... });
//   }
//   QUENTA_SIM_REGISTER_PROCEDURE(installSaturation)
//
// Every sensor constructed with SimConfig::installRegisteredProcedures (the default) runs all
// registered install functions, so quenta-sim and the tests get every procedure linked into the
// quenta_sim library (a shared library, so no registration object is dropped by the linker).
// Any .cpp file put into sim/ joins the library.
#include <string>
#include <vector>

#include "SimulatedSensor.h"

namespace quenta_sim {

using ProcedureInstaller = void (*)(SimulatedSensor& sensor);

struct RegisteredProcedure {
    std::string name;
    ProcedureInstaller install;
};

// Returns true so that it can initialise a static; name is for --help and diagnostics.
bool registerProcedure(const char* name, ProcedureInstaller install);
std::vector<RegisteredProcedure> registeredProcedures();
void installRegisteredProcedures(SimulatedSensor& sensor);

}  // namespace quenta_sim

#define QUENTA_SIM_CONCAT_INNER(a, b) a##b
#define QUENTA_SIM_CONCAT(a, b) QUENTA_SIM_CONCAT_INNER(a, b)
#define QUENTA_SIM_REGISTER_PROCEDURE(installer)                                                    \
    namespace {                                                                                      \
    [[maybe_unused]] const bool QUENTA_SIM_CONCAT(quentaSimRegistered_, __LINE__) =                  \
        ::quenta_sim::registerProcedure(#installer, &installer);                                     \
    }
