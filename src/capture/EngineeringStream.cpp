#include "EngineeringStream.h"

#include <algorithm>

namespace {
constexpr int kFetchWaitMs = 2000;
}

EngineeringStreamResult RunEngineeringStream(KORVEL_RADAR_DEVICE device, const std::atomic<bool>& stop,
                                             const StreamBlockSink& sink, uint64_t deadlineMs) {
    EngineeringStreamResult result;
    Korvel_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    Korvel_Interface_RadarDevice_Protocol_SetABDMode(device);
    // The sensor sends its first report right after leaving command mode, often before
    // StopCmdMode has returned: the stream is kept from before that, while command mode still
    // keeps the sensor quiet, so nothing of the first report is lost.
    Korvel_Interface_RadarDevice_Start(device);
    Korvel_Interface_RadarDevice_StopCmdMode(device, 500);

    while (!stop.load()) {
        int waitMs = kFetchWaitMs;
        if (deadlineMs != 0) {
            const uint64_t now = MS_GetTime();
            if (now >= deadlineMs) break;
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
        if (block.nLength > 0) sink(block.pBuffer, block.nLength);
        Korvel_Interface_RadarDevice_CommitDataBuffer(device, &block);
    }

    Korvel_Interface_RadarDevice_Stop(device);
    Korvel_Interface_RadarDevice_StartCmdMode(device, 2, 500, 150);
    Korvel_Interface_RadarDevice_Protocol_SetDataTransferMode(device);
    Korvel_Interface_RadarDevice_StopCmdMode(device, 500);
    return result;
}
