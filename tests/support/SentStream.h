#pragma once
// Where the engineering stream begins in what a simulated sensor sent: right after the
// acknowledgement that ended command mode once the engineering report mode was set.
#include <cstddef>

#include "SimulatedSensor.h"

namespace quenta_test {

// Offset of the first byte after the acknowledgement of 0x00FE that follows the acknowledgement
// of the mode switch 0x0012; sent.size() when there is none.
size_t EngineeringStreamStart(const quenta_sim::Bytes& sent);

}  // namespace quenta_test
