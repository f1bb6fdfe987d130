#include "StreamCapture.h"

StreamCaptureResult CaptureEngineeringStream(KORVEL_RADAR_DEVICE device, const std::string& folder,
                                             uint32_t sliceFrames, const std::atomic<bool>& stop,
                                             uint64_t deadlineMs, IRadarReportListener& listener) {
    StreamCaptureResult result;
    CCaptureRecorder recorder(listener, &stop);
    result.fileOpened = recorder.Start(folder, sliceFrames);
    bool writeFailed = false;
    const EngineeringStreamResult stream = RunEngineeringStream(
        device, stop,
        [&](const uint8_t* data, size_t length) {
            recorder.OnBlock(data, length);
            writeFailed = writeFailed || recorder.Writer().Failed();
        },
        deadlineMs);
    recorder.Stop();
    result.writeFailed = writeFailed || (result.fileOpened && recorder.Writer().Failed());
    result.files = recorder.Files();
    result.bytes = stream.bytes;
    result.stats = recorder.Stats();
    result.linkLost = stream.linkLost;
    return result;
}
