// Threshold generation: start with coefficients (0x0009), progress (0x000A), result and the
// generated thresholds (0x0014).
#include "SimProcedures.h"
#include "sim_internal.h"
#include "sim_procedure_knobs.h"

namespace quenta_sim {
namespace {

struct GenerationState {
    // The handlers hold this while they read or change the fields below, and release it before
    // they reply.
    std::mutex mutex;
    GenerationScript script;
    GenerationRecord record;
    bool started = false;
    size_t progressIndex = 0;
    uint16_t words[3] = {};
};

detail::PerSensorState<GenerationState>& states() {
    static detail::PerSensorState<GenerationState> instance;
    return instance;
}

Bytes statusValue(uint16_t value) {
    Bytes data;
    put16(data, value);
    return data;
}

// Coefficients are in tenths, and multiplying before dividing keeps the fraction: a first word of
// 15 gives gate 1 a threshold of 480 * 15 / 10 = 720, not 480. The 16 gates fill ids 0x0010 to
// 0x001F, 0x0020 to 0x002F and 0x0030 to 0x003F.
void storeThresholds(SimContext& ctx, const uint16_t words[3]) {
    for (int gate = 0; gate < 16; ++gate) {
        ctx.setParameter(uint16_t(0x0010 + gate), generatedMotionNoise(gate) * words[0] / 10);
        ctx.setParameter(uint16_t(0x0020 + gate), generatedMotionNoise(gate) * words[1] / 10);
        ctx.setParameter(uint16_t(0x0030 + gate), generatedMotionlessNoise(gate) * words[2] / 10);
    }
}

void installThresholdGeneration(SimulatedSensor& sensor) {
    // Each handler captures a copy of this pointer, so the state lives at least as long as the
    // handlers.
    std::shared_ptr<GenerationState> state = states().attach(sensor);
    sensor.addHandler(0x0009, [state](SimContext& ctx, const Request& r) {
        // Three 16-bit coefficients make 6 bytes. Another size is refused before the state is
        // touched, so a generation already running goes on.
        if (r.payload.size() != 6)
            return ctx.ack(r.word, kStatusRefused);
        {
            std::lock_guard lock(state->mutex);
            ++state->record.starts;
            state->record.lastStartPayload = r.payload;
            state->started = true;
            state->progressIndex = 0;
            for (int i = 0; i < 3; ++i)
                state->words[i] = read16(r.payload, size_t(2 * i));
        }
        ctx.ack(r.word, 0);
    });
    sensor.addHandler(0x000A, [state](SimContext& ctx, const Request& r) {
        std::unique_lock lock(state->mutex);
        ++state->record.progressQueries;
        if (!state->started) {
            lock.unlock();
            return ctx.ack(r.word, kStatusRefused, statusValue(0));
        }
        const auto& steps = state->script.progress;
        // One step per query, the last one repeating: {10, 60} answers 10, 60, 60. Without steps
        // the answer is 100 at once.
        const uint16_t percent = steps.empty() ? 100 : steps[std::min(state->progressIndex, steps.size() - 1)];
        ++state->progressIndex;
        const uint16_t status = state->script.progressStatus;
        lock.unlock();
        ctx.ack(r.word, status, statusValue(percent));
    });
    sensor.addHandler(0x0014, [state](SimContext& ctx, const Request& r) {
        std::unique_lock lock(state->mutex);
        ++state->record.resultQueries;
        const uint16_t status = state->started ? state->script.resultStatus : kStatusRefused;
        const uint16_t mask = state->script.interferenceMask;
        // Only a successful result ends the generation. With a scripted failure started stays true
        // and the result can be asked for again; after a success, queries are refused until the
        // next start.
        const bool store = state->started && status == 0;
        uint16_t words[3] = {state->words[0], state->words[1], state->words[2]};
        if (store) {
            ++state->record.thresholdsGenerated;
            state->started = false;
        }
        lock.unlock();
        // Stored ahead of the reply, so the thresholds are in place when success is announced.
        if (store)
            storeThresholds(ctx, words);
        ctx.ack(r.word, status, statusValue(mask));
    });
}

}  // namespace

QUENTA_SIM_REGISTER_PROCEDURE(installThresholdGeneration)

uint32_t generatedMotionNoise(int gate) { return uint32_t(500 - 20 * gate); }
uint32_t generatedMotionlessNoise(int gate) { return uint32_t(400 - 10 * gate); }

// Replaces the script alone: a running generation keeps its progress index and coefficients, and
// its next query follows the new script.
void setGenerationScript(SimulatedSensor& sensor, const GenerationScript& script) {
    states().with(sensor, [&](GenerationState& state) { state.script = script; });
}

GenerationRecord generationRecord(const SimulatedSensor& sensor) {
    GenerationRecord record;
    states().with(sensor, [&](GenerationState& state) { record = state.record; });
    return record;
}

}  // namespace quenta_sim
