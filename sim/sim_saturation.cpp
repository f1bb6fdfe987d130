// Saturation detection: prepare (0x00EF), effective after a power cycle; start (0x00EE), answered
// later by the unsolicited result frame 0x00F0 in the output stream.
#include <chrono>
#include <future>
#include <memory>

#include "SimProcedures.h"
#include "sim_internal.h"
#include "sim_procedure_knobs.h"

namespace quenta_sim {
namespace {

struct SaturationState {
    std::mutex mutex;
    SaturationScript script;
    SaturationRecord record;
    bool prepared = false;  // prepare received since the last power-up
    bool armed = false;     // powered up after a prepare
};

detail::PerSensorState<SaturationState>& states() {
    static detail::PerSensorState<SaturationState> instance;
    return instance;
}

Bytes noiseBytes(SimContext& ctx, int count) {
    // Below 0x80, so noise never forms a frame header.
    std::uniform_int_distribution<int> byte(0, 0x7F);
    Bytes noise;
    for (int i = 0; i < count; ++i)
        noise.push_back(uint8_t(byte(ctx.random())));
    return noise;
}

void sendResult(SimContext& ctx, const SaturationScript& script) {
    Bytes bytes = noiseBytes(ctx, script.noiseBytesBefore);
    Bytes outcome;
    put16(outcome, script.outcome);
    const Bytes frame = encodeCommandFrame(script.resultWord, outcome);
    bytes.insert(bytes.end(), frame.begin(), frame.end());
    const size_t split = script.splitAt > 0 ? std::min(bytes.size(), script.noiseBytesBefore + size_t(script.splitAt))
                                            : bytes.size();
    ctx.sendBytes(Bytes(bytes.begin(), bytes.begin() + long(split)));
    if (split < bytes.size()) {
        Bytes rest(bytes.begin() + long(split), bytes.end());
        ctx.schedule(script.splitGapMs, [&ctx, rest] { ctx.sendBytes(rest); });
    }
}

void installSaturation(SimulatedSensor& sensor) {
    std::shared_ptr<SaturationState> state = states().attach(sensor);
    sensor.addHandler(0x00EF, [state](SimContext& ctx, const Request& r) {
        {
            std::lock_guard lock(state->mutex);
            ++state->record.prepares;
            state->prepared = true;
        }
        ctx.ack(r.word, 0);
    });
    sensor.addHandler(0x00EE, [state](SimContext& ctx, const Request& r) {
        std::unique_lock lock(state->mutex);
        const bool ready = state->armed || (state->prepared && !state->script.requirePowerCycle);
        if (!ready) {
            ++state->record.refusedStarts;
            lock.unlock();
            return ctx.ack(r.word, kStatusRefused);
        }
        ++state->record.starts;
        state->prepared = state->armed = false;
        const SaturationScript script = state->script;
        if (!script.silent)
            ++state->record.resultsSent;
        lock.unlock();
        ctx.ack(r.word, 0);
        if (!script.silent)
            ctx.schedule(script.resultDelayMs, [&ctx, script] { sendResult(ctx, script); });
    });
}

}  // namespace

QUENTA_SIM_REGISTER_PROCEDURE(installSaturation)

void setSaturationScript(SimulatedSensor& sensor, const SaturationScript& script) {
    states().with(sensor, [&](SaturationState& state) { state.script = script; });
}

SaturationRecord saturationRecord(const SimulatedSensor& sensor) {
    SaturationRecord record;
    states().with(sensor, [&](SaturationState& state) { record = state.record; });
    return record;
}

void powerCycle(SimulatedSensor& sensor) {
    states().with(sensor, [](SaturationState& state) {
        ++state.record.powerCycles;
        state.armed = state.prepared;
        state.prepared = false;
    });
    // Wait for the restart: a host that enters command mode right after the power cycle must not have
    // its command mode undone by a restart still queued on the sensor thread.
    auto restarted = std::make_shared<std::promise<void>>();
    std::future<void> done = restarted->get_future();
    sensor.post([restarted](SimContext& ctx) {
        ctx.setPersonality(Personality::Application);
        restarted->set_value();
    });
    done.wait_for(std::chrono::seconds(10));
}

}  // namespace quenta_sim
