#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder, and a wait that pumps the event loop.
#include <cstdint>
#include <functional>

#include "SimulatedLink.h"
#include "sim_procedure_knobs.h"

namespace generation_test {

using quenta_test::SimulatedLink;

// Runs the event loop until cond holds or the generous deadline passes.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = 10000);

// The 14-byte result frame with the given word and outcome.
quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word = 0x00F0);

}  // namespace generation_test
