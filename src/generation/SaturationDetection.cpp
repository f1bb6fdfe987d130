/*
 * Handles saturation detection as two separate calls, one that prepares the sensor and one that
 * starts the detection and reads its result from the stream. Both send their command inside a
 * command mode bracket. The run hands fetched blocks to a frame scanner until it gives a result,
 * the reads run out or the caller stops it.
 */
#include "SaturationDetection.h"

#include "CommandMode.h"
#include "GenerationCommands.h"
#include "Korvel_Common.h"

uint16_t SendSaturationPrepare(KORVEL_RADAR_DEVICE device) {
    CommandModeBracket commandMode(device);
    const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommand(
        device, kCmdPrepareSaturation, nullptr, 0, CheckCmdAckData_RetCode, 0, 2000);
    commandMode.Close();
    DbgOutputA(2, "Prepare saturation detection, status: 0x%04x\r\n", status);
    return status;
}

namespace {

int ReadResultFrame(KORVEL_RADAR_DEVICE device, const std::atomic<bool>* stop, const SaturationTiming& timing) {
    CSaturationFrameScanner scanner;
    // Empty fetches count as reads too, so the defaults of 200 reads of 100 ms bound a silent
    // sensor to about 20 seconds. The stop flag is checked between fetches.
    for (int read = 0; read < timing.maxReads && !(stop && stop->load()); ++read) {
        DataBlock block;
        if (!Korvel_Interface_RadarDevice_FetchDataBuffer(device, &block, timing.fetchWaitMs))
            continue;
        // The block is scanned before the commit hands it back to the device.
        const std::optional<int> result = scanner.Feed(block.pBuffer, block.nLength);
        Korvel_Interface_RadarDevice_CommitDataBuffer(device, &block);
        if (result)
            return *result;
    }
    DbgOutputA(2, "Saturation detection: no result frame.\r\n");
    return kSaturationInteractionFailed;
}

}  // namespace

int RunSaturationDetection(KORVEL_RADAR_DEVICE device, const std::atomic<bool>* stop,
                           const SaturationTiming& timing) {
    // The result frame arrives while command mode is active; the link hands such bytes out only
    // while its stream buffering is on.
    Korvel_Interface_RadarDevice_Start(device);
    // Stays at failure unless command mode is entered, the start command is accepted and a frame
    // gives another result.
    int result = kSaturationInteractionFailed;
    CommandModeBracket commandMode(device);
    if (commandMode.Entered()) {
        const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommand(
            device, kCmdStartSaturation, nullptr, 0, CheckCmdAckData_RetCode, 0, timing.requestTimeoutMs);
        if (status == 0)
            result = ReadResultFrame(device, stop, timing);
        else
            DbgOutputA(2, "Start saturation detection failed: 0x%04x\r\n", status);
    }
    // Command mode is left only after reading, since the frame arrives while it is active; the
    // stream goes off last.
    commandMode.Close();
    Korvel_Interface_RadarDevice_Stop(device);
    DbgOutputA(2, "Saturation detection, result: %d\r\n", result);
    return result;
}

int SaturationEndTextId(int result) {
    switch (result) {
    case kSaturationSucceeded: return 10373;
    case kSaturationFound: return 10374;
    // An interaction failure and any unknown number share this text.
    default: return 10375;
    }
}

SaturationButtons SaturationButtonsFor(int state) {
    switch (state) {
    case kSaturationIdle: return {true, false};
    case kSaturationPrepared: return {false, true};
    // While running or finished, neither button is offered.
    default: return {false, false};
    }
}
