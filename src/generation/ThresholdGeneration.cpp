/*
 * Drives one generation run from start command to result query, all inside command mode and on the
 * calling thread. The loop polls the percentage until it reaches 100, a query fails, progress
 * stalls, the query limit is hit or the caller stops it. The sensor's final answer decides
 * success.
 */
#include "ThresholdGeneration.h"

#include "CommandMode.h"
#include "GenerationCommands.h"
#include "Korvel_Common.h"

GenerationOutcome RunThresholdGeneration(KORVEL_RADAR_DEVICE device, double motionCoefficient,
                                         double motionlessCoefficient,
                                         const std::function<void(int percent)>& onProgress,
                                         const std::atomic<bool>* stop, const GenerationTiming& timing) {
    const auto stopped = [stop] { return stop && stop->load(); };
    CommandModeBracket commandMode(device);

    const auto payload = GenerationStartPayload(motionCoefficient, motionlessCoefficient);
    const uint16_t startStatus = Korvel_Interface_RadarDevice_Protocol_SendCommand(
        device, kCmdStartGeneration, payload.data(), uint32_t(payload.size()), CheckCmdAckData_RetCode, 0,
        timing.requestTimeoutMs);
    DbgOutputA(2, "Threshold generation start, status: 0x%04x\r\n", startStatus);

    GenerationOutcome outcome;
    int32_t progress = 0;
    if (startStatus == 0) {
        // The stall time counts from the accepted start, so a sensor that stays at 0 is given up
        // too.
        uint64_t lastChange = timing.clock();
        int32_t lastProgress = progress;
        // With the defaults, 1200 queries at 500 ms pauses allow at least ten minutes of polling.
        for (int queries = 0; progress < 100 && queries < timing.maxProgressQueries && !stopped(); ++queries) {
            // Checked before the next pause and query. Each change of percentage restarts the
            // time, so a slow but moving run is not cut off.
            if (timing.clock() - lastChange >= timing.stallTimeoutMs) {
                DbgOutputA(2, "Threshold generation stalled at %d%% for %u ms, given up.\r\n", int(progress),
                           unsigned(timing.stallTimeoutMs));
                outcome.stalled = true;
                break;
            }
            timing.sleep(timing.pollIntervalMs);
            // The checker writes the percentage into progress through the context pointer, and its
            // return value becomes the status.
            const uint16_t status = Korvel_Interface_RadarDevice_Protocol_SendCommand(
                device, kCmdQueryGenerationProgress, nullptr, 0, CheckGenerationProgressAck,
                reinterpret_cast<uint64_t>(&progress), timing.requestTimeoutMs);
            if (status != 0) {
                DbgOutputA(2, "Threshold generation progress query failed: 0x%04x\r\n", status);
                break;
            }
            if (progress != lastProgress) {
                lastProgress = progress;
                lastChange = timing.clock();
            }
            // Repeated percentages are reported as well, on the thread that runs this function.
            if (onProgress)
                onProgress(progress);
        }
    }

    // A refused start, a stall or a stop below 100 skips the query, leaving success false and
    // status 0.
    if (progress >= 100) {
        outcome.status = Korvel_Interface_RadarDevice_Protocol_SendCommand(
            device, kCmdQueryGenerationResult, nullptr, 0, CheckGenerationResultAck,
            reinterpret_cast<uint64_t>(&outcome.mask), timing.requestTimeoutMs);
        outcome.success = outcome.status == 0;
        DbgOutputA(2, "Threshold generation result: 0x%04x, mask 0x%04x\r\n", outcome.status, outcome.mask);
    }
    commandMode.Close();
    return outcome;
}
