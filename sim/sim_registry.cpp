/*
 * Keeps a mutex-guarded, process-wide list of procedure installers and runs them on a given sensor
 * in registration order.
 */
#include <mutex>

#include "SimProcedures.h"

namespace quenta_sim {
namespace {

struct Registry {
    std::mutex mutex;
    std::vector<RegisteredProcedure> procedures;
};

// Constructed on first use, so a registration during static initialisation finds it ready.
Registry& registry() {
    static Registry instance;
    return instance;
}

}  // namespace

bool registerProcedure(const char* name, ProcedureInstaller install) {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.procedures.push_back({name ? name : "", install});
    return true;
}

std::vector<RegisteredProcedure> registeredProcedures() {
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.procedures;
}

void installRegisteredProcedures(SimulatedSensor& sensor) {
    // Iterates over a copy, so the mutex is free while installers run.
    for (const RegisteredProcedure& procedure : registeredProcedures())
        if (procedure.install) procedure.install(sensor);
}

}  // namespace quenta_sim
