// The application's own commands: command mode, identity, parameters and output mode.
#include "sim_internal.h"

namespace quenta_sim {
namespace {

// Puts a 16-bit length before the text and no terminator after it: "v1.0.2" becomes the count 6
// and six characters.
Bytes counted(const std::string& text) {
    Bytes out;
    put16(out, uint16_t(text.size()));
    out.insert(out.end(), text.begin(), text.end());
    return out;
}

// This parameter can be read like others, but a write to it is refused.
constexpr uint16_t kPowerInterferenceId = 0x0005;

// Echoes the version the host asked for, or 2 when the payload is too short to hold one, followed
// by the largest frame the sensor accepts.
void enterCommandMode(SimContext& ctx, const Request& request) {
    const uint16_t version = request.payload.size() >= 2 ? read16(request.payload, 0) : 2;
    ctx.setCommandMode(true);
    Bytes data;
    put16(data, version);
    put16(data, ctx.config().writeBufferMax);
    ctx.ack(request.word, 0, data);
}

// The output resumes at once, its first report right behind the acknowledgement.
void leaveCommandMode(SimContext& ctx, const Request& request) {
    // setCommandMode queues a report itself, so swapping these two calls would put that report
    // first.
    ctx.ack(request.word, 0);
    ctx.setCommandMode(false);
}

// Values come back in the order of the ids, and an id given twice is answered twice. One unknown
// id discards the values gathered so far.
void readParameters(SimContext& ctx, const Request& request) {
    const Bytes& p = request.payload;
    if (p.size() % 2 != 0) return ctx.ack(request.word, kStatusRefused);
    Bytes data;
    for (size_t at = 0; at < p.size(); at += 2) {
        const uint16_t id = read16(p, at);
        if (!ctx.hasParameter(id)) return ctx.ack(request.word, kStatusRefused);
        put32(data, ctx.parameter(id));
    }
    ctx.ack(request.word, 0, data);
}

// All or nothing: one bad pair refuses the whole request.
void writeParameters(SimContext& ctx, const Request& request) {
    const Bytes& p = request.payload;
    if (p.empty() || p.size() % 6 != 0) return ctx.ack(request.word, kStatusRefused);
    // This pass only checks; nothing is stored until each 6-byte pair of id and value has passed.
    // If an id appears twice, its last value stays.
    for (size_t at = 0; at < p.size(); at += 6) {
        const uint16_t id = read16(p, at);
        if (!ctx.hasParameter(id) || id == kPowerInterferenceId) return ctx.ack(request.word, kStatusRefused);
    }
    for (size_t at = 0; at < p.size(); at += 6) ctx.setParameter(read16(p, at), read32(p, at + 2));
    ctx.ack(request.word, 0);
}

void setOutputMode(SimContext& ctx, const Request& request) {
    const Bytes& p = request.payload;
    if (p.size() != 6 || read16(p, 0) != 0) return ctx.ack(request.word, kStatusRefused);
    const uint32_t mode = read32(p, 2);
    if (mode != kModeDataTransfer && mode != kModeEngineering && mode != kModeFunction)
        return ctx.ack(request.word, kStatusRefused);
    // No report in the new mode goes out until the host leaves command mode.
    ctx.setMode(mode);
    ctx.ack(request.word, 0);
}

}  // namespace

void installCoreCommands(SimulatedSensor& sensor) {
    sensor.addHandler(0x00FF, enterCommandMode);
    sensor.addHandler(0x00FE, leaveCommandMode);
    sensor.addHandler(0x0000, [](SimContext& ctx, const Request& r) { ctx.ack(r.word, 0, counted(ctx.config().version)); });
    sensor.addHandler(0x0011,
                      [](SimContext& ctx, const Request& r) { ctx.ack(r.word, 0, counted(ctx.config().serialNumber)); });
    sensor.addHandler(0x0008, readParameters);
    sensor.addHandler(0x0007, writeParameters);
    sensor.addHandler(0x0012, setOutputMode);
}

}  // namespace quenta_sim
