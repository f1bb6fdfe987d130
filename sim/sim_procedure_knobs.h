#pragma once
// Scripts for the simulated sensor's threshold generation and saturation detection, set per
// sensor from any thread, and what each procedure has seen.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "SimulatedSensor.h"

namespace quenta_sim {

struct GenerationScript {
    // The percentage answered to each progress query in turn; the last one repeats.
    std::vector<uint16_t> progress = {25, 50, 75, 100};
    uint16_t progressStatus = 0;  // status of the progress acknowledgement
    uint16_t resultStatus = 0;    // status of the result acknowledgement (nonzero: power interference)
    uint16_t interferenceMask = 0;
};

struct GenerationRecord {
    int starts = 0;
    Bytes lastStartPayload;
    int progressQueries = 0;
    int resultQueries = 0;
    int thresholdsGenerated = 0;  // result queries that stored new thresholds
};

void setGenerationScript(SimulatedSensor& sensor, const GenerationScript& script);
GenerationRecord generationRecord(const SimulatedSensor& sensor);
// The thresholds a successful generation stores: the gate's noise energy times the payload word
// over ten (motion word for the trigger, the middle word for the hold, motionless word for the
// motionless hold thresholds).
uint32_t generatedMotionNoise(int gate);
uint32_t generatedMotionlessNoise(int gate);

struct SaturationScript {
    // The detection only starts after a prepare and a power cycle (powerCycle below); off, a
    // prepare alone is enough, so an interactive run needs no power switch.
    bool requirePowerCycle = false;
    uint16_t outcome = 1;           // 1 = no saturation
    uint16_t resultWord = 0x00F0;   // word of the result frame
    bool silent = false;            // acknowledge the start, never send a result
    int resultDelayMs = 150;        // from the start acknowledgement to the result frame
    int noiseBytesBefore = 0;       // stream bytes ahead of the frame
    int splitAt = 0;                // >0: the frame leaves in two pieces, this many bytes first
    int splitGapMs = 150;
};

struct SaturationRecord {
    int prepares = 0;
    int powerCycles = 0;
    int starts = 0;         // accepted start commands
    int refusedStarts = 0;  // start commands without the preparation they need
    int resultsSent = 0;
};

void setSaturationScript(SimulatedSensor& sensor, const SaturationScript& script);
SaturationRecord saturationRecord(const SimulatedSensor& sensor);
// Switches the sensor off and on: command mode ends, the output mode returns to the power-on
// one, and a prepared saturation detection becomes ready to start.
void powerCycle(SimulatedSensor& sensor);

namespace detail {
// State of one procedure per sensor, found by the sensor's address; a sensor built at a freed
// one's address replaces the old entry when its procedures are installed.
template <class State>
class PerSensorState {
public:
    std::shared_ptr<State> attach(const SimulatedSensor& sensor) {
        auto state = std::make_shared<State>();
        std::lock_guard lock(m_mutex);
        m_states[&sensor] = state;
        return state;
    }
    std::shared_ptr<State> find(const SimulatedSensor& sensor) const {
        std::lock_guard lock(m_mutex);
        auto it = m_states.find(&sensor);
        return it == m_states.end() ? nullptr : it->second;
    }
    // Runs fn on the sensor's state under the state's own mutex; nothing for an unknown sensor.
    template <class Fn>
    void with(const SimulatedSensor& sensor, Fn fn) const {
        if (auto state = find(sensor)) {
            std::lock_guard lock(state->mutex);
            fn(*state);
        }
    }

private:
    mutable std::mutex m_mutex;
    std::map<const SimulatedSensor*, std::shared_ptr<State>> m_states;
};
}  // namespace detail

}  // namespace quenta_sim
