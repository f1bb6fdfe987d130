#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder, sending reports at 40 a second unless told otherwise.
#include <chrono>
#include <functional>
#include <thread>
#include <utility>

#include "SimulatedLink.h"
#include "TestWaits.h"

namespace realtime_test {

// Runs pump (e.g. the event loop) until cond holds or the generous deadline passes.
inline bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 8000,
                      const std::function<void()>& pump = {}) {
    return quenta_test::WaitUntil(cond, timeoutMs, pump);
}

// The fixed report the sensor sends in these tests (state, range in cm, energies 10^gate).
quenta_sim::Report MakeReport(uint8_t state, uint16_t rangeCm);

class SimulatedLink : public quenta_test::SimulatedLink {
public:
    explicit SimulatedLink(quenta_sim::SimConfig config = DefaultConfig())
        : quenta_test::SimulatedLink(std::move(config)) {}
    static quenta_sim::SimConfig DefaultConfig();
};

}  // namespace realtime_test
