#pragma once
// The report a scripted sensor sends: range 345 cm, motion energy 1000 x (gate + 1), motionless
// energy 77 + gate but a negative one at gate 3.
#include <cstdint>

#include "SimulatedSensor.h"

namespace quenta_test {

quenta_sim::Report ScriptedReport(uint8_t state);

}  // namespace quenta_test
