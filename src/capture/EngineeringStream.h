#pragma once
// The sensor's engineering report stream as the acquisition workers run it.
#include <atomic>
#include <cstdint>
#include <functional>

#include "Korvel_DataProcess.h"
#include "SensorModes.h"

// False ends the run at once (a block that could not be kept).
using StreamBlockSink = std::function<bool(const uint8_t* data, size_t length)>;

struct EngineeringStreamResult {
    uint64_t blocks = 0;
    uint64_t bytes = 0;
    bool linkLost = false;  // ended because the sensor went away
    bool sinkEnded = false;  // ended because the sink refused a block
    ModeSwitchResult started;  // the switch to engineering mode
    ModeSwitchResult stopped;  // the switch back to data-transfer mode
};

// An engineering stream run (results ignored, as the workers do; the stream begins with the
// sensor's first report): fetches blocks (waiting up to 2000 ms each) until stop is set, the
// monotonic time MS_GetTime() reaches deadlineMs (0: none), the link is lost or the sink returns
// false, handing each
// block to sink before committing it back to the library; the run's end returns the sensor to
// data-transfer mode.
// endWhenRefused ends the run at once when the switch to engineering mode failed.
EngineeringStreamResult RunEngineeringStream(KORVEL_RADAR_DEVICE device, const std::atomic<bool>& stop,
                                             const StreamBlockSink& sink, uint64_t deadlineMs = 0,
                                             bool endWhenRefused = false);
