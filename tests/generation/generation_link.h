#pragma once
// A device handle opened on a simulated sensor over a real pseudo-terminal, in a temporary
// program folder.
#include <cstdint>

#include "SimulatedLink.h"
#include "TestWaits.h"
#include "sim_procedure_knobs.h"

namespace generation_test {

using quenta_test::SimulatedLink;

using quenta_test::WaitUntil;

// The 14-byte result frame with the given word and outcome.
quenta_sim::Bytes ResultFrame(uint16_t outcome, uint16_t word = 0x00F0);

}  // namespace generation_test
