#pragma once
// The sensor's threshold generation as one blocking sequence, for a worker thread or the CLI:
// command mode, start (0x0009), progress polling (0x000A) until 100 %, result query (0x0014),
// command mode left on every path.
#include <atomic>
#include <cstdint>
#include <functional>

#include "Korvel_Common.h"
#include "Korvel_DataProcess.h"

struct GenerationOutcome {
    bool success = false;  // the result query answered with status 0
    uint16_t status = 0;   // status of the result query; 0 when it was never sent
    uint16_t mask = 0;     // interference mask, bit i = gate i
    bool stalled = false;  // given up: the progress stood still for the stall time
};

struct GenerationTiming {
    uint32_t pollIntervalMs = 500;
    int requestTimeoutMs = 2000;
    // A sensor stuck below 100 % would keep the dialog from ever closing; after this many
    // queries the run ends as failed.
    int maxProgressQueries = 1200;
    // A progress that has not changed for this long will not change any more: the run ends as
    // failed long before the query bound.
    uint32_t stallTimeoutMs = 60000;
    // The clock (milliseconds, monotonic) and the pause between queries; tests drive both.
    std::function<uint64_t()> clock = MS_GetTime;
    std::function<void(uint32_t ms)> sleep = HQ_Sleep;
};

// onProgress gets every percentage the sensor reported, in order. stop (optional) ends the
// polling early, as a failed run.
GenerationOutcome RunThresholdGeneration(KORVEL_RADAR_DEVICE device, double motionCoefficient,
                                         double motionlessCoefficient,
                                         const std::function<void(int percent)>& onProgress,
                                         const std::atomic<bool>* stop = nullptr,
                                         const GenerationTiming& timing = {});
