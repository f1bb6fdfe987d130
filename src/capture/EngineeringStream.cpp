/*
 * Runs the engineering stream on the calling thread, passing fetched blocks to the sink and
 * counting them. Stop follows the loop however it ended, so the result holds both mode switches. A
 * stop request or the deadline leaves linkLost and sinkEnded false.
 */
#include "EngineeringStream.h"

#include <algorithm>

#include "SensorModes.h"

namespace {
constexpr int kFetchWaitMs = 2000;
}

EngineeringStreamResult RunEngineeringStream(KORVEL_RADAR_DEVICE device, const std::atomic<bool>& stop,
                                             const StreamBlockSink& sink, uint64_t deadlineMs, bool endWhenRefused) {
    EngineeringStreamResult result;
    EngineeringStreamRun run(device);
    result.started = run.Started();

    while (!stop.load() && !(endWhenRefused && !result.started.First().Ok())) {
        int waitMs = kFetchWaitMs;
        if (deadlineMs != 0) {
            const uint64_t now = MS_GetTime();
            if (now >= deadlineMs) break;
            // A deadline 500 ms away cuts the wait to 500; one 5000 ms away leaves 2000. The check
            // above keeps the subtraction from wrapping.
            waitMs = static_cast<int>(std::min<uint64_t>(kFetchWaitMs, deadlineMs - now));
        }
        DataBlock block;
        if (Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, waitMs) == 0) {
            // Nothing arrived in time, or the link is gone: a lost link would otherwise make
            // every fetch return at once and the loop spin until someone stops it.
            if (Korvel_Interface_RadarDevice_IsConnected(device) == 0) {
                result.linkLost = true;
                break;
            }
            continue;
        }
        ++result.blocks;
        result.bytes += block.nLength;
        const bool kept = block.nLength == 0 || sink(block.pBuffer, block.nLength);
        // A refused block is committed too, so the sink's answer is acted on only afterwards.
        Korvel_Interface_RadarDevice_CommitDataBuffer(device, &block);
        if (!kept) {
            result.sinkEnded = true;
            break;
        }
    }

    result.stopped = run.Stop();
    return result;
}
