/*
 * Runs the engineering stream with a recorder behind it and merges the outcome of both into one
 * result. The stream is run even when the first file could not be opened; fileOpened tells the
 * caller.
 */
#include "StreamCapture.h"

StreamCaptureResult CaptureEngineeringStream(KORVEL_RADAR_DEVICE device, const std::string& folder,
                                             uint32_t sliceFrames, const std::atomic<bool>& stop,
                                             uint64_t deadlineMs, IRadarReportListener& listener) {
    StreamCaptureResult result;
    CCaptureRecorder recorder(listener, &stop);
    result.fileOpened = recorder.Start(folder, sliceFrames);
    const EngineeringStreamResult stream = RunEngineeringStream(
        device, stop, [&](const uint8_t* data, size_t length) { return recorder.OnBlock(data, length); },
        deadlineMs, true);
    // Stop comes before the reads of Writer() and Files() below, so that a failure while closing
    // still reaches the result.
    recorder.Stop();
    // A failed close (the last bytes never reached the disk) counts as a failed write.
    result.writeFailed = stream.sinkEnded || (result.fileOpened && recorder.Writer().Failed());
    result.writeError = recorder.Writer().Error();
    result.bytesWritten = recorder.Writer().BytesWritten();
    result.files = recorder.Files();
    result.bytes = stream.bytes;
    result.stats = recorder.Stats();
    result.linkLost = stream.linkLost;
    result.started = stream.started;
    result.stopped = stream.stopped;
    return result;
}
