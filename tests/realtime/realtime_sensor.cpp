/*
 * Supplies what the realtime tests share: link settings of 40 reports a second and a report whose
 * energies differ by gate, gate 3 getting 1003 and 103.
 */
#include "realtime_sensor.h"

namespace realtime_test {

quenta_sim::Report MakeReport(uint8_t state, uint16_t rangeCm) {
    quenta_sim::Report report;
    report.state = state;
    report.rangeCm = rangeCm;
    for (int gate = 0; gate < 16; ++gate) {
        report.motion[gate] = 1000 + gate;
        report.motionless[gate] = 100 + gate;
    }
    return report;
}

quenta_sim::SimConfig SimulatedLink::DefaultConfig() {
    quenta_sim::SimConfig config;
    config.reportRate = 40.0;
    return config;
}

}  // namespace realtime_test
