// What the sensor measures: the scenarios and the parameters it starts with.
#include <cmath>

#include "sim_internal.h"

namespace quenta_sim {
namespace {

constexpr double kGateMetres = 0.7;

int32_t around(double level, double spread, std::mt19937& random) {
    std::uniform_real_distribution<double> jitter(1.0 - spread, 1.0 + spread);
    return int32_t(std::lround(level * jitter(random)));
}

// Energy of a reflector at targetGate as seen in gate g: strongest at the target, falling off
// a decade per gate on either side, never below the room's noise floor.
double energyAt(int gate, double targetGate, double peak, double floor) {
    const double distance = std::fabs(gate - targetGate);
    return std::max(floor, peak * std::pow(10.0, -distance));
}

}  // namespace

Report scenarioReport(Scenario scenario, uint64_t index, double reportRate, std::mt19937& random) {
    Report report;
    const double seconds = double(index) / (reportRate > 0 ? reportRate : 7.0);
    const double motionFloor = 120.0;      // about 21 dB
    const double motionlessFloor = 60.0;   // about 18 dB
    double targetMetres = 0.0;
    double motionPeak = 0.0;
    double motionlessPeak = 0.0;
    switch (scenario) {
    case Scenario::EmptyRoom:
        break;
    case Scenario::Walking: {
        // To and fro between 1 m and 5 m at 0.5 m/s: 16 s per round trip.
        const double phase = std::fmod(seconds, 16.0);
        targetMetres = phase < 8.0 ? 1.0 + phase * 0.5 : 5.0 - (phase - 8.0) * 0.5;
        motionPeak = 400000.0;
        motionlessPeak = 20000.0;
        report.state = 1;
        break;
    }
    case Scenario::SittingStill:
        targetMetres = 2.1 + 0.02 * std::sin(seconds * 1.3);  // breathing
        motionPeak = 900.0;
        motionlessPeak = 250000.0;
        report.state = 2;
        break;
    }
    const double targetGate = targetMetres / kGateMetres;
    for (int g = 0; g < 16; ++g) {
        report.motion[g] = around(motionPeak > 0 ? energyAt(g, targetGate, motionPeak, motionFloor) : motionFloor,
                                  0.3, random);
        report.motionless[g] =
            around(motionlessPeak > 0 ? energyAt(g, targetGate, motionlessPeak, motionlessFloor) : motionlessFloor,
                   0.3, random);
    }
    report.rangeCm = uint16_t(std::lround(targetMetres * 100.0));
    return report;
}

std::map<uint16_t, uint32_t> initialParameters(const SimConfig& config) {
    std::map<uint16_t, uint32_t> parameters;
    parameters[0x0001] = 105;  // 10.5 m
    parameters[0x0004] = 20;   // s
    parameters[0x0005] = config.powerInterference ? (uint32_t(config.interferenceKHz) << 16) | 2u : 0u;
    for (uint16_t g = 0; g < 16; ++g) {
        parameters[uint16_t(0x0010 + g)] = 1000;  // 30 dB
        parameters[uint16_t(0x0020 + g)] = 1000;
        parameters[uint16_t(0x0030 + g)] = 1000;
    }
    return parameters;
}

}  // namespace quenta_sim
