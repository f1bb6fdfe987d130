#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder, sending reports at 40 a second unless told otherwise.
#include <utility>

#include "SimulatedLink.h"
#include "TestWaits.h"

namespace realtime_test {

using quenta_test::WaitUntil;

// The fixed report the sensor sends in these tests (state, range in cm, energies 10^gate).
quenta_sim::Report MakeReport(uint8_t state, uint16_t rangeCm);

class SimulatedLink : public quenta_test::SimulatedLink {
public:
    explicit SimulatedLink(quenta_sim::SimConfig config = DefaultConfig())
        : quenta_test::SimulatedLink(std::move(config)) {}
    static quenta_sim::SimConfig DefaultConfig();
};

}  // namespace realtime_test
