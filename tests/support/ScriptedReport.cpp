/*
 * Builds a fixed report in which only the state varies; gate 15, for example, has motion 16000 and
 * motionless 92.
 */
#include "ScriptedReport.h"

namespace quenta_test {

quenta_sim::Report ScriptedReport(uint8_t state) {
    quenta_sim::Report r;
    r.state = state;
    r.rangeCm = 345;
    for (int g = 0; g < 16; ++g) {
        r.motion[g] = 1000 * (g + 1);
        r.motionless[g] = g == 3 ? -5 : 77 + g;
    }
    return r;
}

}  // namespace quenta_test
